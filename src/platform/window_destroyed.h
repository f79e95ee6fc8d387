// On X11 the window may be destroyed by another client (`xdotool
// windowclose`) rather than closed through the window manager. Xlib's
// default handler would end the process with status 1 on the first request
// that names it; instead the errors about it, and its DestroyNotify, mark it
// destroyed, and the window ends the program as a close request does.
// Apart from window.cpp because Xlib's macros (Status, None, ...) would clash
// with the program's names.
#pragma once

#include <SDL.h>

namespace velquarin {

// Before SDL opens the display: SDL keeps the handler it finds, calls it for
// the errors it does not take itself, and puts it back when it closes the
// display, so the errors of a destroyed window that arrive as late as that
// still come here.
void takeX11Errors();
// Starts watching `window` when it is an X11 one (SDL's system events on).
void watchForDestroyElsewhere(SDL_Window* window);
// Takes one of SDL's system events into account.
void noteSystemEvent(const SDL_Event& event);
// True once the watched window is gone.
bool windowDestroyedElsewhere();


}  // namespace velquarin
