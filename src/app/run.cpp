/*
 * Prepares a caller's run for its screens, replacing whatever an earlier run left.
 */
#include "app/run.h"

#include "platform/console.h"
#include "screens/frame.h"
#include "services/run.h"

namespace velquarin {

void beginRun(RunState& run, std::chrono::milliseconds printerWaitLimit) {
  // Must come first, or it could undo the wiring below.
  newRun(run);
  installFrameEnding(run);
  run.signals = &systemConsoleSignals();
  run.printer.connection = makePrinterConnection(printerWaitLimit);
}

}  // namespace velquarin
