// The two presenters of the platform: the SDL2 window, and nothing on view.
#pragma once

#include <memory>

#include "result.h"
#include "services/font.h"
#include "services/picture.h"
#include "services/presenter.h"

namespace velquarin {

std::unique_ptr<Presenter> makeHeadlessPresenter();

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

}  // namespace velquarin
