// A new run, wired as the program wires every run it starts: the services'
// run state made anew, the frame's ending steps, the system's console signals
// and printer connection. Tests begin their runs with it too.
#pragma once

#include <chrono>

#include "platform/printer_device.h"
#include "services/keyboard.h"

namespace velquarin {

void beginRun(std::chrono::milliseconds printerWaitLimit = kPrinterWaitLimit);

}  // namespace velquarin
