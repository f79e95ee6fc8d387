// What the services need of a screen on view: the platform gives a real SDL2
// window, or nothing on view for scripts and tests (headless).
#pragma once

#include <optional>

#include "services/display.h"
#include "services/keyboard.h"

namespace velquarin {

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

}  // namespace velquarin
