// The fatal path: a one-line report on standard output, then the abnormal
// ending. Nothing of the failing operation runs after it.
#include "services/fatal_error.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "geometry/arithmetic_failure.h"
#include "services/ending.h"
#include "services/keyboard.h"
#include "services/run.h"
#include "services/standard_output.h"

namespace velquarin {

namespace {
constexpr std::string_view kModuleName = "FOCALIX8";

// The run the arithmetic's failures end. Global by nature: the arithmetic
// fails deep inside the geometry, which is handed no run.
RunState* arithmeticRun = nullptr;

void reportArithmetic(ArithmeticFailure failure, uint16_t operation) {
  const FatalCode code = failure == ArithmeticFailure::DivisionByZero ? FatalCode::DivisionByZero : FatalCode::Overflow;
  if (arithmeticRun == nullptr) std::abort();
  fatalError(*arithmeticRun, code, FailureLocation{failure_unit::kArithmetic, operation});
}
}  // namespace

std::string_view fatalMessage(FatalCode code) {
  switch (code) {
    case FatalCode::IllegalFunctionCall: return "Illegal function call";
    case FatalCode::Overflow: return "Overflow";
    case FatalCode::OutOfMemory: return "Out of memory";
    case FatalCode::DivisionByZero: return "Division by zero";
    case FatalCode::DeviceTimeout: return "Device timeout";
    case FatalCode::DeviceFault: return "Device fault";
    case FatalCode::OutOfPaper: return "Out of paper";
    case FatalCode::DeviceIoError: return "Device I/O error";
    case FatalCode::InputPastEndOfFile: return "Input past end of file";
    case FatalCode::DeviceUnavailable: return "Device unavailable";
    case FatalCode::PermissionDenied: return "Permission denied";
  }
  return "Unprintable error";
}

std::string reportLine(FatalCode code, FailureLocation where) {
  char address[16];
  std::snprintf(address, sizeof address, "%04X:%04X", where.unit, where.operation);
  std::string line(fatalMessage(code));
  line += " in module ";
  line += kModuleName;
  line += " at address ";
  line += address;
  return line;
}

std::optional<FatalCode> lastFatalCode(const RunState& run) { return run.lastFatal; }

void reportArithmeticFailures(RunState& run) {
  arithmeticRun = &run;
  setArithmeticFailureHandler(reportArithmetic);
}

void stopReportingArithmeticFailures(const RunState& run) {
  if (arithmeticRun == &run) arithmeticRun = nullptr;
}

const RunState* arithmeticFailureRun() { return arithmeticRun; }

void fatalError(RunState& run, FatalCode code, FailureLocation where) {
  // A failure while the program is already ending adds nothing to the report.
  if (programEnding(run)) requestEnding(run, Ending::Abnormal);
  run.lastFatal = code;
  const std::string line = reportLine(code, where);
  writeEndingText(run, "\r\n" + line + "\r\n");
  // Shown in a window while standard output goes elsewhere: standard error
  // keeps it too, for whoever reads the session's log.
  const ConsoleFlags& flags = run.console;
  if (flags.shownInWindow && !flags.outputIsConsole) (void)writeWhole(STDERR_FILENO, "velquarin: " + line + "\n");
  requestEnding(run, Ending::Abnormal);
}

void breakProgram(RunState& run) {
  if (programEnding(run)) requestEnding(run, Ending::Abnormal);
  discardKeys(run);
  writeEndingText(run, "*Break*");
  requestEnding(run, Ending::Abnormal);
}

}  // namespace velquarin
