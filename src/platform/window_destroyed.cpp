#include "platform/window_destroyed.h"

#include <SDL_syswm.h>
#include <X11/Xlib.h>

#include <atomic>

namespace velquarin {

namespace {

// Xlib's error handler takes no data of its own: the watched window is the
// module's one.
struct Watched {
  ::Window id = 0;
  XErrorHandler previous = nullptr;
};
Watched watched;
std::atomic<bool> destroyed{false};

int onError(Display* display, XErrorEvent* error) {
  if (destroyed.load() || (watched.id != 0 && error->resourceid == watched.id)) {
    // Whatever the ending still draws goes to a window that is not there.
    destroyed.store(true);
    return 0;
  }
  return watched.previous != nullptr ? watched.previous(display, error) : 0;
}

}  // namespace

void takeX11Errors() {
  if (watched.previous == nullptr) watched.previous = XSetErrorHandler(onError);
}

void watchForDestroyElsewhere(SDL_Window* window) {
  SDL_SysWMinfo system{};
  SDL_VERSION(&system.version);
  if (SDL_GetWindowWMInfo(window, &system) != SDL_TRUE || system.subsystem != SDL_SYSWM_X11) return;
  watched.id = system.info.x11.window;
  SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
}

void noteSystemEvent(const SDL_Event& event) {
  const SDL_SysWMmsg* message = event.syswm.msg;
  if (message == nullptr || message->subsystem != SDL_SYSWM_X11) return;
  const XEvent& x = message->msg.x11.event;
  if (x.type == DestroyNotify && x.xdestroywindow.window == watched.id) destroyed.store(true);
}

bool windowDestroyedElsewhere() { return destroyed.load(); }



}  // namespace velquarin
