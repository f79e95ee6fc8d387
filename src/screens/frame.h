// The program's frame: start-up, the ending steps, and the room left for the
// nest of open screens.
#pragma once

#include "services/ending.h"

namespace velquarin {

// Installs the ending steps (closeDown) for the services' ending requests.
void installFrameEnding();
void startProgram();
[[noreturn]] void endProgram();
[[noreturn]] void closeDown(Ending ending);
// Called first by every screen: "Out of memory" when the nest has no room left.
void checkNestRoom();

// Whether the ending may pause before its key wait (not when headless).
void setEndingPause(EndingPause pause);

}  // namespace velquarin
