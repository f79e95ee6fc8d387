// What the services need of the system's console: the Ctrl-C presses that
// arrive as signals, and the requests to end (SIGTERM, SIGHUP). The platform
// implements it; the run holds the one in use.
#pragma once

namespace velquarin {

class ConsoleSignals {
 public:
  virtual ~ConsoleSignals() = default;
  // From here on a Ctrl-C no longer ends the program: each one is counted.
  virtual void takeOver() = 0;
  virtual void restore() = 0;
  // How many Ctrl-C arrived since the last call.
  virtual int takePending() = 0;
  // True once the system asked the program to end.
  virtual bool endRequested() = 0;
};

}  // namespace velquarin
