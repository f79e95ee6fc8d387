// The two presenters of the platform: the SDL2 window, and nothing on view.
#pragma once

#include <memory>

#include "result.h"
#include "services/presenter.h"

std::unique_ptr<Presenter> makeHeadlessPresenter();
// The window, or why none can be opened.
velquarin::Result<std::unique_ptr<Presenter>> openWindowPresenter();
