// Why no window could be opened, said in the user's terms: the display named
// in the environment that does not answer, rather than the name of SDL's
// driver ("x11 not available").
#pragma once

#include <string>
#include <string_view>

namespace velquarin {

struct DisplayEnvironment {
  std::string x11;          // DISPLAY, empty when unset
  std::string wayland;      // WAYLAND_DISPLAY, empty when unset
  std::string driverAsked;  // SDL_VIDEODRIVER, empty when unset
};

// `sdlError` is SDL's own reason, empty when SDL only found drivers that show
// nothing. A reason of SDL's other than "… not available" is passed on as it is.
std::string windowFailureReason(const DisplayEnvironment& names, std::string_view sdlError);

}  // namespace velquarin
