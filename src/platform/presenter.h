// The one seam between the program and the machine it runs on: a real SDL2
// window, or nothing on view for scripts and tests (headless).
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "services/display.h"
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
// Null with a reason in `error` when no window can be opened.
std::unique_ptr<Presenter> openWindowPresenter(std::string& error);
