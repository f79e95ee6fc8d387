#include "services/run.h"

#include <utility>

#include "geometry/arithmetic_failure.h"
#include "services/display.h"
#include "services/fatal_error.h"

namespace velquarin {

void newRun() {
  // Swapped in rather than assigned: GCC 12 at -O3 takes the assigned
  // temporary's vectors for uninitialised (-Wmaybe-uninitialized). The last
  // run's state ends with `fresh`.
  {
    RunState fresh;
    std::swap(run_detail::theRun, fresh);
  }
  resetDisplay();
  reportArithmeticFailures();
}

}  // namespace velquarin
