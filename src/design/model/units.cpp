#include "design/model/units.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <system_error>

namespace velquarin::design {

namespace {

struct UnitEntry {
  Unit unit;
  std::string_view name;
  double mm;
};

constexpr std::array<UnitEntry, 5> kUnits{{
    {Unit::Millimetre, "mm", 1.0},
    {Unit::Centimetre, "cm", 10.0},
    {Unit::Metre, "m", 1000.0},
    {Unit::Inch, "in", 25.4},
    {Unit::Foot, "ft", 304.8},
}};

constexpr std::string_view kUnitList = "mm, cm, m, in or ft";

const UnitEntry& entryFor(Unit unit) {
  for (const UnitEntry& entry : kUnits) {
    if (entry.unit == unit) return entry;
  }
  return kUnits[0];
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

std::size_t countDigits(std::string_view text, std::size_t from) {
  std::size_t at = from;
  while (at < text.size() && isDigit(text[at])) ++at;
  return at - from;
}

// The decimal number at the front of `text` (digits, a point, an exponent):
// how many characters it takes, or 0 when there is none.
std::size_t decimalLength(std::string_view text) {
  std::size_t at = countDigits(text, 0);
  std::size_t digits = at;
  if (at < text.size() && text[at] == '.') {
    const std::size_t fraction = countDigits(text, at + 1);
    digits += fraction;
    at += 1 + fraction;
  }
  if (digits == 0) return 0;
  if (at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
    std::size_t exponent = at + 1;
    if (exponent < text.size() && (text[exponent] == '+' || text[exponent] == '-')) ++exponent;
    const std::size_t exponent_digits = countDigits(text, exponent);
    if (exponent_digits > 0) at = exponent + exponent_digits;
  }
  return at;
}

// Reads all of `text` as a double (from_chars: no locale, exact rounding).
bool readDouble(std::string_view text, double& value) {
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return error == std::errc{} && end == text.data() + text.size();
}

Failure notALength() {
  return Failure{"not a length (a number, optionally with " + std::string(kUnitList) + ")"};
}

// The magnitude at the front of `text`: a decimal, `N/D` or `W-N/D`. Advances
// `at` past it.
Result<double> readMagnitude(std::string_view text, std::size_t& at) {
  const std::string_view rest = text.substr(at);
  const std::size_t whole_digits = countDigits(rest, 0);
  // A fraction: digits '/' digits, or digits '-' digits '/' digits.
  if (whole_digits > 0 && whole_digits < rest.size() && (rest[whole_digits] == '/' || rest[whole_digits] == '-')) {
    double whole = 0.0;
    std::size_t numerator_at = 0;
    if (rest[whole_digits] == '-') {
      if (!readDouble(rest.substr(0, whole_digits), whole)) return notALength();
      numerator_at = whole_digits + 1;
    }
    const std::size_t numerator_digits = countDigits(rest, numerator_at);
    const std::size_t slash = numerator_at + numerator_digits;
    if (numerator_digits == 0 || slash >= rest.size() || rest[slash] != '/') return notALength();
    const std::size_t denominator_digits = countDigits(rest, slash + 1);
    if (denominator_digits == 0) return notALength();
    double numerator = 0.0;
    double denominator = 0.0;
    if (!readDouble(rest.substr(numerator_at, numerator_digits), numerator) ||
        !readDouble(rest.substr(slash + 1, denominator_digits), denominator)) {
      return notALength();
    }
    if (denominator == 0.0) return Failure{"a fraction with 0 below the line"};
    at += slash + 1 + denominator_digits;
    return whole + numerator / denominator;
  }
  const std::size_t length = decimalLength(rest);
  double value = 0.0;
  if (length == 0) return notALength();
  if (!readDouble(rest.substr(0, length), value)) return Failure{"out of range for a length"};
  at += length;
  return value;
}

}  // namespace

std::string_view unitName(Unit unit) { return entryFor(unit).name; }

double mmPerUnit(Unit unit) { return entryFor(unit).mm; }

Result<Unit> parseUnit(std::string_view text) {
  for (const UnitEntry& entry : kUnits) {
    if (entry.name == text) return entry.unit;
  }
  return Failure{"unknown unit (use " + std::string(kUnitList) + ")"};
}

bool isImperial(Unit unit) { return unit == Unit::Inch || unit == Unit::Foot; }

double toUnit(double length_mm, Unit unit) { return length_mm / mmPerUnit(unit); }

double toSquareUnit(double area_mm2, Unit unit) {
  const double mm = mmPerUnit(unit);
  return area_mm2 / (mm * mm);
}

Result<double> parseLengthMm(std::string_view text, Unit bare_unit) {
  std::size_t at = 0;
  double sign = 1.0;
  if (at < text.size() && (text[at] == '-' || text[at] == '+')) {
    if (text[at] == '-') sign = -1.0;
    ++at;
  }
  Result<double> magnitude = readMagnitude(text, at);
  if (!magnitude) return magnitude.failure();
  Unit unit = bare_unit;
  if (at < text.size()) {
    Result<Unit> suffix = parseUnit(text.substr(at));
    if (!suffix) {
      // Letters after a number: a unit we do not know; anything else: not a length.
      const char c = text[at];
      if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) return suffix.failure();
      return notALength();
    }
    unit = *suffix;
  }
  const double length_mm = sign * *magnitude * mmPerUnit(unit);
  if (!std::isfinite(length_mm)) return Failure{"too large to be a length"};
  return length_mm;
}

Result<double> parseNumber(std::string_view text) {
  std::size_t at = 0;
  if (at < text.size() && (text[at] == '-' || text[at] == '+')) ++at;
  const std::size_t length = decimalLength(text.substr(at));
  double value = 0.0;
  if (length == 0 || at + length != text.size()) return Failure{"not a number"};
  if (!readDouble(text.substr(at, length), value)) return Failure{"out of range"};
  if (!std::isfinite(value)) return Failure{"too large"};
  return text[0] == '-' ? -value : value;
}

Result<long long> parseCount(std::string_view text) {
  long long value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || end != text.data() + text.size()) return Failure{"not a whole number"};
  if (error == std::errc::result_out_of_range) return Failure{"too large"};
  if (error != std::errc{}) return Failure{"not a whole number"};
  return value;
}

}  // namespace velquarin::design
