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
  pendingBreaks.store(0);
  takenOver = true;
}

void restoreBreakChecking() {
  if (!takenOver) return;
  sigaction(SIGINT, &previousInterrupt, nullptr);
  takenOver = false;
}

int takePendingBreaks() { return pendingBreaks.exchange(0, std::memory_order_relaxed); }
