// Fatal errors and user breaks: the one-line report, then the abnormal ending.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "services/types.h"

namespace velquarin {

[[noreturn]] void fatalError(FatalCode code, FailureLocation where);
[[noreturn]] void breakProgram();

// The message text of a code ("Unprintable error" for a code without one).
std::string_view fatalMessage(FatalCode code);
// "<message> in module FOCALIX8 at address XXXX:XXXX"
std::string reportLine(FatalCode code, FailureLocation where);

// The code of the last report written in this run, if any (for the frame and tests).
std::optional<FatalCode> lastFatalCode();

// Makes the arithmetic's failures fatal errors: "Overflow", "Division by zero".
void reportArithmeticFailures();

}  // namespace velquarin
