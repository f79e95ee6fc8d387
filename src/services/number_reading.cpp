// Reading a number from the typed line: a decimal number (blanks inside it
// skipped, at most 18 significant digits, an exponent with E or D) or an &H or
// &O number, then its type mark, and the value checked against the range of
// the kind asked for.
#include "services/number_reading.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <string>
#include <utility>

namespace velquarin {

namespace {

bool isBlank(unsigned char c) { return c == ' ' || c == '\t'; }
bool isDigit(unsigned char c) { return c >= '0' && c <= '9'; }
unsigned char upper(unsigned char c) { return (c >= 'a' && c <= 'z') ? c - 'a' + 'A' : c; }
// The line's character at `pos` as the code it stands for (1..255).
unsigned char byteAt(std::string_view line, size_t pos) { return static_cast<unsigned char>(line[pos]); }

// The number as read, before its type mark and conversion.
struct ReadValue {
  bool overflow = false;     // a decimal magnitude at or above the largest double
  bool whole = false;        // written without point or exponent (always for & numbers)
  bool hexOrOctal = false;
  int32_t hexValue = 0;      // & numbers: the 16-bit pattern or the 32-bit value
  std::string decimalText;   // decimal numbers: "[-]DIGITSe[-]N", at most 18 digits
  long double value = 0.0L;  // the value with a 64-bit mantissa
};

constexpr int kSignificantDigits = 18;
// Exponents beyond this are far outside every range the value is checked against.
constexpr long kExponentLimit = 1000000;

// "&H", "&O" or "&" and digits; `pos` is on the "&". No blanks inside.
ReadValue readHexOrOctal(std::string_view line, size_t& pos) {
  ReadValue read;
  read.hexOrOctal = true;
  read.whole = true;
  ++pos;
  unsigned base = 8;
  if (pos < line.size() && upper(byteAt(line, pos)) == 'H') {
    base = 16;
    ++pos;
  } else if (pos < line.size() && upper(byteAt(line, pos)) == 'O') {
    ++pos;
  }
  bool negative = false;
  if (pos < line.size() && (line[pos] == '+' || line[pos] == '-')) {
    negative = line[pos] == '-';
    ++pos;
  }
  uint64_t digits = 0;
  for (; pos < line.size(); ++pos) {
    unsigned char c = upper(byteAt(line, pos));
    unsigned d = 0;
    if (isDigit(c)) {
      d = c - '0';
    } else if (base == 16 && c >= 'A' && c <= 'F') {
      d = c - 'A' + 10;
    } else {
      break;
    }
    if (d >= base) break;
    digits = digits * base + d;
    // More than 32 bits cannot be a 16- or 32-bit value: refused, not wrapped.
    if (digits > 0xFFFFFFFFull) read.overflow = true;
    if (read.overflow) digits &= 0xFFFFFFFFull;
  }
  uint32_t bits = static_cast<uint32_t>(digits);
  if (negative) bits = 0u - bits;
  read.hexValue = bits <= 0xFFFF ? static_cast<int16_t>(static_cast<uint16_t>(bits))
                                 : static_cast<int32_t>(bits);
  read.value = read.hexValue;
  return read;
}

// A decimal number; blanks anywhere inside it are skipped. Stops on the first
// character that cannot continue it, with `pos` on it (blanks before it skipped).
ReadValue readDecimal(std::string_view line, size_t& pos) {
  ReadValue read;
  auto skipBlanks = [&] {
    while (pos < line.size() && isBlank(byteAt(line, pos))) ++pos;
  };
  auto at = [&](auto test) {
    skipBlanks();
    return pos < line.size() && test(byteAt(line, pos));
  };

  bool negative = false;
  if (at([](unsigned char c) { return c == '+' || c == '-'; })) {
    negative = line[pos] == '-';
    ++pos;
  }
  std::string kept;       // the significant digits used, at most 18
  long shift = 0;         // the power of ten the kept digits are scaled by
  bool anyDigit = false;
  bool point = false;
  bool exponent = false;
  for (;;) {
    if (at(isDigit)) {
      const unsigned char d = byteAt(line, pos++);
      anyDigit = true;
      bool significant = !kept.empty() || d != '0';
      if (!point) {
        if (!significant) continue;
        if (kept.size() < kSignificantDigits) {
          kept += static_cast<char>(d);
        } else if (shift < kExponentLimit) {
          ++shift;  // dropped, but still counts for the magnitude
        }
      } else {
        if (!significant) {
          if (shift > -kExponentLimit) --shift;
        } else if (kept.size() < kSignificantDigits) {
          kept += static_cast<char>(d);
          --shift;
        }
      }
    } else if (!point && at([](unsigned char c) { return c == '.'; })) {
      point = true;
      ++pos;
    } else {
      break;
    }
  }
  long exponentValue = 0;
  if (at([](unsigned char c) { return upper(c) == 'E' || upper(c) == 'D'; })) {
    exponent = true;
    ++pos;
    bool exponentNegative = false;
    if (at([](unsigned char c) { return c == '+' || c == '-'; })) {
      exponentNegative = line[pos] == '-';
      ++pos;
    }
    while (at(isDigit)) {
      exponentValue = std::min(exponentValue * 10 + (line[pos++] - '0'), kExponentLimit);
    }
    if (exponentNegative) exponentValue = -exponentValue;
  }
  skipBlanks();

  read.whole = !point && !exponent;
  if (!anyDigit || kept.empty()) {
    read.decimalText = std::string(1, '0');  // moved in, for the reason below
    read.value = 0.0L;
    return read;
  }
  long power = std::clamp(shift + exponentValue, -2 * kExponentLimit, 2 * kExponentLimit);
  // Built in a string of its own and moved in: GCC 12 at -O3 warns
  // (-Wrestrict) about an overlap that cannot happen in the replace that
  // assigning or prepending text to a std::string inlines.
  std::string text(negative ? 1 : 0, '-');
  text += kept;
  text += 'e';
  text += std::to_string(power);
  read.decimalText = std::move(text);
  // The digit text holds no point, so the conversion does not depend on the locale.
  read.value = std::strtold(read.decimalText.c_str(), nullptr);
  read.overflow = std::fabs(read.value) >= static_cast<long double>(DBL_MAX);
  return read;
}

bool fitsInteger(long double v) { return v >= -32768.0L && v <= 32767.0L; }
bool fitsLong(long double v) { return v >= -2147483648.0L && v <= 2147483647.0L; }

// Nearest whole number, a half going to the even neighbour.
long double roundHalfEven(long double v) {
  long double low = std::floor(v);
  long double fraction = v - low;
  if (fraction > 0.5L) return low + 1.0L;
  if (fraction < 0.5L) return low;
  return std::fmod(low, 2.0L) == 0.0L ? low : low + 1.0L;
}

}  // namespace

NumberReading readNumber(std::string_view line, NumberKind kind) {
  NumberReading result;
  size_t pos = 0;
  while (pos < line.size() && isBlank(byteAt(line, pos))) ++pos;
  ReadValue read = (pos < line.size() && line[pos] == '&') ? readHexOrOctal(line, pos)
                                                           : readDecimal(line, pos);
  if (read.overflow) {
    result.reading = Reading::Overflow;
    return result;
  }

  if (pos < line.size()) {
    char mark = line[pos];
    if (mark == '%' || mark == '&') {
      bool fits = mark == '%' ? fitsInteger(read.value) : fitsLong(read.value);
      if (!read.whole || !fits) {
        result.reading = Reading::TypeMismatch;
        return result;
      }
      ++pos;
    } else if (mark == '!' || mark == '#') {
      ++pos;
    }
  }

  if (kind == NumberKind::Integer) {
    long double v = read.whole ? read.value : roundHalfEven(read.value);
    if (!fitsInteger(v)) {
      result.reading = Reading::Overflow;
      return result;
    }
    result.integer = static_cast<int16_t>(v);
  } else if (read.hexOrOctal) {
    result.single = static_cast<float>(read.hexValue);
  } else {
    // Rounded once, from the digits, straight to the nearest single.
    float single = std::strtof(read.decimalText.c_str(), nullptr);
    if (std::isinf(single)) {
      result.reading = Reading::Overflow;
      return result;
    }
    // Zero has one sign here: "-0" and values too small for a single read as +0.
    result.single = single == 0.0f ? 0.0f : single;
  }

  while (pos < line.size() && isBlank(byteAt(line, pos))) ++pos;
  if (pos < line.size()) {
    result = NumberReading{};
    result.reading = Reading::RedoFromStart;
  }
  return result;
}

}  // namespace velquarin
