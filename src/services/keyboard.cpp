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

KeyboardState& keys() { return currentRun().keyboard; }

// How long one wait lasts before pending breaks and the window are looked at again.
constexpr int kWaitSliceMs = 50;
constexpr size_t kReadChunk = 4096;

void queueKey(Key key) {
  if (key.ext == ExtKey::CtrlBreak) keys().waiting.clear();
  keys().waiting.push_back(key);
}

void takeBreaks() {
  ConsoleSignals* signals = currentRun().signals;
  if (signals == nullptr) return;
  for (int n = signals->takePending(); n > 0; --n) queueKey(charKey(kCtrlCCode));
}

KeyEvent pressed(Key key) {
  if (keys().observer != nullptr) keys().observer(KeyWaitPoint::KeyTaken);
  return KeyEvent{KeyOutcome::Pressed, key};
}

void handleEvent(const PresenterEvent& event) {
  if (event.kind == PresenterEventKind::Closed) {
    keys().closed = true;
  } else if (keys().source == KeySource::Window) {
    queueKey(event.key);
  }
  // Keys typed into the window while a script or standard input drives the
  // program are not the program's keys.
}

void drainPresenter() {
  ConsoleSignals* signals = currentRun().signals;
  // SIGTERM or SIGHUP: the program ends as when the window is closed.
  if (signals != nullptr && signals->endRequested()) keys().closed = true;
  if (keys().presenter == nullptr) return;
  while (!keys().closed) {
    std::optional<PresenterEvent> event = keys().presenter->poll(0);
    if (!event) break;
    handleEvent(*event);
  }
}

void queueInputByte(unsigned char byte) {
  const bool afterCarriageReturn = keys().afterCarriageReturn;
  keys().afterCarriageReturn = byte == '\r';
  if (byte == '\n' && afterCarriageReturn) return;
  if (byte == '\r' || byte == '\n') {
    queueKey(charKey(kEnterCode));
  } else if (byte != 0) {  // no key has code 0
    queueKey(charKey(byte));
  }
}

// Reads what standard input has within timeoutMs; false when nothing came.
bool readInput(int timeoutMs) {
  if (keys().inputEnded) return false;
  pollfd fd{STDIN_FILENO, POLLIN, 0};
  int ready = ::poll(&fd, 1, timeoutMs);
  if (ready <= 0) return false;  // nothing yet, or a signal (looked at by the caller)
  unsigned char buffer[kReadChunk];
  ssize_t count = ::read(STDIN_FILENO, buffer, sizeof buffer);
  if (count < 0) {
    if (errno == EINTR || errno == EAGAIN) return false;
    keys().inputEnded = true;  // an input that cannot be read has no more keys
    return false;
  }
  if (count == 0) {
    keys().inputEnded = true;
    return false;
  }
  for (ssize_t i = 0; i < count; ++i) queueInputByte(buffer[i]);
  return true;
}

}  // namespace

void startKeyboard(KeySource source, std::deque<Key> scriptKeys, Presenter* presenter) {
  KeyboardState& state = keys();
  state.source = source;
  state.presenter = presenter;
  state.script = std::move(scriptKeys);
  state.waiting.clear();
  state.closed = false;
  state.inputEnded = false;
  state.afterCarriageReturn = false;
}

bool keyWaiting() {
  takeBreaks();
  drainPresenter();
  if (keys().closed) return false;
  if (keys().source == KeySource::Stdin) {
    while (keys().waiting.empty() && readInput(0)) {
    }
  }
  return !keys().waiting.empty();
}

std::optional<Key> peekKey() {
  if (!keyWaiting()) return std::nullopt;
  return keys().waiting.front();
}

KeyEvent waitKey() {
  if (keys().observer != nullptr) keys().observer(KeyWaitPoint::Presenting);
  if (keys().presenter != nullptr) keys().presenter->present(display());
  if (keys().observer != nullptr) keys().observer(KeyWaitPoint::Waiting);
  for (;;) {
    takeBreaks();
    drainPresenter();
    if (keys().closed) return KeyEvent{KeyOutcome::SourceEnded, {}};
    if (!keys().waiting.empty()) {
      Key key = keys().waiting.front();
      keys().waiting.pop_front();
      return pressed(key);
    }
    switch (keys().source) {
      case KeySource::Script: {
        if (keys().script.empty()) return KeyEvent{KeyOutcome::SourceEnded, {}};
        Key key = keys().script.front();
        keys().script.pop_front();
        return pressed(key);
      }
      case KeySource::Stdin:
        if (keys().inputEnded) return KeyEvent{KeyOutcome::InputEnded, {}};
        readInput(kWaitSliceMs);
        break;
      case KeySource::Window:
        if (keys().presenter == nullptr) return KeyEvent{KeyOutcome::SourceEnded, {}};
        if (std::optional<PresenterEvent> event = keys().presenter->poll(kWaitSliceMs)) {
          handleEvent(*event);
        }
        break;
      case KeySource::None:
        return KeyEvent{KeyOutcome::SourceEnded, {}};
    }
  }
}

void discardKeys() {
  takeBreaks();
  drainPresenter();
  keys().waiting.clear();
}

void beep() {
  if (keys().presenter != nullptr) keys().presenter->beep();
}

void queueBreakKey(Key key) { queueKey(key); }

void setKeyWaitObserver(KeyWaitObserver observer) { keys().observer = observer; }

}  // namespace velquarin
