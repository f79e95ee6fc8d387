// Fatal errors and user breaks: the one-line report, then the abnormal ending.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "services/types.h"

namespace velquarin {

struct RunState;

[[noreturn]] void fatalError(RunState& run, FatalCode code, FailureLocation where);
[[noreturn]] void breakProgram(RunState& run);

// The message text of a code ("Unprintable error" for a code without one).
std::string_view fatalMessage(FatalCode code);
// "<message> in module FOCALIX8 at address XXXX:XXXX"
std::string reportLine(FatalCode code, FailureLocation where);

// The code of the last report written in this run, if any (for the frame and tests).
std::optional<FatalCode> lastFatalCode(const RunState& run);

// Makes the arithmetic's failures fatal errors of `run`: "Overflow", "Division by zero".
void reportArithmeticFailures(RunState& run);
// Takes them back from `run` if it is the run they end (a later failure then
// finds no run); a run that has been given them since keeps them.
void stopReportingArithmeticFailures(const RunState& run);
// The run the arithmetic's failures end, or none (for tests).
const RunState* arithmeticFailureRun();

}  // namespace velquarin
