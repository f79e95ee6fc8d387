// Types shared by the screens and the services.
#pragma once

#include <cstdint>

namespace velquarin {

// What the user asked for: rim-to-rim width and focal length, in the user's unit.
struct ConcentratorSpec {
  float width = 0.0f;
  float focalLength = 0.0f;
};

// Whether a printed item leaves the cursor behind it or ends the line.
enum class PrintEnd { KeepLine, NewLine };

// The number of a fatal error; only its message text is ever shown.
enum class FatalCode : int16_t {
  IllegalFunctionCall = 5,
  Overflow = 6,
  OutOfMemory = 7,
  DivisionByZero = 11,
  DeviceTimeout = 24,
  DeviceFault = 25,
  OutOfPaper = 27,
  DeviceIoError = 57,
  InputPastEndOfFile = 62,
  DeviceUnavailable = 68,
  PermissionDenied = 70,
};

// Where a failing operation was called from, shown as "XXXX:XXXX" in the report.
// `unit` names the service (see the constants below), `operation` the operation
// within it; both are fixed numbers so a report always reads the same.
struct FailureLocation {
  uint16_t unit = 0;
  uint16_t operation = 0;
};

namespace failure_unit {
inline constexpr uint16_t kFrame = 0x0101;
inline constexpr uint16_t kArithmetic = 0x0201;
inline constexpr uint16_t kTextScreen = 0x0301;
inline constexpr uint16_t kPrinter = 0x0302;
inline constexpr uint16_t kLineInput = 0x0303;
inline constexpr uint16_t kGraphics = 0x0304;
}  // namespace failure_unit

}  // namespace velquarin
