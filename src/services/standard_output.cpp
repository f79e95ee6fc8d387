// Placeholder until standard output is written.
#include "services/standard_output.h"

#include <cstdlib>

ConsoleFlags& consoleFlags() { static ConsoleFlags flags; return flags; }
void writeStandardOutput(std::string_view) { std::abort(); }
