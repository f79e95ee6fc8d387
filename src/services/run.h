// Everything that lives for one run of the program, in one object: the
// display and the state of every service. The program makes one RunState for
// its run and hands it down, from the entry to the first screen and from each
// screen to the next; every service a screen calls takes it as its first
// argument. A test makes as many runs as it likes, side by side.
//
// The platform's parts (the presenter, the console signals, the printer
// connection) are given to the run by whoever starts it: the program entry,
// or a test.
#pragma once

#include <optional>

#include "services/console.h"
#include "services/display.h"
#include "services/ending.h"
#include "services/keyboard.h"
#include "services/printer.h"
#include "services/snapshot.h"
#include "services/standard_output.h"
#include "services/types.h"

namespace velquarin {

// The state of every service of a run: all of RunState but its display.
struct RunServices {
  KeyboardState keyboard;
  PrinterState printer;
  SnapshotState snapshots;
  ConsoleFlags console;
  EndingState ending;
  std::optional<FatalCode> lastFatal;  // the code of the last report written
  ConsoleSignals* signals = nullptr;    // none: Ctrl-C reaches the program only as a key
};

struct RunState : RunServices {
  Display display;

  // A run that ends no longer takes the arithmetic's failures.
  ~RunState();
};

// Makes `run` a new run: the display at its start, every service's state
// anew, nothing of the last run left over (nothing is reset by hand); the
// arithmetic's failures are reported on it from now on.
void newRun(RunState& run);

}  // namespace velquarin
