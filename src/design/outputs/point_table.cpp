#include "design/outputs/point_table.h"

#include <charconv>
#include <cmath>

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

// Appends `value` in plain decimal rounded to `decimals` places, with
// trailing zeros (and a bare point) dropped, and no sign on a value that
// rounds to 0. Values of ordinary size go through one whole number of the
// last place, which is much quicker than general decimal conversion; others
// through to_chars.
void appendDecimal(std::string& out, double value, int decimals) {
  if (value < 0.0) {
    // Only the cut line goes below the vertex.
    if (std::llround(-value * kPowersOfTen[decimals]) == 0) {
      out += '0';
      return;
    }
    out += '-';
    value = -value;
  }
  const double scaled = value * kPowersOfTen[decimals];
  if (!(scaled >= 0.0 && scaled < 1e15)) {
    char text[400];
    auto [end, error] = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, decimals);
    if (error != std::errc{}) return;
    while (end > text && end[-1] == '0') --end;
    if (end > text && end[-1] == '.') --end;
    out.append(text, end);
    return;
  }
  auto units = static_cast<unsigned long long>(std::llround(scaled));
  char digits[24];
  int count = 0;
  do {
    digits[count++] = static_cast<char>('0' + units % 10);
    units /= 10;
  } while (units > 0 || count <= decimals);
  // digits[] holds the number last digit first; the point goes before `decimals` of them.
  int first_kept = 0;
  while (first_kept < decimals && digits[first_kept] == '0') ++first_kept;
  for (int i = count - 1; i >= decimals; --i) out += digits[i];
  if (first_kept < decimals) {
    out += '.';
    for (int i = decimals - 1; i >= first_kept; --i) out += digits[i];
  }
}

}  // namespace

Result<std::string> pointTableCsv(const Parabola& parabola, double step_mm, Unit unit,
                                  std::optional<double> thickness_mm) {
  const double a = parabola.half_width_mm;
  // Steps strictly below the rim, then the rim: a step that lands on the rim
  // (to within rounding) is the rim.
  const double steps = std::ceil(a / step_mm * (1.0 - 1e-12));
  if (!(steps + 1.0 <= static_cast<double>(kMaxPointRows))) {
    return Failure{"--step gives more than " + std::to_string(kMaxPointRows) + " rows in the point table"};
  }
  const auto count = static_cast<long long>(steps);
  const int decimals = tableDecimals(unit);
  const std::string name(unitName(unit));
  std::string out = "x_" + name + ",y_" + name;
  if (thickness_mm) out += ",cut_x_" + name + ",cut_y_" + name;
  out += '\n';
  out.reserve(out.size() + static_cast<std::size_t>(count + 1) * 24);
  auto row = [&](double x_mm) {
    appendDecimal(out, toUnit(x_mm, unit), decimals);
    out += ',';
    appendDecimal(out, toUnit(heightAtMm(parabola, x_mm), unit), decimals);
    if (thickness_mm) {
      const PointMm cut = offsetPointMm(parabola, *thickness_mm, x_mm);
      out += ',';
      appendDecimal(out, toUnit(cut.x_mm, unit), decimals);
      out += ',';
      appendDecimal(out, toUnit(cut.y_mm, unit), decimals);
    }
    out += '\n';
  };
  for (long long i = 0; i < count; ++i) row(static_cast<double>(i) * step_mm);
  row(a);
  return out;
}

Result<std::string> pointTableCsv(const Parabola& parabola, const DesignOptions& options) {
  return pointTableCsv(parabola, options.step_mm, options.unit, options.thickness_mm);
}

}  // namespace velquarin::design
