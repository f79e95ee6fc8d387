/*
 * Reads lengths, sizes, plain numbers and counts from option text, and converts between
 * millimetres and the five units. `readLength` is the centre: it takes a sign, lets
 * `readMagnitude` consume the number, and gives what is left to `parseUnit`; `parseSizeMm` runs it
 * once for each side. Small scanners measure how many characters belong to a number before
 * `readDouble` converts exactly those. Failures come back as short phrases without the option's
 * name, which the caller may put in front.
 */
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
  std::string_view plural;
  double mm;
};

// `entryFor` falls back on the first row, so millimetres should stay there.
constexpr std::array<UnitEntry, 5> kUnits{{
    {Unit::Millimetre, "mm", "millimetres", 1.0},
    {Unit::Centimetre, "cm", "centimetres", 10.0},
    {Unit::Metre, "m", "metres", 1000.0},
    {Unit::Inch, "in", "inches", 25.4},
    {Unit::Foot, "ft", "feet", 304.8},
}};

// The other ways builders write the inch and the foot.
struct UnitAlias {
  std::string_view name;
  Unit unit;
};
// Accepted when reading; `unitName` and `unitPluralName` print the names in `kUnits` instead.
constexpr std::array<UnitAlias, 6> kAliases{{
    {"inch", Unit::Inch},
    {"inches", Unit::Inch},
    {"\"", Unit::Inch},
    {"foot", Unit::Foot},
    {"feet", Unit::Foot},
    {"'", Unit::Foot},
}};

constexpr std::string_view kUnitList = "mm, cm, m, in or ft";

const UnitEntry& entryFor(Unit unit) {
  for (const UnitEntry& entry : kUnits) {
    if (entry.unit == unit) return entry;
  }
  return kUnits[0];
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// `from` may lie at or past the end, which counts as no digits; callers rely on this when they
// look one character beyond a point or slash.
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
  // At least one digit is needed on either side of the point: ".5" and "5." are numbers, "." is
  // not.
  if (digits == 0) return 0;
  if (at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
    std::size_t exponent = at + 1;
    if (exponent < text.size() && (text[exponent] == '+' || text[exponent] == '-')) ++exponent;
    const std::size_t exponent_digits = countDigits(text, exponent);
    // The exponent is taken only if digits follow the "e"; otherwise the "e" stays in the text
    // after the number. "1.5e3mm" gives 5 characters, "2em" gives 1.
    if (exponent_digits > 0) at = exponent + exponent_digits;
  }
  return at;
}

// Reads all of `text` as a double (from_chars: no locale, exact rounding).
bool readDouble(std::string_view text, double& value) {
  // `from_chars` accepts no leading plus, so callers strip the sign first. Stopping short of the
  // end counts as failure.
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return error == std::errc{} && end == text.data() + text.size();
}

Failure notALength() {
  return Failure{"not a length (a number, optionally with " + std::string(kUnitList) + ")"};
}

// A comma between digits at `at`: a decimal comma, as many countries write it.
bool decimalCommaAt(std::string_view text, std::size_t at) {
  // Both neighbours must be digits, so a comma used as other punctuation does not match.
  return at > 0 && at + 1 < text.size() && text[at] == ',' && isDigit(text[at - 1]) && isDigit(text[at + 1]);
}

Failure decimalComma(std::string_view text) {
  std::string pointed(text);
  for (char& c : pointed) {
    if (c == ',') c = '.';
  }
  // `parsePaper` recognises this failure by its opening words, "a decimal comma", so the two must
  // change together.
  return Failure{"a decimal comma: write a point (" + pointed + ")"};
}

// The magnitude at the front of `text`: a decimal, `N/D` or `W-N/D`. Advances
// `at` past it.
Result<double> readMagnitude(std::string_view text, std::size_t& at) {
  // For "8-1/2in" the whole part is 8, the numerator starts at index 2 and the slash is at 3; `at`
  // moves on by 5, leaving "in", and the result is 8.5. `at` moves only on success.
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
    // Without this the division would give an infinity or a NaN.
    if (denominator == 0.0) return Failure{"a fraction with 0 below the line"};
    at += slash + 1 + denominator_digits;
    return whole + numerator / denominator;
  }
  const std::size_t length = decimalLength(rest);
  double value = 0.0;
  if (length == 0) return notALength();
  // The characters form a number, but one a double cannot hold, such as 1e999.
  if (!readDouble(rest.substr(0, length), value)) return Failure{"out of range for a length"};
  at += length;
  return value;
}

}  // namespace

std::string_view unitName(Unit unit) { return entryFor(unit).name; }

std::string_view unitPluralName(Unit unit) { return entryFor(unit).plural; }

double mmPerUnit(Unit unit) { return entryFor(unit).mm; }

// The match is exact, case included: "MM" is unknown unless the caller lowers it first.
Result<Unit> parseUnit(std::string_view text) {
  for (const UnitEntry& entry : kUnits) {
    if (entry.name == text) return entry.unit;
  }
  for (const UnitAlias& alias : kAliases) {
    if (alias.name == text) return alias.unit;
  }
  return Failure{"unknown unit (use " + std::string(kUnitList) + ")"};
}

bool isImperial(Unit unit) { return unit == Unit::Inch || unit == Unit::Foot; }

double toUnit(double length_mm, Unit unit) { return length_mm / mmPerUnit(unit); }

// The factor is squared for an area: 1,000,000 mm² is 1 m².
double toSquareUnit(double area_mm2, Unit unit) {
  const double mm = mmPerUnit(unit);
  return area_mm2 / (mm * mm);
}

// The sign is applied to the whole magnitude at the end, so "-8-1/2in" is −(8 + 1/2) × 25.4 =
// −215.9 mm. Negative and zero lengths are returned as they are; callers that need a positive one
// must test for it.
Result<LengthRead> readLength(std::string_view text, Unit bare_unit) {
  std::size_t at = 0;
  double sign = 1.0;
  if (at < text.size() && (text[at] == '-' || text[at] == '+')) {
    if (text[at] == '-') sign = -1.0;
    ++at;
  }
  Result<double> magnitude = readMagnitude(text, at);
  if (!magnitude) {
    // Catches text such as ",5", where no number can be read at all. "1,5" does yield a 1, and is
    // caught by the test after this block.
    if (text.find(',') != std::string_view::npos) return decimalComma(text);
    return magnitude.failure();
  }
  if (decimalCommaAt(text, at)) return decimalComma(text);
  Unit unit = bare_unit;
  UnitSource source = UnitSource::Assumed;
  // Spaces may part the number from its unit, but never end the text.
  std::size_t unit_at = at;
  while (unit_at < text.size() && text[unit_at] == ' ') ++unit_at;
  if (unit_at < text.size()) {
    Result<Unit> suffix = parseUnit(text.substr(unit_at));
    if (!suffix) {
      // Letters after a number: a unit we do not know; anything else: not a length.
      const char c = text[unit_at];
      if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) return suffix.failure();
      return notALength();
    }
    unit = *suffix;
    source = UnitSource::Written;
  } else if (unit_at != at) {
    // Spaces with nothing after them: "5 mm" is a length, "5 " is not.
    return notALength();
  }
  const double length_mm = sign * *magnitude * mmPerUnit(unit);
  // The number may fit a double and still overflow once multiplied by its unit, as 1e308 ft does.
  if (!std::isfinite(length_mm)) return Failure{"too large to be a length"};
  return LengthRead{length_mm, source};
}

Result<double> parseLengthMm(std::string_view text, Unit bare_unit) {
  Result<LengthRead> length = readLength(text, bare_unit);
  if (!length) return length.failure();
  return length->mm;
}

Result<SizeMm> parseSizeMm(std::string_view text, Unit bare_unit) {
  // Looked for first, because a failure in either side below is replaced by the general message
  // and this more useful one would be lost.
  for (std::size_t at = 0; at < text.size(); ++at) {
    if (decimalCommaAt(text, at)) return decimalComma(text);
  }
  const Failure bad{"not a size (WxH, two lengths with a unit, e.g. 2440x1220mm)"};
  // No unit's name contains an "x", so the first one parts the two lengths.
  const std::size_t cross = text.find_first_of("xX");
  if (cross == std::string_view::npos) return bad;
  auto trimmed = [](std::string_view part) {
    while (!part.empty() && part.front() == ' ') part.remove_prefix(1);
    while (!part.empty() && part.back() == ' ') part.remove_suffix(1);
    return part;
  };
  const std::string_view across = trimmed(text.substr(0, cross));
  const std::string_view down = trimmed(text.substr(cross + 1));
  // The second length is read first because its unit may be needed for the first. With bare
  // numbers in millimetres, "8-1/2x11in" gives 279.4 down, then reads "8-1/2" in inches as 215.9
  // across. In "1mx50cm" the first side's own unit wins.
  Result<LengthRead> down_length = readLength(down, bare_unit);
  if (!down_length) return bad;
  Unit across_unit = bare_unit;
  if (down_length->source == UnitSource::Written) {
    // The unit after the second number, e.g. "mm" in 2440x1220mm, serves both.
    std::size_t unit_at = down.size();
    while (unit_at > 0 && !isDigit(down[unit_at - 1]) && down[unit_at - 1] != '.') --unit_at;
    if (Result<Unit> unit = parseUnit(trimmed(down.substr(unit_at)))) across_unit = *unit;
  }
  Result<LengthRead> across_length = readLength(across, across_unit);
  if (!across_length) return bad;
  return SizeMm{across_length->mm, down_length->mm};
}

// Gives a warning line when the aperture is outside the likely range, both limits counting as
// likely, and nothing otherwise. For `--width 1.2` read as mm, metres are tried first: the ratio
// is 1000 and the aperture would be 1200 mm. If that is in range, the line ends by suggesting
// "1.2m".
std::optional<std::string> assumedUnitWarning(std::string_view option, std::string_view text, Unit assumed,
                                              double aperture_mm) {
  const bool small = aperture_mm < kLeastLikelyApertureMm;
  if (!small && !(aperture_mm > kMostLikelyApertureMm)) return std::nullopt;
  // A builder's other units, nearest first in the same system.
  using enum Unit;
  // The order matters: the first unit that brings the aperture into range is the one suggested.
  const std::array<Unit, 4> larger_metric{Metre, Centimetre, Foot, Inch};
  const std::array<Unit, 4> larger_imperial{Foot, Inch, Metre, Centimetre};
  const std::array<Unit, 4> smaller_metric{Millimetre, Centimetre, Inch, Foot};
  const std::array<Unit, 4> smaller_imperial{Inch, Millimetre, Centimetre, Foot};
  const std::array<Unit, 4>& candidates = small ? (isImperial(assumed) ? larger_imperial : larger_metric)
                                                : (isImperial(assumed) ? smaller_imperial : smaller_metric);
  std::string line = std::string(option) + " " + std::string(text) + " read as " + std::string(unitName(assumed));
  for (const Unit unit : candidates) {
    const double ratio = mmPerUnit(unit) / mmPerUnit(assumed);
    // Too small an aperture calls for a larger unit and too large a one for a smaller, so units in
    // the wrong direction are passed over.
    if (small != (ratio > 1.0)) continue;
    // Scaling the aperture alone is enough if all the lengths given were bare numbers, since they
    // then change unit together.
    const double scaled_mm = aperture_mm * ratio;
    if (scaled_mm >= kLeastLikelyApertureMm && scaled_mm <= kMostLikelyApertureMm) {
      return line + "; write " + std::string(text) + std::string(unitName(unit)) + " for " +
             std::string(unitPluralName(unit));
    }
  }
  // No unit brings it into range, so the line states the reading without a suggestion.
  return line;
}

Result<double> parseNumber(std::string_view text) {
  std::size_t at = 0;
  if (at < text.size() && (text[at] == '-' || text[at] == '+')) ++at;
  const std::size_t length = decimalLength(text.substr(at));
  double value = 0.0;
  // Tested before the check for leftover text, which would call "1,5" merely not a number.
  if (length > 0 && decimalCommaAt(text, at + length)) return decimalComma(text);
  if (length == 0 || at + length != text.size()) return Failure{"not a number"};
  if (!readDouble(text.substr(at, length), value)) return Failure{"out of range"};
  if (!std::isfinite(value)) return Failure{"too large"};
  // `text[0]` exists here, since a number of at least one character was found.
  return text[0] == '-' ? -value : value;
}

Result<long long> parseCount(std::string_view text) {
  long long value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // On overflow `from_chars` still moves past all the digits, so this test leaves a long run of
  // them to be reported as too large, while "12abc" stops early and is not a whole number. A
  // leading minus is accepted, so callers must check the range.
  if (text.empty() || end != text.data() + text.size()) return Failure{"not a whole number"};
  if (error == std::errc::result_out_of_range) return Failure{"too large"};
  if (error != std::errc{}) return Failure{"not a whole number"};
  return value;
}

}  // namespace velquarin::design
