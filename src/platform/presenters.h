// The two presenters of the platform: the SDL2 window, and nothing on view.
#pragma once

#include <memory>

#include "result.h"
#include "services/font.h"
#include "services/presenter.h"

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

// The window, or why none can be opened. The window module (and SDL2 with
// it) is loaded now, so a run that opens no window never loads either.
// `glyphs` must outlive the presenter.
velquarin::Result<std::unique_ptr<Presenter>> openWindowPresenter(const WindowSettings& settings, const Font& glyphs);
