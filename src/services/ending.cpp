#include "services/ending.h"

#include <cstdlib>

#include "services/run.h"

namespace velquarin {

void requestEnding(RunState& run, Ending how) {
  if (run.ending.steps == nullptr) throw ProgramEnd{0};
  run.ending.steps(run, how);
  std::abort();  // the steps leave by ProgramEnd
}

bool programEnding(const RunState& run) { return run.ending.begun; }

}  // namespace velquarin
