#include "services/ending.h"

#include <cstdlib>

#include "services/run.h"

namespace velquarin {

namespace {
// Installed once by the frame for the whole process: the same steps end every run.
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
