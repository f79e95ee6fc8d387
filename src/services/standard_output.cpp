#include "services/standard_output.h"

#include <pthread.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

#include "services/run.h"
#include "services/text_screen.h"

namespace {

// Redirected output that cannot be written (a closed pipe, a full disk) is
// dropped: the program still goes on to its ending. A closed pipe raises
// SIGPIPE and a file at its size limit SIGXFSZ, either of which would end the
// program (SIGPIPE is ignored only from the end of start-up on, after the NO87
// text). So both are held back for the write, and one the write raised is
// taken back before it is let through.
void writeAll(std::string_view text) {
  sigset_t writeSignals;
  sigemptyset(&writeSignals);
  sigaddset(&writeSignals, SIGPIPE);
  sigaddset(&writeSignals, SIGXFSZ);
  sigset_t previous;
  pthread_sigmask(SIG_BLOCK, &writeSignals, &previous);
  bool failed = false;
  while (!text.empty()) {
    ssize_t written = ::write(STDOUT_FILENO, text.data(), text.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) {
      failed = true;
      break;
    }
    text.remove_prefix(static_cast<size_t>(written));
  }
  for (int raised : {SIGPIPE, SIGXFSZ}) {
    sigset_t pending;
    if (!failed || sigismember(&previous, raised) || sigpending(&pending) != 0 || !sigismember(&pending, raised)) {
      continue;
    }
    sigset_t one;
    sigemptyset(&one);
    sigaddset(&one, raised);
    const timespec noWait{};
    sigtimedwait(&one, nullptr, &noWait);
  }
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
}
}  // namespace

ConsoleFlags& consoleFlags() { return currentRun().console; }

void writeStandardOutput(std::string_view text) {
  if (consoleFlags().outputIsConsole) {
    teletypeWrite(text);
  } else {
    writeAll(text);
  }
}
