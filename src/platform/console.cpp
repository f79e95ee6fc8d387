#include "platform/console.h"

#include <sys/stat.h>

#include <atomic>
#include <csignal>

namespace {

bool isRedirected(int fd) {
  struct stat info {};
  if (fstat(fd, &info) != 0) return false;  // closed: counts as the console
  return S_ISREG(info.st_mode) || S_ISFIFO(info.st_mode) || S_ISSOCK(info.st_mode);
}

std::atomic<int> pendingBreaks{0};
struct sigaction previousInterrupt {};
struct sigaction previousBrokenPipe {};
bool takenOver = false;

void onInterrupt(int) { pendingBreaks.fetch_add(1, std::memory_order_relaxed); }

}  // namespace

bool standardInputIsConsole() { return !isRedirected(0); }
bool standardOutputIsConsole() { return !isRedirected(1); }

void takeOverBreakChecking() {
  if (takenOver) return;
  struct sigaction action {};
  action.sa_handler = onInterrupt;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(SIGINT, &action, &previousInterrupt);
  // A reader that goes away (a closed pipe on standard output or as the printer)
  // is an error to report, not a reason to die.
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGPIPE, &ignore, &previousBrokenPipe);
  pendingBreaks.store(0);
  takenOver = true;
}

void restoreBreakChecking() {
  if (!takenOver) return;
  sigaction(SIGINT, &previousInterrupt, nullptr);
  sigaction(SIGPIPE, &previousBrokenPipe, nullptr);
  takenOver = false;
}

int takePendingBreaks() { return pendingBreaks.exchange(0, std::memory_order_relaxed); }

BreakSignals& systemBreakSignals() {
  class SystemBreakSignals final : public BreakSignals {
   public:
    void takeOver() override { takeOverBreakChecking(); }
    void restore() override { restoreBreakChecking(); }
    int takePending() override { return takePendingBreaks(); }
  };
  static SystemBreakSignals signals;
  return signals;
}
