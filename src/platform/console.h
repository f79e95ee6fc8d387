// Console detection and the system's break checking.
#pragma once

#include "services/console.h"

// Standard input or output counts as redirected when it is a regular file, a
// pipe or a socket.
bool standardInputIsConsole();
bool standardOutputIsConsole();

// SIGINT no longer ends the program; each one is remembered as a Ctrl-C key.
void takeOverBreakChecking();
void restoreBreakChecking();
// How many SIGINTs arrived since the last call.
int takePendingBreaks();

// The three above, for the run.
BreakSignals& systemBreakSignals();
