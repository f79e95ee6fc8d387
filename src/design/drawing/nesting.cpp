// The rows are worked out in the sheet's own frame when the petals lie along
// it, and in the frame turned a quarter clockwise when they lie across: there
// the sheet is H wide and W high, and a point (u, v) of it is (v, H − u) on
// the sheet.
#include "design/drawing/nesting.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace velquarin::design {
namespace {

struct Bounds {
  double min_x = std::numeric_limits<double>::infinity();
  double min_y = std::numeric_limits<double>::infinity();
  double max_x = -std::numeric_limits<double>::infinity();
  double max_y = -std::numeric_limits<double>::infinity();
};

Bounds boundsOf(const std::vector<PointMm>& points) {
  Bounds b;
  for (const PointMm p : points) {
    b.min_x = std::min(b.min_x, p.x_mm);
    b.min_y = std::min(b.min_y, p.y_mm);
    b.max_x = std::max(b.max_x, p.x_mm);
    b.max_y = std::max(b.max_y, p.y_mm);
  }
  return b;
}

double pointToSegment(PointMm q, PointMm a, PointMm b) {
  const double dx = b.x_mm - a.x_mm, dy = b.y_mm - a.y_mm;
  const double length2 = dx * dx + dy * dy;
  const double t =
      length2 == 0.0 ? 0.0 : std::clamp(((q.x_mm - a.x_mm) * dx + (q.y_mm - a.y_mm) * dy) / length2, 0.0, 1.0);
  return std::hypot(q.x_mm - a.x_mm - t * dx, q.y_mm - a.y_mm - t * dy);
}

double side(PointMm a, PointMm b, PointMm c) {
  return (b.x_mm - a.x_mm) * (c.y_mm - a.y_mm) - (b.y_mm - a.y_mm) * (c.x_mm - a.x_mm);
}

bool crossing(PointMm a, PointMm b, PointMm c, PointMm d) {
  return ((side(a, b, c) > 0.0) != (side(a, b, d) > 0.0)) && ((side(c, d, a) > 0.0) != (side(c, d, b) > 0.0));
}

// Whether q lies inside the convex polygon (either way round).
bool insideConvex(PointMm q, const std::vector<PointMm>& polygon) {
  bool left = false, right = false;
  for (std::size_t i = 0, j = polygon.size() - 1; i < polygon.size(); j = i++) {
    const double s = side(polygon[j], polygon[i], q);
    left = left || s > 0.0;
    right = right || s < 0.0;
  }
  return !(left && right);
}

// Between two closed convex polygons, 0 when they overlap; otherwise the
// nearest pair is a vertex of one and an edge of the other.
double polygonDistance(const std::vector<PointMm>& a, const std::vector<PointMm>& b) {
  if (insideConvex(a.front(), b) || insideConvex(b.front(), a)) return 0.0;
  for (std::size_t i = 0, j = a.size() - 1; i < a.size(); j = i++) {
    for (std::size_t k = 0, l = b.size() - 1; k < b.size(); l = k++) {
      if (crossing(a[j], a[i], b[l], b[k])) return 0.0;
    }
  }
  double best = std::numeric_limits<double>::infinity();
  const auto from = [&best](const std::vector<PointMm>& points, const std::vector<PointMm>& edges) {
    for (const PointMm q : points) {
      for (std::size_t i = 0, j = edges.size() - 1; i < edges.size(); j = i++) {
        best = std::min(best, pointToSegment(q, edges[j], edges[i]));
      }
    }
  };
  from(a, b);
  from(b, a);
  return best;
}

std::vector<PointMm> shifted(const std::vector<PointMm>& points, PointMm by) {
  std::vector<PointMm> out;
  out.reserve(points.size());
  for (const PointMm p : points) out.push_back({p.x_mm + by.x_mm, p.y_mm + by.y_mm});
  return out;
}

// The rows on a sheet `width` × `height` (in the frame the rows run along x),
// for a petal whose box is `petal_width` × `petal_length`: one petal's
// neighbour at `pitch`, rows `petal_length` + spacing apart. Neither count
// goes past `count`, the petals there are, however large the sheet.
struct Rows {
  int rows = 0;
  int per_row = 0;
  // Of `count` petals, how many a full sheet holds.
  int perSheet(int count) const { return static_cast<int>(std::min<long long>(1LL * rows * per_row, count)); }
};

Rows rowsOn(double width_mm, double height_mm, double petal_width_mm, double petal_length_mm, double pitch_mm,
            double row_gap_mm, int count) {
  if (petal_width_mm > width_mm || petal_length_mm > height_mm) return {};
  const auto most = [count](double room, double step) {
    return step > 0.0 ? static_cast<int>(std::min(1.0 + std::floor(room / step), static_cast<double>(count))) : 1;
  };
  return {most(height_mm - petal_length_mm, petal_length_mm + row_gap_mm),
          most(width_mm - petal_width_mm, pitch_mm)};
}

PointMm turned(PointMm p, int quarter_turns) {
  switch (((quarter_turns % 4) + 4) % 4) {
    case 1: return {-p.y_mm, p.x_mm};
    case 2: return {-p.x_mm, -p.y_mm};
    case 3: return {p.y_mm, -p.x_mm};
    default: return p;
  }
}

}  // namespace

PointMm placed(PointMm p, const PetalPlacement& placement) {
  const PointMm t = turned(p, placement.quarter_turns);
  return {t.x_mm + placement.shift.x_mm, t.y_mm + placement.shift.y_mm};
}

std::optional<PetalNesting> nestPetals(const std::vector<PointMm>& petal, int count, SizeMm stock,
                                       double spacing_mm, double curve_tolerance_mm) {
  if (petal.size() < 3 || count < 1) return std::nullopt;
  const Bounds box = boundsOf(petal);
  // The room a petal takes: its polygon's box, and the tolerance all round.
  const double margin = curve_tolerance_mm;
  const double petal_width = box.max_x - box.min_x + 2.0 * margin;
  const double petal_length = box.max_y - box.min_y + 2.0 * margin;
  const double apart = spacing_mm + 2.0 * margin;

  // The pitch: the least shift along the row at which a petal and the next,
  // turned end for end, are `apart`; the distance grows with the shift, as
  // both are convex. Every other petal lies the same way up, two pitches on.
  std::vector<PointMm> end_for_end;
  for (const PointMm p : petal) end_for_end.push_back(turned(p, 2));
  const Bounds turned_box = boundsOf(end_for_end);
  // The turned one shifted to lie over the first, box on box.
  const PointMm over{box.min_x - turned_box.min_x, box.min_y - turned_box.min_y};
  double low = 0.0, high = petal_width + spacing_mm;
  for (int i = 0; i < 60 && high - low > 1e-7; ++i) {
    const double mid = (low + high) / 2.0;
    const double d = polygonDistance(petal, shifted(end_for_end, {over.x_mm + mid, over.y_mm}));
    (d >= apart ? high : low) = mid;
  }
  const double pitch = std::max(high, (petal_width + spacing_mm) / 2.0);

  const Rows along = rowsOn(stock.width_mm, stock.height_mm, petal_width, petal_length, pitch, spacing_mm, count);
  const Rows across = rowsOn(stock.height_mm, stock.width_mm, petal_width, petal_length, pitch, spacing_mm, count);
  if (along.perSheet(count) == 0 && across.perSheet(count) == 0) return std::nullopt;
  const bool is_across = across.perSheet(count) > along.perSheet(count);
  const Rows rows = is_across ? across : along;

  PetalNesting nesting;
  nesting.per_sheet = rows.perSheet(count);
  nesting.sheets = (count + nesting.per_sheet - 1) / nesting.per_sheet;
  for (int s = 0; s < nesting.sheets; ++s) {
    nesting.sheet_corners.push_back({s * (stock.width_mm + kSheetGapMm), 0.0});
  }
  for (int i = 0; i < count; ++i) {
    const int sheet = i / nesting.per_sheet;
    const int on_sheet = i % nesting.per_sheet;
    const int row = on_sheet / rows.per_row;
    const int column = on_sheet % rows.per_row;
    // In the rows' frame: rows from the top down (from the left of a sheet
    // they lie across), petals from the left (from the sheet's top), every
    // other one end for end; `corner` is where the petal's box begins.
    const double row_from = row * (petal_length + spacing_mm);
    const PointMm corner{column * pitch, is_across ? row_from : stock.height_mm - petal_length - row_from};
    const bool flipped = column % 2 == 1;
    const Bounds& own = flipped ? turned_box : box;
    const PointMm local{corner.x_mm + margin - own.min_x, corner.y_mm + margin - own.min_y};
    PetalPlacement placement;
    placement.sheet = sheet;
    placement.quarter_turns = flipped ? 2 : 0;
    placement.shift = local;
    if (is_across) {
      placement.quarter_turns += 3;
      placement.shift = {local.y_mm, stock.height_mm - local.x_mm};
    }
    placement.shift.x_mm += nesting.sheet_corners[static_cast<std::size_t>(sheet)].x_mm;
    nesting.placements.push_back(placement);
  }
  return nesting;
}

}  // namespace velquarin::design
