#include "app/run.h"

#include "platform/console.h"
#include "screens/frame.h"
#include "services/run.h"

namespace velquarin {

void beginRun(std::chrono::milliseconds printerWaitLimit) {
  newRun();
  installFrameEnding();
  RunState& run = currentRun();
  run.signals = &systemConsoleSignals();
  run.printer.connection = makePrinterConnection(printerWaitLimit);
}

}  // namespace velquarin
