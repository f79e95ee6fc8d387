#include "platform/console.h"

#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>

namespace velquarin {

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

namespace {

std::atomic<int> endSignalled{0};

void onEndSignal(int number) { endSignalled.store(number); }

sigset_t programSignals() {
  sigset_t set;
  sigemptyset(&set);
  for (int number : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&set, number);
  return set;
}

}  // namespace

namespace {

bool closedAtStart[3] = {false, false, false};

}  // namespace

void ensureStandardDescriptors() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    closedAtStart[fd] = true;
    // The lowest free descriptor is the closed one.
    const int opened = ::open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
    if (opened >= 0 && opened != fd) {
      ::dup2(opened, fd);
      ::close(opened);
    }
  }
}

bool standardDescriptorWasClosed(int fd) { return fd >= 0 && fd <= 2 && closedAtStart[fd]; }

void ignoreWriteSignals() {
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  ::sigaction(SIGPIPE, &ignore, nullptr);
  ::sigaction(SIGXFSZ, &ignore, nullptr);
}

void setProcessSignalPolicy() {
  ignoreWriteSignals();

  struct sigaction end {};
  end.sa_handler = onEndSignal;
  sigemptyset(&end.sa_mask);
  end.sa_flags = SA_RESTART;
  ::sigaction(SIGTERM, &end, nullptr);
  ::sigaction(SIGHUP, &end, nullptr);
}

bool endRequested() { return endSignalled.load() != 0; }

int endSignal() { return endSignalled.load(); }

void endAsKilledBy(int number) {
  struct sigaction standard {};
  standard.sa_handler = SIG_DFL;
  sigemptyset(&standard.sa_mask);
  ::sigaction(number, &standard, nullptr);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, number);
  ::pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
  ::raise(number);
  ::_exit(128 + number);  // not reached: the signal ends the process
}

void holdProgramSignals() {
  const sigset_t set = programSignals();
  ::pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

void takeProgramSignals() {
  const sigset_t set = programSignals();
  ::pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
}

ConsoleSignals& systemConsoleSignals() {
  class SystemConsoleSignals final : public ConsoleSignals {
   public:
    void takeOver() override { takeOverBreakChecking(); }
    void restore() override { restoreBreakChecking(); }
    int takePending() override { return takePendingBreaks(); }
    bool endRequested() override { return velquarin::endRequested(); }
  };
  static SystemConsoleSignals signals;
  return signals;
}

}  // namespace velquarin
