#include "services/ending.h"

#include <cstdlib>

#include "services/run.h"

namespace velquarin {

namespace {
EndingSteps endingSteps = nullptr;
}  // namespace

void installEndingSteps(EndingSteps steps) { endingSteps = steps; }

void requestEnding(Ending how) {
  if (endingSteps == nullptr) throw ProgramEnd{0};
  endingSteps(how);
  std::abort();  // the steps leave by ProgramEnd
}

bool programEnding() { return currentRun().ending.begun; }

}  // namespace velquarin
