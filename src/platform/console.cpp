// Placeholder until this unit is written: every operation stops the program.
#include "platform/console.h"

#include <cstdlib>

bool standardInputIsConsole() { std::abort(); }
bool standardOutputIsConsole() { std::abort(); }
void takeOverBreakChecking() { std::abort(); }
void restoreBreakChecking() { std::abort(); }
int takePendingBreaks() { std::abort(); }
