// Everything that lives for one run of the program, in one place. A run begins
// with newRun(), which makes the display and the run state anew: nothing of the
// last run can be left over, since nothing is reset by hand. The services'
// functions stay the screens' vocabulary and reach the current run.
//
// The platform's parts (the presenter, the console signals, the printer
// connection) are given to the run by whoever starts it: the program entry,
// or a test.
#pragma once

#include <optional>

#include "services/console.h"
#include "services/ending.h"
#include "services/keyboard.h"
#include "services/printer.h"
#include "services/snapshot.h"
#include "services/standard_output.h"
#include "services/types.h"

namespace velquarin {

struct RunState {
  KeyboardState keyboard;
  PrinterState printer;
  SnapshotState snapshots;
  ConsoleFlags console;
  EndingState ending;
  std::optional<FatalCode> lastFatal;  // the code of the last report written
  ConsoleSignals* signals = nullptr;    // none: Ctrl-C reaches the program only as a key
};

namespace run_detail {
// The one run in progress: the screens' vocabulary (printString, locate, ...)
// reaches it without being handed it, as the screens are written.
inline RunState theRun;
}  // namespace run_detail

inline RunState& currentRun() { return run_detail::theRun; }

// Ends the run in progress (its printer connection closes) and begins a new
// one: the display at its start, a new run state.
void newRun();

}  // namespace velquarin
