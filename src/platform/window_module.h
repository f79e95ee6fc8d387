// What the program and the window module (libvelquarin_window.so, which holds
// the SDL2 window and its key mapping) agree on: one entry point, looked up
// by name when the module is loaded.
#pragma once

#include <string>

#include "platform/presenters.h"

namespace velquarin {

#define VELQUARIN_WINDOW_MODULE_FILE "libvelquarin_window.so"
#define VELQUARIN_WINDOW_ENTRY "velquarinOpenWindow"

// Opens the window; null with the reason in `error`. The presenter is the
// caller's to delete.
using OpenWindowEntry = Presenter* (*)(const WindowSettings& settings, const Font& glyphs, std::string& error);

}  // namespace velquarin
