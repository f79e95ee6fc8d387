// The text of printed numbers. Both forms start from the 16-significant-digit
// decimal expansion of the value (printf's "%.15e" of the exact double, which
// glibc rounds correctly) and round that expansion by its first dropped digit.
#include "services/number_printing.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <string>

#include "geometry/real.h"
#include "services/text_screen.h"

namespace velquarin {

namespace {

// A count or place in a string, known not to be negative.
std::size_t places(int n) { return static_cast<std::size_t>(n); }

// The parts one after another. Appended to one string rather than written as
// "text" + std::string: GCC 12 at -O3 inlines the insert that operator makes
// and warns (-Wrestrict) about an overlap that cannot happen.
std::string joined(std::initializer_list<std::string_view> parts) {
  std::string text;
  for (const std::string_view part : parts) text += part;
  return text;
}

// A magnitude as 0.d1 d2 ... dn x 10^k, without trailing zeros; zero has no digits.
struct Decimal {
  std::string digits;
  int k = 0;
};

Decimal expand(double magnitude) {
  Decimal decimal;
  if (magnitude == 0) return decimal;
  char text[40] = {};
  std::snprintf(text, sizeof text, "%.15e", magnitude);  // d.ddddddddddddddde+XX
  decimal.digits.push_back(text[0]);
  decimal.digits.append(text + 2, 15);
  decimal.k = std::atoi(text + 18) + 1;
  return decimal;
}

void dropTrailingZeros(Decimal& decimal) {
  while (!decimal.digits.empty() && decimal.digits.back() == '0') decimal.digits.pop_back();
}

// Keeps the first `keep` digits, rounding up when the first dropped digit is 5 or
// more and carrying through nines; keep may be 0 or negative (a value below the
// last kept place), which leaves zero or a single 1 at that place.
Decimal roundTo(Decimal decimal, int keep) {
  const int count = static_cast<int>(decimal.digits.size());
  if (keep >= count) return decimal;
  const bool roundUp = keep >= 0 && decimal.digits[places(keep)] >= '5';
  if (keep < 0) keep = 0;
  decimal.digits.resize(places(keep));
  if (roundUp) {
    int position = keep - 1;
    while (position >= 0 && decimal.digits[places(position)] == '9') {
      decimal.digits[places(position)] = '0';
      --position;
    }
    if (position >= 0) {
      ++decimal.digits[places(position)];
    } else {
      // All kept digits were nines (or none was kept): a 1 one place further left.
      decimal.digits.insert(decimal.digits.begin(), '1');
      ++decimal.k;
    }
  }
  dropTrailingZeros(decimal);
  if (decimal.digits.empty()) decimal.k = 0;
  return decimal;
}

std::string twoDigitExponent(int exponent) {
  std::string text = exponent < 0 ? "-" : "+";
  const int magnitude = std::abs(exponent);
  if (magnitude < 10) text += '0';
  text += std::to_string(magnitude);
  return text;
}

// Digits of a rounded magnitude around the point: m digits before it and
// `decimals` after it (zeros added as needed).
std::string wholeDigits(const Decimal& decimal) {
  if (decimal.k <= 0) return "";
  std::string whole = decimal.digits.substr(0, places(decimal.k));
  whole.append(places(decimal.k) - whole.size(), '0');
  return whole;
}

std::string decimalDigits(const Decimal& decimal, int decimals) {
  std::string fraction;
  for (int place = 1; place <= decimals; ++place) {
    const int index = decimal.k + place - 1;
    const bool present = index >= 0 && index < static_cast<int>(decimal.digits.size());
    fraction += present ? decimal.digits[places(index)] : '0';
  }
  return fraction;
}

std::string digitsText(Decimal decimal) {
  decimal = roundTo(decimal, 7);
  if (decimal.digits.empty()) return "0";
  const int n = static_cast<int>(decimal.digits.size());
  const int k = decimal.k;
  if (k <= 7 && k - n >= -7) {
    if (k <= 0) return joined({".", std::string(places(-k), '0'), decimal.digits});
    if (k < n) return joined({decimal.digits.substr(0, places(k)), ".", decimal.digits.substr(places(k))});
    return decimal.digits + std::string(places(k - n), '0');
  }
  std::string text = decimal.digits.substr(0, 1);
  if (n > 1) text += joined({".", decimal.digits.substr(1)});
  return text + "E" + twoDigitExponent(k - 1);
}

}  // namespace

std::string numberText(int16_t value) {
  const int magnitude = std::abs(int{value});
  return joined({value < 0 ? "-" : " ", std::to_string(magnitude), " "});
}

std::string numberText(float value) {
  // A value that could not have been stored fails as storing it would.
  value = toSingle(value);
  const double magnitude = std::fabs(static_cast<double>(value));
  return joined({value < 0 ? "-" : " ", digitsText(expand(magnitude)), " "});
}

std::string pictureText(std::string_view picture, float value) {
  value = toSingle(value);
  const std::size_t point = picture.find('.');
  const int wholePlaces = static_cast<int>(point == std::string_view::npos ? picture.size() : point);
  const int decimals = point == std::string_view::npos ? 0 : static_cast<int>(picture.size() - point - 1);
  const bool negative = value < 0;
  const std::string sign = negative ? "-" : "";
  const Decimal exact = expand(std::fabs(static_cast<double>(value)));

  const Decimal rounded = roundTo(exact, exact.k + decimals);
  const std::string whole = wholeDigits(rounded);
  const std::string fraction = decimals > 0 ? joined({".", decimalDigits(rounded, decimals)}) : "";
  const int m = static_cast<int>(whole.size());
  const int r = m + (negative ? 1 : 0);

  if (r <= wholePlaces) {
    int fill = wholePlaces - r;
    std::string zero;
    if (m == 0 && fill > 0) {
      zero = "0";
      --fill;
    }
    return std::string(places(fill), ' ') + sign + zero + whole + fraction;
  }
  if (r - wholePlaces <= 4) return joined({"%", sign, whole, fraction});

  // Exponent form: wholePlaces - 1 digits before the point.
  const int leading = wholePlaces - 1;
  Decimal mantissa = roundTo(exact, leading + decimals);
  const int exponent = mantissa.digits.empty() ? 0 : mantissa.k - leading;
  mantissa.k = leading;
  std::string text = joined({"%", sign});
  if (leading == 0 && !negative) text += "0";
  text += wholeDigits(mantissa);
  if (decimals > 0) text += joined({".", decimalDigits(mantissa, decimals)});
  return text + "E" + twoDigitExponent(exponent);
}

void printInteger(RunState& run, int16_t value, PrintEnd end) { printString(run, numberText(value), end); }

void printSingle(RunState& run, float value, PrintEnd end) { printString(run, numberText(value), end); }

void printUsing(RunState& run, std::string_view picture, float value) {
  for (const char character : pictureText(picture, value)) writeChar(run, static_cast<uint8_t>(character));
}

}  // namespace velquarin
