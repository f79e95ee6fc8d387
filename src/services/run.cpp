#include "services/run.h"

#include <utility>

#include "services/fatal_error.h"

namespace velquarin {

void newRun(RunState& run) {
  // Swapped in rather than assigned: GCC 12 at -O3 takes the assigned
  // temporary's vectors for uninitialised (-Wmaybe-uninitialized). The last
  // run's state ends with `fresh`.
  {
    RunState fresh;
    std::swap(run, fresh);
  }
  reportArithmeticFailures(run);
}

}  // namespace velquarin
