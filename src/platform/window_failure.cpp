/*
 * Words the one-line reasons for a display that fails or stays silent, from the display variables
 * and SDL's error text, and orders the renderers that open() tries once a video driver runs.
 */
#include "platform/window_failure.h"

namespace velquarin {

std::string windowFailureReason(const DisplayEnvironment& names, std::string_view sdlError) {
  if (!names.driverAsked.empty()) {
    return "SDL's video driver " + names.driverAsked + " (SDL_VIDEODRIVER): " +
           (sdlError.empty() ? std::string("shows nothing") : std::string(sdlError));
  }
  // open() passes an empty error when no display is named or SDL settled on a driver that shows
  // nothing; then the variables explain the failure, while other SDL errors pass through
  // unchanged.
  const bool unanswered = sdlError.empty() || sdlError.ends_with("not available");
  if (!unanswered) return std::string(sdlError);
  const std::string x11 = "no X server answers at " + names.x11 + " (DISPLAY)";
  const std::string wayland = "no Wayland compositor answers at " + names.wayland + " (WAYLAND_DISPLAY)";
  if (!names.x11.empty() && !names.wayland.empty()) return x11 + ", and " + wayland;
  if (!names.x11.empty()) return x11;
  if (!names.wayland.empty()) return wayland;
  return "no display to show it on (neither DISPLAY nor WAYLAND_DISPLAY is set)";
}

}  // namespace velquarin

namespace velquarin {

std::string displayUnansweredReason(const DisplayEnvironment& names, int seconds) {
  const std::string within = " did not answer within " + std::to_string(seconds) + " s";
  if (!names.driverAsked.empty()) return "SDL's video driver " + names.driverAsked + " (SDL_VIDEODRIVER)" + within;
  // With both displays named only the X server is mentioned, unlike windowFailureReason, which
  // names both.
  if (!names.x11.empty()) return "the X server at " + names.x11 + " (DISPLAY)" + within;
  if (!names.wayland.empty()) return "the Wayland compositor at " + names.wayland + " (WAYLAND_DISPLAY)" + within;
  return "the display" + within;
}

// Both renderers are in either list, so open() can read front() and fall back to the second; on
// wayland, Software is tried last even when asked for.
std::vector<WindowRenderer> renderersToTry(WindowRenderer asked, std::string_view videoDriver) {
  const bool framebuffer = videoDriver != "wayland";
  if (asked == WindowRenderer::Software && framebuffer) return {WindowRenderer::Software, WindowRenderer::Accelerated};
  return {WindowRenderer::Accelerated, WindowRenderer::Software};
}

}  // namespace velquarin
