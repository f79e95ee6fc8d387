// What the program and the design window's module (libvelquarin_designer.so,
// which holds the GTK window) agree on: one entry point, looked up by name
// when the module is loaded on `velquarin design --window`.
#pragma once

#include <string>

#include "design/design_session.h"

#define VELQUARIN_DESIGNER_MODULE_FILE "libvelquarin_designer.so"
#define VELQUARIN_DESIGNER_ENTRY "velquarinRunDesigner"

namespace velquarin::designer {

// Shows the session's design in a window until it is closed or the program
// is asked to end: 0, or 1 with the reason in `error` (no display).
using RunDesignerEntry = int (*)(design::DesignSession& session, std::string& error);

}  // namespace velquarin::designer
