// What the program and the window module (libvelquarin_window.so, which holds
// the SDL2 window and its key mapping) agree on: one entry point, looked up
// by name when the module is loaded.
#pragma once

#include <string>

#include "platform/presenters.h"

namespace velquarin {

#define VELQUARIN_WINDOW_MODULE_FILE "libvelquarin_window.so"
#define VELQUARIN_WINDOW_ENTRY "velquarinOpenWindow"

// When a loaded module's calls into its libraries are bound: all of them as
// it loads, or each at its first call (what a program linked to them does).
enum class SymbolBinding { AtLoad, AtFirstCall };

// Loads a module of the program's (the window's, the design window's) from
// beside the program, then from where the installed program keeps them,
// then by the system's library search. The failure says why it would not load.
Result<void*> loadProgramModule(const std::string& file, SymbolBinding binding);

// Opens the window; null with the reason in `error`. The presenter is the
// caller's to delete.
using OpenWindowEntry = Presenter* (*)(const WindowSettings& settings, const Font& glyphs, std::string& error);

}  // namespace velquarin
