// The one seam between the program and the machine it runs on: a real SDL2
// window (in a module of its own, loaded when a window opens), or nothing on
// view for scripts and tests (headless).
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "services/display.h"
#include "services/font.h"
#include "services/keyboard.h"

enum class PresenterEventKind { Key, Closed };
struct PresenterEvent {
  PresenterEventKind kind = PresenterEventKind::Key;
  Key key{};
};

class Presenter {
 public:
  virtual ~Presenter() = default;
  // Puts the display on view as it stands, text cursor included.
  virtual void present(const Display& shown) = 0;
  // The next key or close event; waits up to timeoutMs (0: do not wait, -1: forever).
  virtual std::optional<PresenterEvent> poll(int timeoutMs) = 0;
  virtual void beep() = 0;
};

std::unique_ptr<Presenter> makeHeadlessPresenter();

// How the 4:3 picture fills a window whose size is no whole multiple of it:
// Sharp scales it up by the largest whole factor (each pixel repeated) and
// then smoothly to the largest 4:3 area that fits; Integer keeps the largest
// whole multiple, with black around it.
enum class WindowScale { Sharp, Integer };
// Software: SDL's own renderer on the processor, no graphics driver loaded;
// Accelerated: the first of SDL's accelerated renderers that works.
enum class WindowRenderer { Software, Accelerated };
struct WindowSettings {
  WindowScale scale = WindowScale::Sharp;
  WindowRenderer renderer = WindowRenderer::Software;
};

// Opens the window: the window module (and SDL2 with it) is loaded now, so a
// run that opens no window never loads either. `glyphs` must outlive the
// presenter. Null with a reason in `error` when no window can be opened.
std::unique_ptr<Presenter> openWindowPresenter(const WindowSettings& settings, const Font& glyphs, std::string& error);
