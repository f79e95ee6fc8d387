// Why no window could be opened, said in the user's terms: the display named
// in the environment that does not answer, rather than the name of SDL's
// driver ("x11 not available"); and which renderers to try in it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/presenters.h"

namespace velquarin {

struct DisplayEnvironment {
  std::string x11;          // DISPLAY, empty when unset
  std::string wayland;      // WAYLAND_DISPLAY, empty when unset
  std::string driverAsked;  // SDL_VIDEODRIVER, empty when unset
};

// `sdlError` is SDL's own reason, empty when SDL only found drivers that show
// nothing. A reason of SDL's other than "… not available" is passed on as it is.
std::string windowFailureReason(const DisplayEnvironment& names, std::string_view sdlError);

// The display that let the wait for it at start pass without answering.
std::string displayUnansweredReason(const DisplayEnvironment& names, int seconds);

// The renderers to try in the window, in order, for the one asked for and
// SDL's video driver: the other one is the fallback. The software renderer
// draws into the window's own framebuffer, which SDL's Wayland driver does
// not have: there the accelerated renderer comes first.
std::vector<WindowRenderer> renderersToTry(WindowRenderer asked, std::string_view videoDriver);

}  // namespace velquarin
