// Placeholder until the fatal path is written.
#include "services/fatal_error.h"

#include <cstdlib>

void fatalError(FatalCode, FailureLocation) { std::abort(); }
void breakProgram() { std::abort(); }
std::string_view fatalMessage(FatalCode) { std::abort(); }
std::string reportLine(FatalCode, FailureLocation) { std::abort(); }
std::optional<FatalCode> lastFatalCode() { return std::nullopt; }
