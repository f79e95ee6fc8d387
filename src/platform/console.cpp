/*
 * Tells a console from a redirected stream, keeps descriptors 0 to 2 occupied, and turns signals
 * into state that ordinary code reads later. The handlers for SIGINT, SIGTERM and SIGHUP only
 * update an atomic, which the run polls through systemConsoleSignals(). BoundedWait covers the
 * stretches where nothing can poll: a timer's handler looks at the same end signal and finishes
 * the process itself. All of this state is global, because a signal handler receives no context of
 * its own.
 */
#include "platform/console.h"

#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>

namespace velquarin {

namespace {

// Anything else counts as the console, /dev/null included, since it is a character device.
bool isRedirected(int fd) {
  struct stat info {};
  if (fstat(fd, &info) != 0) return false;  // closed: counts as the console
  return S_ISREG(info.st_mode) || S_ISFIFO(info.st_mode) || S_ISSOCK(info.st_mode);
}

// Process-wide because signals are: the SIGINT handler can reach nothing else.
std::atomic<int> pendingBreaks{0};
struct sigaction previousInterrupt {};
// Keeps a second take-over from saving onInterrupt as the previous action, which restoring would
// then put back.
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
  // A read or write that the signal interrupts is resumed instead of failing with EINTR; poll and
  // select still return early.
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

// Reads and clears in one step, so a SIGINT landing in between is not lost: after three counted
// breaks this gives 3, then 0.
int takePendingBreaks() { return pendingBreaks.exchange(0, std::memory_order_relaxed); }

namespace {

std::atomic<int> endSignalled{0};  // set by a signal handler, which can reach nothing else

// A later signal overwrites an earlier one, so the last to arrive decides how the process is
// reported to have ended.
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

// Goes upwards so that the lowest free descriptor is the one in hand: with 0 and 2 closed, the
// first open gives 0 and the next gives 2.
void ensureStandardDescriptors() {
  for (int fd = 0; fd <= 2; ++fd) {
    // Only EBADF means closed; a descriptor that is open, or fails in another way, is left alone.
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

// The parent process then sees a death by signal, not an ordinary exit status.
void endAsKilledBy(int number) {
  struct sigaction standard {};
  standard.sa_handler = SIG_DFL;
  sigemptyset(&standard.sa_mask);
  ::sigaction(number, &standard, nullptr);
  // The signal may be blocked, by holdProgramSignals() or because its own handler is running;
  // raise() would then only leave it pending.
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, number);
  ::pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
  ::raise(number);
  ::_exit(128 + number);  // not reached: the signal ends the process
}

// A new thread inherits the mask of the one that starts it, so this must run before other threads
// are started.
void holdProgramSignals() {
  const sigset_t set = programSignals();
  ::pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

void takeProgramSignals() {
  const sigset_t set = programSignals();
  ::pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
}

namespace {

// The bounded wait's state, read by its tick handler (a signal handler, which
// can reach nothing else).
constexpr int kWaitTick_ms = 50;
const char* waitMessage = nullptr;
std::size_t waitMessageLength = 0;
int waitStatus = 1;
// Standard error as it was when the wait began (the window's set-up points
// descriptor 2 elsewhere for a while).
int waitErrorFd = STDERR_FILENO;
bool waitEndsOnSignals = true;
std::atomic<int> waitTicksLeft{0};  // lock-free: safe in a handler

// Runs inside a signal handler, so it keeps to write() and _exit(), which are allowed there;
// _exit() also skips exit handlers and destructors.
void onWaitTick(int) {
  if (const int number = endSignalled.load(); number != 0 && waitEndsOnSignals) endAsKilledBy(number);
  // fetch_sub gives the count before subtracting, so the tick that finds 1 is the last: a count of
  // 40 ends the process on the 40th tick.
  if (waitTicksLeft.fetch_sub(1) > 1) return;
  if (waitMessageLength > 0 && ::write(waitErrorFd, waitMessage, waitMessageLength) < 0) {
    // Nothing more can be said.
  }
  ::_exit(waitStatus);
}

}  // namespace

BoundedWait::BoundedWait(std::chrono::milliseconds limit, std::string message, int status, EndSignals endSignals)
    : message_(std::move(message)) {
  // Points into message_, so the object must outlive the timer and cannot be copied. The state is
  // filled in before the timer starts, as a tick may come at any moment after that.
  waitMessage = message_.c_str();
  waitMessageLength = message_.size();
  waitStatus = status;
  // A duplicate numbered 3 or above still reaches the original standard error if descriptor 2 is
  // redirected during the wait.
  waitErrorFd = ::fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3);
  if (waitErrorFd < 0) waitErrorFd = STDERR_FILENO;
  waitEndsOnSignals = endSignals == EndSignals::EndAtOnce;
  // A limit of 2000 ms makes 40 ticks of 50 ms; one below 50 ms divides to 0 and is raised to 1.
  waitTicksLeft.store(static_cast<int>(std::max<long long>(1, limit.count() / kWaitTick_ms)));
  struct sigaction tick {};
  tick.sa_handler = onWaitTick;
  sigemptyset(&tick.sa_mask);
  tick.sa_flags = SA_RESTART;
  ::sigaction(SIGALRM, &tick, &previous_);
  const itimerval every{{0, kWaitTick_ms * 1000}, {0, kWaitTick_ms * 1000}};
  ::setitimer(ITIMER_REAL, &every, nullptr);
}

// The timer stops before the old SIGALRM action returns, since a late tick under the default
// action would kill the process.
BoundedWait::~BoundedWait() {
  const itimerval off{};
  ::setitimer(ITIMER_REAL, &off, nullptr);
  ::sigaction(SIGALRM, &previous_, nullptr);
  if (waitErrorFd != STDERR_FILENO) ::close(waitErrorFd);
  waitErrorFd = STDERR_FILENO;
  waitMessage = nullptr;
  waitMessageLength = 0;
}

ConsoleSignals& systemConsoleSignals() {
  class SystemConsoleSignals final : public ConsoleSignals {
   public:
    void takeOver() override { takeOverBreakChecking(); }
    void restore() override { restoreBreakChecking(); }
    int takePending() override { return takePendingBreaks(); }
    // The qualified name reaches the free function; unqualified, this member would call itself.
    bool endRequested() override { return velquarin::endRequested(); }
  };
  static SystemConsoleSignals signals;
  return signals;
}

}  // namespace velquarin
