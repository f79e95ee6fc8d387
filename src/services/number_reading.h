// Reading a number from a typed line: a pure decision, so it can be tested
// with a table of lines.
#pragma once

#include <cstdint>
#include <string_view>

namespace velquarin {

enum class NumberKind { Integer, Single };
enum class Reading { Accepted, RedoFromStart, Overflow, TypeMismatch };
struct NumberReading {
  Reading reading = Reading::Accepted;
  int16_t integer = 0;  // for NumberKind::Integer
  float single = 0.0f;  // for NumberKind::Single
};
NumberReading readNumber(std::string_view line, NumberKind kind);

}  // namespace velquarin
