// What the services need of the system's console: the Ctrl-C presses that
// arrive as signals. The platform implements it; the run holds the one in use.
#pragma once

class BreakSignals {
 public:
  virtual ~BreakSignals() = default;
  // From here on a Ctrl-C no longer ends the program: each one is counted.
  virtual void takeOver() = 0;
  virtual void restore() = 0;
  // How many arrived since the last call.
  virtual int takePending() = 0;
};
