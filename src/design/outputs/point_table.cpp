#include "design/outputs/point_table.h"

#include <algorithm>
#include <charconv>
#include <cmath>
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

// Writes `value` at `out` in plain decimal rounded to kDecimals places, with
// trailing zeros (and a bare point) dropped, and no sign on a value that
// rounds to 0; returns the end. Values of ordinary size go through one whole
// number of the last place, which is much quicker than general decimal
// conversion (and, with the places known here, divides by constants); others
// through to_chars.
template <int kDecimals>
char* writeDecimal(char* out, double value) {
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
  unsigned long long fraction = units % kUnit;
  out = std::to_chars(out, out + 20, units / kUnit).ptr;
  if (fraction == 0) return out;
  // The fraction's digits, leading zeros kept, trailing ones dropped.
  int kept = kDecimals;
  while (fraction % 10 == 0) {
    fraction /= 10;
    --kept;
  }
  *out++ = '.';
  char* digits = out;
  out += kept;
  for (char* at = out; at > digits; fraction /= 10) *--at = static_cast<char>('0' + fraction % 10);
  return out;
}

using DecimalWriter = char* (*)(char*, double);

DecimalWriter decimalWriter(int decimals) {
  switch (decimals) {
    case 4: return writeDecimal<4>;
    case 5: return writeDecimal<5>;
    case 6: return writeDecimal<6>;
    default: return writeDecimal<7>;
  }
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

}  // namespace

Status checkPointTable(const Parabola& parabola, double step_mm) {
  if (!stepsBelowRim(parabola, step_mm)) return tooManyRows();
  return Done{};
}

Status writePointTable(const Parabola& parabola, double step_mm, Unit unit, std::optional<double> thickness_mm,
                       const PointTableSink& sink) {
  const std::optional<long long> count = stepsBelowRim(parabola, step_mm);
  if (!count) return tooManyRows();
  const DecimalWriter writeNumber = decimalWriter(tableDecimals(unit));
  const std::string name(unitName(unit));
  std::string header = "x_" + name + ",y_" + name;
  if (thickness_mm) header += ",cut_x_" + name + ",cut_y_" + name;
  header += '\n';

  // Rows are made in place in one buffer, handed on whenever the next row
  // might not fit.
  constexpr std::size_t kRowRoom = 4 * (kMostNumberChars + 1);
  constexpr std::size_t kPieceBytes = 64 * 1024;
  std::vector<char> buffer(kPieceBytes + kRowRoom + header.size());
  char* const start = buffer.data();
  char* end = std::copy(header.begin(), header.end(), start);
  auto row = [&](double x_mm) {
    end = writeNumber(end, toUnit(x_mm, unit));
    *end++ = ',';
    end = writeNumber(end, toUnit(heightAtMm(parabola, x_mm), unit));
    if (thickness_mm) {
      const PointMm cut = offsetPointMm(parabola, *thickness_mm, x_mm);
      *end++ = ',';
      end = writeNumber(end, toUnit(cut.x_mm, unit));
      *end++ = ',';
      end = writeNumber(end, toUnit(cut.y_mm, unit));
    }
    *end++ = '\n';
  };
  for (long long i = 0; i < *count; ++i) {
    row(static_cast<double>(i) * step_mm);
    if (static_cast<std::size_t>(end - start) >= kPieceBytes) {
      if (Status handed = sink(std::string_view(start, static_cast<std::size_t>(end - start))); !handed) return handed;
      end = start;
    }
  }
  row(parabola.half_width_mm);
  return sink(std::string_view(start, static_cast<std::size_t>(end - start)));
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
