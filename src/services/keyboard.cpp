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

#include "platform/console.h"
#include "platform/presenter.h"
#include "platform/console.h"
#include "services/display.h"

namespace {

KeySource gSource = KeySource::None;
Presenter* gPresenter = nullptr;
std::deque<Key> gScript;   // script keys not yet pressed
std::deque<Key> gWaiting;  // keys typed and not yet taken
bool gClosed = false;      // the window was closed
bool gInputEnded = false;  // standard input is at its end
bool gAfterCarriageReturn = false;  // a LF right after a CR is the same Enter
void (*gKeyWaitObserver)(KeyWaitPoint) = nullptr;

// How long one wait lasts before pending breaks and the window are looked at again.
constexpr int kWaitSliceMs = 50;
constexpr size_t kReadChunk = 4096;

void queueKey(Key key) {
  if (key.ext == ExtKey::CtrlBreak) gWaiting.clear();
  gWaiting.push_back(key);
}

void takeBreaks() {
  for (int n = takePendingBreaks(); n > 0; --n) queueKey(charKey(kCtrlCCode));
}

KeyEvent pressed(Key key) {
  if (gKeyWaitObserver != nullptr) gKeyWaitObserver(KeyWaitPoint::KeyTaken);
  return KeyEvent{KeyOutcome::Pressed, key};
}

void handleEvent(const PresenterEvent& event) {
  if (event.kind == PresenterEventKind::Closed) {
    gClosed = true;
  } else if (gSource == KeySource::Window) {
    queueKey(event.key);
  }
  // Keys typed into the window while a script or standard input drives the
  // program are not the program's keys.
}

void drainPresenter() {
  // SIGTERM or SIGHUP: the program ends as when the window is closed.
  if (velquarin::endRequested()) gClosed = true;
  if (gPresenter == nullptr) return;
  while (!gClosed) {
    std::optional<PresenterEvent> event = gPresenter->poll(0);
    if (!event) break;
    handleEvent(*event);
  }
}

void queueInputByte(unsigned char byte) {
  const bool afterCarriageReturn = gAfterCarriageReturn;
  gAfterCarriageReturn = byte == '\r';
  if (byte == '\n' && afterCarriageReturn) return;
  if (byte == '\r' || byte == '\n') {
    queueKey(charKey(kEnterCode));
  } else if (byte != 0) {  // no key has code 0
    queueKey(charKey(byte));
  }
}

// Reads what standard input has within timeoutMs; false when nothing came.
bool readInput(int timeoutMs) {
  if (gInputEnded) return false;
  pollfd fd{STDIN_FILENO, POLLIN, 0};
  int ready = ::poll(&fd, 1, timeoutMs);
  if (ready <= 0) return false;  // nothing yet, or a signal (looked at by the caller)
  unsigned char buffer[kReadChunk];
  ssize_t count = ::read(STDIN_FILENO, buffer, sizeof buffer);
  if (count < 0) {
    if (errno == EINTR || errno == EAGAIN) return false;
    gInputEnded = true;  // an input that cannot be read has no more keys
    return false;
  }
  if (count == 0) {
    gInputEnded = true;
    return false;
  }
  for (ssize_t i = 0; i < count; ++i) queueInputByte(buffer[i]);
  return true;
}

}  // namespace

void startKeyboard(KeySource source, std::deque<Key> scriptKeys, Presenter* presenter) {
  gSource = source;
  gPresenter = presenter;
  gScript = std::move(scriptKeys);
  gWaiting.clear();
  gClosed = false;
  gInputEnded = false;
  gAfterCarriageReturn = false;
}

bool keyWaiting() {
  takeBreaks();
  drainPresenter();
  if (gClosed) return false;
  if (gSource == KeySource::Stdin) {
    while (gWaiting.empty() && readInput(0)) {
    }
  }
  return !gWaiting.empty();
}

std::optional<Key> peekKey() {
  if (!keyWaiting()) return std::nullopt;
  return gWaiting.front();
}

KeyEvent waitKey() {
  if (gKeyWaitObserver != nullptr) gKeyWaitObserver(KeyWaitPoint::Presenting);
  if (gPresenter != nullptr) gPresenter->present(display());
  if (gKeyWaitObserver != nullptr) gKeyWaitObserver(KeyWaitPoint::Waiting);
  for (;;) {
    takeBreaks();
    drainPresenter();
    if (gClosed) return KeyEvent{KeyOutcome::SourceEnded, {}};
    if (!gWaiting.empty()) {
      Key key = gWaiting.front();
      gWaiting.pop_front();
      return pressed(key);
    }
    switch (gSource) {
      case KeySource::Script: {
        if (gScript.empty()) return KeyEvent{KeyOutcome::SourceEnded, {}};
        Key key = gScript.front();
        gScript.pop_front();
        return pressed(key);
      }
      case KeySource::Stdin:
        if (gInputEnded) return KeyEvent{KeyOutcome::InputEnded, {}};
        readInput(kWaitSliceMs);
        break;
      case KeySource::Window:
        if (gPresenter == nullptr) return KeyEvent{KeyOutcome::SourceEnded, {}};
        if (std::optional<PresenterEvent> event = gPresenter->poll(kWaitSliceMs)) {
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
  gWaiting.clear();
}

void beep() {
  if (gPresenter != nullptr) gPresenter->beep();
}

void queueBreakKey(Key key) { queueKey(key); }

void setKeyWaitObserver(void (*observer)(KeyWaitPoint)) { gKeyWaitObserver = observer; }
