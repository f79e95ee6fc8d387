#include "design/point_table.h"

#include <charconv>
#include <cmath>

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

// Appends `value` in plain decimal with `decimals` places, trailing zeros
// (and a bare point) dropped.
void appendDecimal(std::string& out, double value, int decimals) {
  char text[400];
  auto [end, error] = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, decimals);
  if (error != std::errc{}) return;
  char* last = end;
  while (last > text && last[-1] == '0') --last;
  if (last > text && last[-1] == '.') --last;
  // "-0" after rounding a tiny negative is 0.
  if (last - text == 2 && text[0] == '-' && text[1] == '0') {
    out += '0';
    return;
  }
  out.append(text, last);
}

}  // namespace

Result<std::string> pointTableCsv(const Parabola& parabola, double step_mm, Unit unit) {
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
  std::string out = "x_" + name + ",y_" + name + "\n";
  out.reserve(out.size() + static_cast<std::size_t>(count + 1) * 24);
  auto row = [&](double x_mm) {
    appendDecimal(out, toUnit(x_mm, unit), decimals);
    out += ',';
    appendDecimal(out, toUnit(heightAtMm(parabola, x_mm), unit), decimals);
    out += '\n';
  };
  for (long long i = 0; i < count; ++i) row(static_cast<double>(i) * step_mm);
  row(a);
  return out;
}

}  // namespace velquarin::design
