// Console detection, the system's break checking, and the process's signals
// and standard descriptors, all in this one place:
//
// - Writes that cannot be done are errors, never deaths: SIGPIPE (a reader
//   that went away) and SIGXFSZ (a file at its size limit) are ignored for the
//   whole process, so write() fails with EPIPE or EFBIG and each writer (the
//   standard output, the printer, the snapshots, the usage) reports it its own way.
// - SIGTERM and SIGHUP (the terminal closing) ask the program to end as a
//   window close does: the next key wait ends, and the ending steps run.
// - SIGINT, SIGTERM and SIGHUP go to the thread that runs the screens only, so
//   a signal sent before anything else happened is acted on before it.
#pragma once

#include <signal.h>

#include <chrono>
#include <string>

#include "services/console.h"

namespace velquarin {

// Standard input or output counts as redirected when it is a regular file, a
// pipe or a socket.
bool standardInputIsConsole();
bool standardOutputIsConsole();

// SIGINT no longer ends the program; each one is remembered as a Ctrl-C key.
void takeOverBreakChecking();
void restoreBreakChecking();
// How many SIGINTs arrived since the last call.
int takePendingBreaks();

// Opens any of descriptors 0, 1 and 2 that is closed on /dev/null, so that
// nothing opened later (a window's connection, the printer) lands on one of
// them. Called first thing, before anything else is opened.
void ensureStandardDescriptors();
// Whether descriptor `fd` (0, 1 or 2) was one of those found closed.
bool standardDescriptorWasClosed(int fd);

// SIGPIPE and SIGXFSZ ignored.
void ignoreWriteSignals();
// That, and SIGTERM and SIGHUP noted as end requests.
void setProcessSignalPolicy();
// True once SIGTERM or SIGHUP arrived.
bool endRequested();
// Which of the two arrived last (0: neither).
int endSignal();
// Ends the process as killed by `number`, its default action restored.
[[noreturn]] void endAsKilledBy(int number);

// A wait the program cannot interrupt (on the display: a stopped X server
// answers nothing, and Xlib waits for it forever) bounded while this lives:
// once `limit` has passed the process ends with `message` (a whole line, or
// nothing) on standard error and status `status`. With EndSignals::EndAtOnce,
// SIGTERM and SIGHUP also end it at once, as killed by them; with
// EndSignals::AlreadyEnding they change nothing (the program is ending).
// One at a time, in a process of one thread.
enum class EndSignals { EndAtOnce, AlreadyEnding };
class BoundedWait {
 public:
  BoundedWait(std::chrono::milliseconds limit, std::string message, int status, EndSignals endSignals);
  ~BoundedWait();
  BoundedWait(const BoundedWait&) = delete;
  BoundedWait& operator=(const BoundedWait&) = delete;

 private:
  std::string message_;
  struct sigaction previous_ {};
};

// Held back by the calling thread (and the threads it starts from now on) ...
void holdProgramSignals();
// ... and taken by the calling thread: the one that runs the screens.
void takeProgramSignals();

// Break checking and the end requests, for the run.
ConsoleSignals& systemConsoleSignals();

}  // namespace velquarin
