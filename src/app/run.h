// A new run, wired as the program wires every run it starts: the run made
// anew, the frame's ending steps, the system's console signals and printer
// connection. Tests begin their runs with it too.
#pragma once

#include <chrono>

#include "platform/printer_device.h"
#include "services/run.h"

namespace velquarin {

void beginRun(RunState& run, std::chrono::milliseconds printerWaitLimit = kPrinterWaitLimit);

}  // namespace velquarin
