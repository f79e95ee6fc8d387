// Laying a dish's petals on sheets of stock to cut them all at once. A petal
// is narrow at one end and wide at the other, so the petals go head to tail
// in rows: each next to its neighbour turned end for end, as close as the
// spacing lets them, rows stacked the spacing apart. The petals may lie
// along the sheet or across it, whichever puts more on a sheet; the sheets
// are filled in turn, so the count is the fewest this way of laying them
// gives. Sheets sit side by side in one drawing, kSheetGapMm apart.
#pragma once

#include <optional>
#include <vector>

#include "design/model/path.h"
#include "design/model/units.h"

namespace velquarin::design {

// Between one sheet's right edge and the next one's left edge in a drawing.
inline constexpr double kSheetGapMm = 20.0;

// Where one petal goes: its outline turned anticlockwise by quarter_turns ×
// 90° about the origin, then moved by `shift`, in the drawing's frame.
struct PetalPlacement {
  int sheet = 0;  // from 0
  int quarter_turns = 0;
  PointMm shift{};
};

struct PetalNesting {
  int per_sheet = 0;  // on a full sheet (at most all of them); the last may hold fewer
  int sheets = 0;
  // Each sheet's lower left corner in the drawing (the first at the origin);
  // the sheets lie as the stock was given, width along x.
  std::vector<PointMm> sheet_corners;
  std::vector<PetalPlacement> placements;  // sheet by sheet
};

// `count` petals of the convex outline `petal` (its vertices; anywhere in
// its own frame) on sheets of `stock`, no two closer than `spacing_mm` and
// each wholly on its sheet. `curve_tolerance_mm` is how far the true outline
// may lie outside its vertices' polygon; petals are kept that much further
// apart and from the sheet's edges. Nothing when the petal fits a sheet
// neither along nor across.
std::optional<PetalNesting> nestPetals(const std::vector<PointMm>& petal, int count, SizeMm stock,
                                       double spacing_mm, double curve_tolerance_mm);

// A point of the outline where `placement` puts it.
PointMm placed(PointMm p, const PetalPlacement& placement);

}  // namespace velquarin::design
