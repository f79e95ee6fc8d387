// The ending request: the services ask for the program to end (normally, or
// abnormally after a fatal error or a break); the frame installs the steps
// that carry it out. The steps never come back: they leave the nest of open
// screens by throwing ProgramEnd, which the program entry catches.
#pragma once

#include <cstdint>

#include "services/display.h"

namespace velquarin {

struct RunState;

enum class Ending { Normal, Abnormal };

// Thrown once the ending steps are done.
struct ProgramEnd {
  int status = 0;
};

// Whether the ending may pause before its key wait (not when headless).
enum class EndingPause { Short, None };

// The screen the program started on, which the ending restores.
struct StartDisplay {
  int16_t mode = 0;
  int16_t rows = kMode0Rows;
  CursorShape cursorShape = CursorShape::Underline;
};

// The steps that end a run; the frame installs its own.
using EndingSteps = void (*)(RunState& run, Ending how);

// The ending's part of a run.
struct EndingState {
  EndingSteps steps = nullptr;  // none: an ending request only leaves (ProgramEnd)
  bool begun = false;  // the ending steps have begun
  Ending how = Ending::Normal;
  EndingPause pause = EndingPause::Short;
  StartDisplay start;
};

// Runs the run's ending steps; with none installed it only leaves (ProgramEnd).
[[noreturn]] void requestEnding(RunState& run, Ending how);
// True from the moment the ending steps begin.
bool programEnding(const RunState& run);

}  // namespace velquarin
