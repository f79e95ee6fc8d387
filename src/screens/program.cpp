// Placeholder until the program entry is written.
#include "screens/program.h"

#include <cstdlib>

std::variant<ProgramOptions, UsageError> parseOptions(const std::vector<std::string>&) { std::abort(); }
std::string usageText() { std::abort(); }
int runProgram(const ProgramOptions&) { std::abort(); }
void resetRun() {}
