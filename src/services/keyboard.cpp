// The keyboard queue.
//
// Keys that have been typed wait in one queue, whatever their source: keys from
// the window (drained from the presenter whenever the queue is asked about),
// bytes of redirected standard input (read ahead as far as they are there), and
// the Ctrl-C keys of SIGINTs. A key script is different: its keys are pressed
// one at a time, only when the program waits and nothing else is waiting, so a
// script never types ahead. A closed window ends every source.
#include "services/keyboard.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

#include "services/console.h"
#include "services/display.h"
#include "services/presenter.h"
#include "services/run.h"

namespace velquarin {

namespace {

// How long one wait lasts before pending breaks and the window are looked at again.
constexpr int kWaitSliceMs = 50;
constexpr size_t kReadChunk = 4096;

void queueKey(RunState& run, Key key) {
  if (key.ext == ExtKey::CtrlBreak) run.keyboard.waiting.clear();
  run.keyboard.waiting.push_back(key);
}

void takeBreaks(RunState& run) {
  ConsoleSignals* signals = run.signals;
  if (signals == nullptr) return;
  for (int n = signals->takePending(); n > 0; --n) queueKey(run, charKey(kCtrlCCode));
}

KeyEvent pressed(RunState& run, Key key) {
  if (run.keyboard.observer != nullptr) run.keyboard.observer(KeyWaitPoint::KeyTaken);
  return KeyEvent{KeyOutcome::Pressed, key};
}

void handleEvent(RunState& run, const PresenterEvent& event) {
  if (event.kind == PresenterEventKind::Closed) {
    run.keyboard.closed = true;
  } else if (run.keyboard.source == KeySource::Window) {
    queueKey(run, event.key);
  }
  // Keys typed into the window while a script or standard input drives the
  // program are not the program's keys.
}

void drainPresenter(RunState& run) {
  ConsoleSignals* signals = run.signals;
  // SIGTERM or SIGHUP: the program ends as when the window is closed.
  if (signals != nullptr && signals->endRequested()) run.keyboard.closed = true;
  if (run.keyboard.presenter == nullptr) return;
  while (!run.keyboard.closed) {
    std::optional<PresenterEvent> event = run.keyboard.presenter->poll(0);
    if (!event) break;
    handleEvent(run, *event);
  }
}

void queueInputByte(RunState& run, unsigned char byte) {
  const bool afterCarriageReturn = run.keyboard.afterCarriageReturn;
  run.keyboard.afterCarriageReturn = byte == '\r';
  if (byte == '\n' && afterCarriageReturn) return;
  if (byte == '\r' || byte == '\n') {
    queueKey(run, charKey(kEnterCode));
  } else if (byte != 0) {  // no key has code 0
    queueKey(run, charKey(byte));
  }
}

// Reads what standard input has within timeoutMs; false when nothing came.
bool readInput(RunState& run, int timeoutMs) {
  if (run.keyboard.inputEnded) return false;
  pollfd fd{STDIN_FILENO, POLLIN, 0};
  int ready = ::poll(&fd, 1, timeoutMs);
  if (ready <= 0) return false;  // nothing yet, or a signal (looked at by the caller)
  unsigned char buffer[kReadChunk];
  ssize_t count = ::read(STDIN_FILENO, buffer, sizeof buffer);
  if (count < 0) {
    if (errno == EINTR || errno == EAGAIN) return false;
    run.keyboard.inputEnded = true;  // an input that cannot be read has no more keys
    return false;
  }
  if (count == 0) {
    run.keyboard.inputEnded = true;
    return false;
  }
  for (ssize_t i = 0; i < count; ++i) queueInputByte(run, buffer[i]);
  return true;
}

}  // namespace

void startKeyboard(RunState& run, KeySource source, std::deque<Key> scriptKeys, Presenter* presenter) {
  KeyboardState& state = run.keyboard;
  state.source = source;
  state.presenter = presenter;
  state.script = std::move(scriptKeys);
  state.waiting.clear();
  state.closed = false;
  state.inputEnded = false;
  state.afterCarriageReturn = false;
}

bool keyWaiting(RunState& run) {
  takeBreaks(run);
  drainPresenter(run);
  if (run.keyboard.closed) return false;
  if (run.keyboard.source == KeySource::Stdin) {
    while (run.keyboard.waiting.empty() && readInput(run, 0)) {
    }
  }
  return !run.keyboard.waiting.empty();
}

std::optional<Key> peekKey(RunState& run) {
  if (!keyWaiting(run)) return std::nullopt;
  return run.keyboard.waiting.front();
}

KeyEvent waitKey(RunState& run) {
  if (run.keyboard.observer != nullptr) run.keyboard.observer(KeyWaitPoint::Presenting);
  if (run.keyboard.presenter != nullptr) run.keyboard.presenter->present(run.display);
  if (run.keyboard.observer != nullptr) run.keyboard.observer(KeyWaitPoint::Waiting);
  for (;;) {
    takeBreaks(run);
    drainPresenter(run);
    if (run.keyboard.closed) return KeyEvent{KeyOutcome::SourceEnded, {}};
    if (!run.keyboard.waiting.empty()) {
      Key key = run.keyboard.waiting.front();
      run.keyboard.waiting.pop_front();
      return pressed(run, key);
    }
    switch (run.keyboard.source) {
      case KeySource::Script: {
        if (run.keyboard.script.empty()) return KeyEvent{KeyOutcome::SourceEnded, {}};
        Key key = run.keyboard.script.front();
        run.keyboard.script.pop_front();
        return pressed(run, key);
      }
      case KeySource::Stdin:
        if (run.keyboard.inputEnded) return KeyEvent{KeyOutcome::InputEnded, {}};
        readInput(run, kWaitSliceMs);
        break;
      case KeySource::Window:
        if (run.keyboard.presenter == nullptr) return KeyEvent{KeyOutcome::SourceEnded, {}};
        if (std::optional<PresenterEvent> event = run.keyboard.presenter->poll(kWaitSliceMs)) {
          handleEvent(run, *event);
        }
        break;
      case KeySource::None:
        return KeyEvent{KeyOutcome::SourceEnded, {}};
    }
  }
}

void discardKeys(RunState& run) {
  takeBreaks(run);
  drainPresenter(run);
  run.keyboard.waiting.clear();
}

void beep(RunState& run) {
  if (run.keyboard.presenter != nullptr) run.keyboard.presenter->beep();
}

void queueBreakKey(RunState& run, Key key) { queueKey(run, key); }

void setKeyWaitObserver(RunState& run, KeyWaitObserver observer) { run.keyboard.observer = observer; }

}  // namespace velquarin
