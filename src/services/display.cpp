/*
 * Returns the display to its defaults: mode 0, blank cells, unused.
 */
#include "services/display.h"

namespace velquarin {

void resetDisplay() { display() = Display{}; }

}  // namespace velquarin
