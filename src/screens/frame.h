// The program's frame: start-up, the ending steps, and the room left for the
// nest of open screens.
#pragma once

#include "services/ending.h"
#include "services/run.h"

namespace velquarin {

// Installs the ending steps (closeDown) for the run's ending requests.
void installFrameEnding(RunState& run);
void startProgram(RunState& run);
[[noreturn]] void endProgram(RunState& run);
[[noreturn]] void closeDown(RunState& run, Ending ending);
// Called first by every screen: "Out of memory" when the nest has no room left.
void checkNestRoom(RunState& run);

// Whether the ending may pause before its key wait (not when headless).
void setEndingPause(RunState& run, EndingPause pause);

}  // namespace velquarin
