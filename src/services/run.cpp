#include "services/run.h"

#include <memory>
#include <type_traits>
#include <utility>

#include "services/fatal_error.h"

namespace velquarin {

void newRun(RunState& run) {
  // Swapped in rather than assigned: GCC 12 at -O3 takes the assigned
  // temporary's vectors for uninitialised (-Wmaybe-uninitialized). The last
  // run's state ends with `fresh`.
  {
    RunServices fresh;
    std::swap(static_cast<RunServices&>(run), fresh);
  }
  // The display (300 kB) is made anew where it is: a fresh one swapped in
  // would take two of its size on the stack, and keep those pages.
  static_assert(std::is_trivially_destructible_v<Display> && std::is_nothrow_default_constructible_v<Display>);
  std::destroy_at(&run.display);
  std::construct_at(&run.display);
  reportArithmeticFailures(run);
}

RunState::~RunState() { stopReportingArithmeticFailures(*this); }

}  // namespace velquarin
