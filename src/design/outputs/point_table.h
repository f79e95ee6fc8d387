// The point table: x from the vertex to the rim in steps, and y = x²/(4F),
// in the output unit, as CSV that a spreadsheet opens as it stands.
#pragma once

#include <optional>
#include <string>

#include "design/model/options.h"
#include "design/model/parabola.h"
#include "design/model/units.h"
#include "result.h"

namespace velquarin::design {

// The most rows a table may have: a step so fine it would give more is refused.
inline constexpr long long kMaxPointRows = 1'000'000;

// The header `x_U,y_U`, then x = 0, s, 2s, … below a and the rim a itself.
// With a reflector thickness, two more columns `cut_x_U,cut_y_U` hold the
// cut line's point on each row's normal, the thickness below the mirror's.
// Numbers are plain decimals with enough digits to hold each value to a ten-
// thousandth of a millimetre. The failure names --step when it would give
// more than kMaxPointRows rows.
Result<std::string> pointTableCsv(const Parabola& parabola, double step_mm, Unit unit,
                                  std::optional<double> thickness_mm = std::nullopt);
// The table the options ask for (--step, --unit, --thickness): what --csv
// writes, from the command and from the design window alike.
Result<std::string> pointTableCsv(const Parabola& parabola, const DesignOptions& options);

}  // namespace velquarin::design
