#include "design/outputs/point_table.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
#include <vector>

#include "design/drawing/outlines.h"

namespace velquarin::design {

namespace {

// Decimals that resolve a ten-thousandth of a millimetre in each unit.
int tableDecimals(Unit unit) {
  switch (unit) {
    case Unit::Millimetre: return 4;
    case Unit::Centimetre: return 5;
    case Unit::Metre: return 7;
    case Unit::Inch: return 6;
    case Unit::Foot: return 7;
  }
  return 4;
}

constexpr double kPowersOfTen[] = {1.0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8};

// The longest number a row may hold: to_chars of a double in fixed notation
// with up to 7 decimals, and a sign.
constexpr std::size_t kMostNumberChars = 320;

// Every number below 10^4 as four digits, leading zeros kept, and three
// characters of room after the last, for a copy of four that starts late.
constexpr int kTableDigits = 4;
constexpr unsigned kTableSize = 10000;
constexpr auto kFourDigits = [] {
  std::array<char, kTableSize * kTableDigits + 3> digits{};
  for (unsigned n = 0; n < kTableSize; ++n) {
    unsigned rest = n;
    for (int i = kTableDigits - 1; i >= 0; --i, rest /= 10) {
      digits[n * kTableDigits + static_cast<unsigned>(i)] = static_cast<char>('0' + rest % 10);
    }
  }
  return digits;
}();

// The four digits of `n` (below 10^4), leading zeros kept, the first in the lowest byte.
static_assert(std::endian::native == std::endian::little);
inline uint32_t fourDigits(unsigned n) {
  uint32_t four = 0;
  std::memcpy(&four, &kFourDigits[n * kTableDigits], kTableDigits);
  return four;
}

// How many of the four digits are 0 at the end (four for 0 itself): the last
// digit is the highest byte, so the '0's are counted down from there.
inline unsigned zerosAtEnd(uint32_t four) { return static_cast<unsigned>(std::countl_zero(four ^ 0x30303030u)) / 8; }

inline void writeFourDigits(char* out, unsigned n) {
  const uint32_t four = fourDigits(n);
  std::memcpy(out, &four, kTableDigits);
}

// The last `count` (1 to 4) of the four digits of `n` at `out`.
inline void writeLastDigits(char* out, unsigned n, unsigned count) {
  std::memcpy(out, &kFourDigits[n * kTableDigits + kTableDigits - count], kTableDigits);
}

// The digits of a number below 10^4, at `out`; returns their end. Writes up
// to three characters more than it keeps.
inline char* writeSmallWhole(char* out, unsigned n) {
  const unsigned count = 1u + (n >= 10 ? 1u : 0u) + (n >= 100 ? 1u : 0u) + (n >= 1000 ? 1u : 0u);
  writeLastDigits(out, n, count);
  return out + count;
}

// The digits of a whole number, at `out`; returns their end. Writes up to
// three characters more than it keeps.
inline char* writeWhole(char* out, unsigned long long number) {
  if (number < kTableSize) [[likely]] return writeSmallWhole(out, static_cast<unsigned>(number));
  // Four digits at a time from the right, then the first few.
  char digits[20];
  char* first = digits + sizeof digits;
  for (; number >= kTableSize; number /= kTableSize) {
    first -= kTableDigits;
    writeFourDigits(first, static_cast<unsigned>(number % kTableSize));
  }
  out = writeSmallWhole(out, static_cast<unsigned>(number));
  const auto count = static_cast<std::size_t>(digits + sizeof digits - first);
  std::memcpy(out, first, count);
  return out + count;
}

// The places of a fraction of `fraction` / 10^kDecimals (not 0) after a
// point at `out`, trailing zeros dropped; returns the end. Writes up to
// kDecimals + 1 characters.
template <int kDecimals>
char* writeFraction(char* out, unsigned long long fraction) {
  static_assert(kDecimals > kTableDigits && kDecimals <= 2 * kTableDigits);
  constexpr int kHighDigits = kDecimals - kTableDigits;
  const auto high = static_cast<unsigned>(fraction / kTableSize);
  const auto low = static_cast<unsigned>(fraction % kTableSize);
  *out++ = '.';
  const uint32_t highFour = fourDigits(high);
  const uint32_t lowFour = fourDigits(low);
  const uint32_t highLast = highFour >> (8 * (kTableDigits - kHighDigits));  // its last kHighDigits digits
  std::memcpy(out, &highLast, kTableDigits);
  std::memcpy(out + kHighDigits, &lowFour, kTableDigits);
  // With the low part all zeros the high part's own zeros go too (it is not 0 then).
  return out + kDecimals - (low == 0 ? kTableDigits + zerosAtEnd(highFour) : zerosAtEnd(lowFour));
}

template <>
char* writeFraction<kTableDigits>(char* out, unsigned long long fraction) {
  const auto n = static_cast<unsigned>(fraction);
  *out++ = '.';
  const uint32_t four = fourDigits(n);
  std::memcpy(out, &four, kTableDigits);
  return out + kTableDigits - zerosAtEnd(four);
}

// Writes `value` at `out` in plain decimal rounded to kDecimals places, with
// trailing zeros (and a bare point) dropped, and no sign on a value that
// rounds to 0; returns the end. Values of ordinary size go through one whole
// number of the last place, which is much quicker than general decimal
// conversion (and, with the places known here, divides by constants); others
// through to_chars.
template <int kDecimals>
[[gnu::always_inline]] inline char* writeDecimal(char* out, double value) {
  constexpr double kScale = kPowersOfTen[kDecimals];
  constexpr auto kUnit = static_cast<unsigned long long>(kScale);
  if (value < 0.0) {
    // Only the cut line goes below the vertex.
    if (std::llround(-value * kScale) == 0) {
      *out = '0';
      return out + 1;
    }
    *out++ = '-';
    value = -value;
  }
  const double scaled = value * kScale;
  if (!(scaled >= 0.0 && scaled < 1e15)) {
    auto [end, error] = std::to_chars(out, out + kMostNumberChars - 1, value, std::chars_format::fixed, kDecimals);
    if (error != std::errc{}) return out;
    while (end > out && end[-1] == '0') --end;
    if (end > out && end[-1] == '.') --end;
    return end;
  }
  // Rounded half away from zero, as llround, without its call: below 2^53
  // the whole part and what is left over are exact.
  auto units = static_cast<unsigned long long>(scaled);
  units += scaled - static_cast<double>(units) >= 0.5 ? 1 : 0;
  const unsigned long long fraction = units % kUnit;
  out = writeWhole(out, units / kUnit);
  return fraction == 0 ? out : writeFraction<kDecimals>(out, fraction);
}

// Steps strictly below the rim, then the rim: a step that lands on the rim
// (to within rounding) is the rim. Rows below the rim, or none when too many.
std::optional<long long> stepsBelowRim(const Parabola& parabola, double step_mm) {
  const double steps = std::ceil(parabola.half_width_mm / step_mm * (1.0 - 1e-12));
  if (!(steps + 1.0 <= static_cast<double>(kMaxPointRows))) return std::nullopt;
  return static_cast<long long>(steps);
}

Failure tooManyRows() {
  return Failure{"--step gives more than " + std::to_string(kMaxPointRows) + " rows in the point table"};
}

struct TableRows {
  const Parabola& parabola;
  double step_mm = 0.0;
  long long belowRim = 0;
  Unit unit = Unit::Millimetre;
  std::optional<double> thickness_mm;
};

// Whether the table's unit is the millimetre, whose lengths are the
// millimetres themselves (a division by 1 is exact), so none is made.
enum class InMillimetres { Yes, No };

// The header, then the rows with numbers of kDecimals places. Rows are made
// in place in one buffer, handed on whenever the next row might not fit.
template <int kDecimals, InMillimetres kMillimetres>
Status writeRows(const TableRows& rows, const std::string& header, const PointTableSink& sink) {
  constexpr std::size_t kRowRoom = 4 * (kMostNumberChars + 1);
  constexpr std::size_t kPieceBytes = 64 * 1024;
  std::vector<char> buffer(kPieceBytes + kRowRoom + header.size());
  char* const start = buffer.data();
  char* end = std::copy(header.begin(), header.end(), start);
  // toUnit and heightAtMm, term for term, with their constants taken once.
  const double mmPerTableUnit = mmPerUnit(rows.unit);
  const double fourFocal_mm = 4.0 * rows.parabola.focal_mm;
  auto inUnit = [&](double length_mm) {
    return kMillimetres == InMillimetres::Yes ? length_mm : length_mm / mmPerTableUnit;
  };
  auto row = [&](double x_mm) {
    end = writeDecimal<kDecimals>(end, inUnit(x_mm));
    *end++ = ',';
    end = writeDecimal<kDecimals>(end, inUnit(x_mm * x_mm / fourFocal_mm));
    if (rows.thickness_mm) {
      const PointMm cut = offsetPointMm(rows.parabola, *rows.thickness_mm, x_mm);
      *end++ = ',';
      end = writeDecimal<kDecimals>(end, toUnit(cut.x_mm, rows.unit));
      *end++ = ',';
      end = writeDecimal<kDecimals>(end, toUnit(cut.y_mm, rows.unit));
    }
    *end++ = '\n';
  };
  for (long long i = 0; i < rows.belowRim; ++i) {
    row(static_cast<double>(i) * rows.step_mm);
    if (static_cast<std::size_t>(end - start) >= kPieceBytes) {
      if (Status handed = sink(std::string_view(start, static_cast<std::size_t>(end - start))); !handed) return handed;
      end = start;
    }
  }
  row(rows.parabola.half_width_mm);
  return sink(std::string_view(start, static_cast<std::size_t>(end - start)));
}

}  // namespace

Status checkPointTable(const Parabola& parabola, double step_mm) {
  if (!stepsBelowRim(parabola, step_mm)) return tooManyRows();
  return Done{};
}

Status writePointTable(const Parabola& parabola, double step_mm, Unit unit, std::optional<double> thickness_mm,
                       const PointTableSink& sink) {
  const std::optional<long long> count = stepsBelowRim(parabola, step_mm);
  if (!count) return tooManyRows();
  const std::string name(unitName(unit));
  std::string header = "x_" + name + ",y_" + name;
  if (thickness_mm) header += ",cut_x_" + name + ",cut_y_" + name;
  header += '\n';
  const TableRows rows{parabola, step_mm, *count, unit, thickness_mm};
  if (unit == Unit::Millimetre && mmPerUnit(unit) == 1.0) return writeRows<4, InMillimetres::Yes>(rows, header, sink);
  switch (tableDecimals(unit)) {
    case 4: return writeRows<4, InMillimetres::No>(rows, header, sink);
    case 5: return writeRows<5, InMillimetres::No>(rows, header, sink);
    case 6: return writeRows<6, InMillimetres::No>(rows, header, sink);
    default: return writeRows<7, InMillimetres::No>(rows, header, sink);
  }
}

Result<std::string> pointTableCsv(const Parabola& parabola, double step_mm, Unit unit,
                                  std::optional<double> thickness_mm) {
  std::string out;
  if (const std::optional<long long> count = stepsBelowRim(parabola, step_mm)) {
    out.reserve(static_cast<std::size_t>(*count + 1) * (thickness_mm ? 48 : 24));
  }
  Status written = writePointTable(parabola, step_mm, unit, thickness_mm, [&](std::string_view piece) -> Status {
    out += piece;
    return Done{};
  });
  if (!written) return written.failure();
  return out;
}

Result<std::string> pointTableCsv(const Parabola& parabola, const DesignOptions& options) {
  return pointTableCsv(parabola, options.step_mm, options.unit, options.thickness_mm);
}

}  // namespace velquarin::design
