// Stand-ins for the keyboard's outside world: a presenter that hands out
// prepared events and counts what it is asked to do, and standard input
// redirected from a pipe.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "services/presenter.h"
#include "services/display.h"
#include "services/keyboard.h"
#include "services/run.h"

using namespace velquarin;

// What the display showed at one present: the cursor and its shape.
struct ShownCursor {
  int row = 0;
  int col = 0;
  CursorShape shape = CursorShape::Hidden;
  bool operator==(const ShownCursor&) const = default;
};

class FakePresenter : public Presenter {
 public:
  std::deque<PresenterEvent> events;
  int presents = 0;
  int beeps = 0;
  std::vector<ShownCursor> shown;

  void present(const Display& d) override {
    ++presents;
    shown.push_back(ShownCursor{d.cursorRow, d.cursorCol, d.cursorShape});
  }
  std::optional<PresenterEvent> poll(int) override {
    if (events.empty()) return std::nullopt;
    PresenterEvent event = events.front();
    events.pop_front();
    return event;
  }
  void beep() override { ++beeps; }
};

inline PresenterEvent keyEvent(Key key) { return PresenterEvent{PresenterEventKind::Key, key}; }
inline PresenterEvent closedEvent() { return PresenterEvent{PresenterEventKind::Closed, {}}; }

// The keys that are waiting, taken until none is.
inline std::vector<Key> takeAllWaiting(RunState& run) {
  std::vector<Key> keys;
  while (keyWaiting(run)) keys.push_back(waitKey(run).key);
  return keys;
}

// Standard input reads `bytes` from a pipe for as long as this lives.
class RedirectedInput {
 public:
  enum class KeepOpen { No, Yes };
  explicit RedirectedInput(std::string_view bytes, KeepOpen keepOpen = KeepOpen::No) {
    int fds[2];
    if (pipe(fds) != 0) {
      ADD_FAILURE() << "no pipe";
      return;
    }
    while (!bytes.empty()) {
      ssize_t written = write(fds[1], bytes.data(), bytes.size());
      if (written <= 0) break;
      bytes.remove_prefix(static_cast<size_t>(written));
    }
    if (keepOpen == KeepOpen::Yes) {
      writeEnd_ = fds[1];
    } else {
      close(fds[1]);
    }
    savedInput_ = dup(STDIN_FILENO);
    dup2(fds[0], STDIN_FILENO);
    close(fds[0]);
  }
  ~RedirectedInput() {
    if (savedInput_ >= 0) {
      dup2(savedInput_, STDIN_FILENO);
      close(savedInput_);
    }
    if (writeEnd_ >= 0) close(writeEnd_);
  }
  RedirectedInput(const RedirectedInput&) = delete;
  RedirectedInput& operator=(const RedirectedInput&) = delete;

 private:
  int savedInput_ = -1;
  int writeEnd_ = -1;
};
