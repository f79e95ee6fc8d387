#include "services/run.h"

#include "geometry/arithmetic_failure.h"
#include "services/display.h"
#include "services/fatal_error.h"

namespace velquarin {

void newRun() {
  run_detail::theRun = RunState{};
  resetDisplay();
  reportArithmeticFailures();
}

}  // namespace velquarin
