// The point table: x from the vertex to the rim in steps, and y = x²/(4F),
// in the output unit, as CSV that a spreadsheet opens as it stands.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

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

// The same table made a piece at a time, each piece (some tens of kilobytes,
// whole rows) handed to `sink` as it is made, so that however many rows it has
// it takes no more memory than a piece; the first failure of the sink ends it
// and is returned. The row count is checked first, failing as above before
// any piece is made.
using PointTableSink = std::function<Status(std::string_view)>;
Status writePointTable(const Parabola& parabola, double step_mm, Unit unit, std::optional<double> thickness_mm,
                       const PointTableSink& sink);
// Only the check of the row count, for a caller that writes the table later.
Status checkPointTable(const Parabola& parabola, double step_mm);

}  // namespace velquarin::design
