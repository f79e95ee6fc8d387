// Fuzz target: reading a number from an entry line. Any line of up to 255
// character codes 1..255 must give one of the four answers, and the integer
// and single readings of the same line must agree with each other.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <cstdio>
#include <string>

#include "services/line_input.h"

using namespace velquarin;

namespace {

[[noreturn]] void fail(const char* what, const std::string& line) {
  std::fprintf(stderr, "read_number: %s for the line \"", what);
  for (const char typed : line) {
    const auto c = static_cast<unsigned char>(typed);
    std::fprintf(stderr, c >= 32 && c < 127 ? "%c" : "\\x%02X", c);
  }
  std::fprintf(stderr, "\"\n");
  std::abort();
}

bool known(Reading reading) {
  switch (reading) {
    case Reading::Accepted:
    case Reading::RedoFromStart:
    case Reading::Overflow:
    case Reading::TypeMismatch:
      return true;
  }
  return false;
}

bool same(const NumberReading& a, const NumberReading& b, NumberKind kind) {
  if (a.reading != b.reading) return false;
  if (a.reading != Reading::Accepted) return true;
  if (kind == NumberKind::Integer) return a.integer == b.integer;
  return std::memcmp(&a.single, &b.single, sizeof a.single) == 0;
}

// A line of one to four plain digits between blanks, e.g. "  42 ": its value.
int plainDigits(const std::string& line) {
  std::size_t i = line.find_first_not_of(" \t");
  if (i == std::string::npos) return -1;
  std::size_t end = line.find_first_not_of("0123456789", i);
  if (end == i || end - i > 4) return -1;
  if (end != std::string::npos && line.find_first_not_of(" \t", end) != std::string::npos) return -1;
  return std::atoi(line.substr(i, end - i).c_str());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  // What the entry line can hold: codes 1..255, at most 255 of them.
  std::string line;
  for (std::size_t i = 0; i < size && line.size() < static_cast<std::size_t>(kMaxLineLength); ++i) {
    if (data[i] != 0) line.push_back(static_cast<char>(data[i]));
  }

  const NumberReading whole = readNumber(line, NumberKind::Integer);
  const NumberReading real = readNumber(line, NumberKind::Single);
  if (!known(whole.reading) || !known(real.reading)) fail("an answer outside the four", line);

  if (real.reading == Reading::Accepted) {
    if (!std::isfinite(real.single)) fail("a single that is not finite", line);
    if (real.single == 0.0f && std::signbit(real.single)) fail("a negative zero", line);
  }
  // The type mark is judged before the value is converted, so both kinds see it alike.
  if ((whole.reading == Reading::TypeMismatch) != (real.reading == Reading::TypeMismatch)) {
    fail("Type mismatch for one kind only", line);
  }
  if (whole.reading == Reading::Accepted) {
    if (real.reading != Reading::Accepted) fail("an integer accepted where the single is not", line);
    if (std::fabs(static_cast<double>(real.single) - whole.integer) > 0.5 + 1.0 / 512) {
      fail("an integer more than a half away from the single", line);
    }
  }
  if (real.reading == Reading::Overflow && whole.reading != Reading::Overflow) {
    fail("a single overflow that is no integer overflow", line);
  }

  // Blanks before the number and after everything change nothing.
  for (NumberKind kind : {NumberKind::Integer, NumberKind::Single}) {
    const NumberReading& plain = kind == NumberKind::Integer ? whole : real;
    if (!same(plain, readNumber(" \t" + line, kind), kind)) fail("leading blanks changed the reading", line);
    if (!same(plain, readNumber(line + "\t ", kind), kind)) fail("trailing blanks changed the reading", line);
  }

  if (int value = plainDigits(line); value >= 0) {
    if (whole.reading != Reading::Accepted || whole.integer != value) fail("plain digits misread", line);
    if (real.reading != Reading::Accepted || real.single != static_cast<float>(value)) {
      fail("plain digits misread as a single", line);
    }
  }
  return 0;
}
