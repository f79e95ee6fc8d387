// Petals laid on stock sheets, checked for what a builder needs of them:
// every petal there, each wholly on its sheet, none closer to another than
// the spacing, and as many to a sheet as the rows worked out by hand give.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "design/drawing/nesting.h"
#include "design/drawing/outlines.h"
#include "design/outputs/cut_files.h"

using namespace velquarin::design;

namespace {

using Polygon = std::vector<PointMm>;

double pointToSegment(PointMm q, PointMm a, PointMm b) {
  const double dx = b.x_mm - a.x_mm, dy = b.y_mm - a.y_mm;
  const double t = std::clamp(((q.x_mm - a.x_mm) * dx + (q.y_mm - a.y_mm) * dy) / (dx * dx + dy * dy), 0.0, 1.0);
  return std::hypot(q.x_mm - a.x_mm - t * dx, q.y_mm - a.y_mm - t * dy);
}

double cross(PointMm o, PointMm a, PointMm b) {
  return (a.x_mm - o.x_mm) * (b.y_mm - o.y_mm) - (a.y_mm - o.y_mm) * (b.x_mm - o.x_mm);
}

double segmentToSegment(PointMm a, PointMm b, PointMm c, PointMm d) {
  if ((cross(a, b, c) > 0) != (cross(a, b, d) > 0) && (cross(c, d, a) > 0) != (cross(c, d, b) > 0)) return 0;
  return std::min({pointToSegment(a, c, d), pointToSegment(b, c, d), pointToSegment(c, a, b), pointToSegment(d, a, b)});
}

bool inside(PointMm q, const Polygon& polygon) {
  bool in = false;
  for (std::size_t i = 0, j = polygon.size() - 1; i < polygon.size(); j = i++) {
    const PointMm a = polygon[i], b = polygon[j];
    if ((a.y_mm > q.y_mm) != (b.y_mm > q.y_mm) &&
        q.x_mm < (b.x_mm - a.x_mm) * (q.y_mm - a.y_mm) / (b.y_mm - a.y_mm) + a.x_mm) {
      in = !in;
    }
  }
  return in;
}

// Edge to edge, and 0 when one lies in the other.
double distance(const Polygon& p, const Polygon& q) {
  if (inside(p.front(), q) || inside(q.front(), p)) return 0;
  double best = INFINITY;
  for (std::size_t i = 0, j = p.size() - 1; i < p.size(); j = i++) {
    for (std::size_t k = 0, l = q.size() - 1; k < q.size(); l = k++) {
      best = std::min(best, segmentToSegment(p[j], p[i], q[l], q[k]));
    }
  }
  return best;
}

Polygon placedPolygon(const Polygon& petal, const PetalPlacement& placement) {
  Polygon out;
  for (const PointMm p : petal) out.push_back(placed(p, placement));
  return out;
}

// A wedge, rim `width` across at the top, its tip `length` below.
Polygon wedge(double width, double length) { return {{0, 0}, {-width / 2, length}, {width / 2, length}}; }

Polygon rectangle(double width, double length) { return {{0, 0}, {0, length}, {width, length}, {width, 0}}; }

// The real thing: a dish's petal with the kerf, as the cut files flatten it.
Polygon petalOf(double focal_mm, double half_width_mm, int petals, double kerf_mm, double hole_radius_mm = 0) {
  const CutPlan plan{.kerf_mm = kerf_mm, .petals = petals, .hole_radius_mm = hole_radius_mm, .piece = CutPiece::Petal};
  return flattenPath(cutOutlinePath({focal_mm, half_width_mm}, plan), kDxfChordToleranceMm);
}

// Two wedges 100 wide and 200 long head to tail are `spacing` apart, at
// right angles to their parallel sides, when their tips are this far apart
// across: 50 + spacing / cos θ, tan θ = 50 / 200.
double wedgePitch(double spacing) { return 50 + spacing * std::sqrt(17.0) / 4; }

struct Case {
  const char* name;
  Polygon petal;
  int count;
  SizeMm stock;
  double spacing_mm;
  int per_sheet;  // 0: fits no sheet; -1: not worked out by hand
  int sheets;
  bool across;  // the petals lie across the sheet, turned a quarter
};

TEST(PetalNesting, AsManyToASheetAsTheRowsHoldNoneTooCloseAllOnTheirSheets) {
  const double pitch = wedgePitch(4);
  const Case cases[] = {
      // Rectangles end for end are side by side, 105 apart: 4 to a row, and
      // 2 rows 200 + 5 apart.
      {"rectangles", rectangle(100, 200), 20, {420, 410}, 5, 8, 3, false},
      {"rectangles, a row one short", rectangle(100, 200), 20, {414.99, 410}, 5, 6, 4, false},
      {"rectangles, two rows", rectangle(50, 300), 12, {280, 605.01}, 5, 10, 2, false},
      {"rectangles, a row short of two", rectangle(50, 300), 12, {280, 604.99}, 5, 5, 3, false},
      {"wedges head to tail", wedge(100, 200), 13, {100 + 5 * pitch + 1e-4, 210}, 4, 6, 3, false},
      {"wedges, just too narrow for six", wedge(100, 200), 13, {100 + 5 * pitch - 1e-4, 210}, 4, 5, 3, false},
      {"wedges on a sheet of their own size", wedge(100, 200), 3, {100, 200}, 4, 1, 3, false},
      {"wedges that fit only across", wedge(100, 200), 7, {210, 190}, 4, 2, 4, true},
      {"wedges across because more fit so", wedge(100, 200), 9, {210, 480}, 4, 8, 2, true},
      {"as many along as across: along", wedge(100, 200), 9, {210, 420}, 4, 6, 2, false},
      {"a wedge too large either way", wedge(100, 200), 4, {150, 150}, 4, 0, 0, false},
      {"a wedge too long either way", wedge(100, 200), 4, {199, 199}, 4, 0, 0, false},
      {"two rows of eight", wedge(100, 200), 20, {500, 500}, 4, 16, 2, false},
      {"one petal", wedge(100, 200), 1, {500, 500}, 4, 1, 1, false},
      // Rows of 1.8e8 and 4.8e7 of them: no more than there are petals.
      {"a vast sheet of tiny petals", wedge(0.01, 0.02), 7, {1e6, 1e6}, 0.001, 7, 1, false},
      // The 300 mm dish of 8 laser-cut petals, 0.2 mm kerf: all on one sheet.
      {"300 mm dish, 8 petals", petalOf(150, 150, 8, 0.2), 8, {600, 400}, 1.2, -1, 1, false},
      // The 48 in dish's petals, 12.69 x 24.31 in with a 1/8 in kerf: one row
      // of four on a 36 x 30 in sheet, whichever way the sheet is given.
      {"48 in dish, 12 petals with a hole", petalOf(548.64, 609.6, 12, 3.175, 25.4), 12, {914.4, 762}, 4.175, 4, 3,
       false},
      {"48 in dish on sheets it crosses", petalOf(548.64, 609.6, 12, 3.175, 25.4), 12, {762, 914.4}, 4.175, 4, 3,
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::optional<PetalNesting> nesting = nestPetals(c.petal, c.count, c.stock, c.spacing_mm, 0.0);
    if (c.per_sheet == 0) {
      EXPECT_FALSE(nesting.has_value());
      continue;
    }
    ASSERT_TRUE(nesting.has_value());
    if (c.per_sheet > 0) {
      EXPECT_EQ(nesting->per_sheet, c.per_sheet);
    }
    const int sheets = c.sheets;
    ASSERT_EQ(nesting->sheets, sheets);
    ASSERT_EQ(nesting->sheet_corners.size(), static_cast<std::size_t>(sheets));
    for (int s = 0; s < sheets; ++s) {
      const PointMm corner = nesting->sheet_corners.at(static_cast<std::size_t>(s));
      EXPECT_EQ(corner.x_mm, s * (c.stock.width_mm + kSheetGapMm));
      EXPECT_EQ(corner.y_mm, 0);
    }
    ASSERT_EQ(nesting->placements.size(), static_cast<std::size_t>(c.count));
    std::vector<Polygon> laid;
    std::vector<int> on_sheet(static_cast<std::size_t>(sheets), 0);
    for (const PetalPlacement& p : nesting->placements) {
      ASSERT_GE(p.sheet, 0);
      ASSERT_LT(p.sheet, sheets);
      ++on_sheet.at(static_cast<std::size_t>(p.sheet));
      EXPECT_EQ(p.quarter_turns % 2 == 1, c.across);
      laid.push_back(placedPolygon(c.petal, p));
      const PointMm corner = nesting->sheet_corners.at(static_cast<std::size_t>(p.sheet));
      for (const PointMm q : laid.back()) {
        ASSERT_GE(q.x_mm, corner.x_mm - 1e-9);
        ASSERT_LE(q.x_mm, corner.x_mm + c.stock.width_mm + 1e-9);
        ASSERT_GE(q.y_mm, corner.y_mm - 1e-9);
        ASSERT_LE(q.y_mm, corner.y_mm + c.stock.height_mm + 1e-9);
      }
    }
    // Sheets filled in turn: all full but the last.
    for (std::size_t s = 0; s + 1 < on_sheet.size(); ++s) EXPECT_EQ(on_sheet[s], nesting->per_sheet);
    for (std::size_t i = 0; i < laid.size(); ++i) {
      for (std::size_t j = i + 1; j < laid.size(); ++j) {
        ASSERT_GE(distance(laid[i], laid[j]), c.spacing_mm - 1e-6) << i << " and " << j;
      }
    }
  }
}

TEST(PetalNesting, KeepsTheCurvesToleranceBeyondTheSpacing) {
  // The outline may lie outside its polygon by the tolerance, on both petals
  // and at the sheet's edges.
  const Polygon petal = wedge(100, 200);
  const std::optional<PetalNesting> plain = nestPetals(petal, 2, {400, 200}, 4, 0.0);
  const std::optional<PetalNesting> kept = nestPetals(petal, 2, {400, 201}, 4, 0.5);
  ASSERT_TRUE(plain && kept);
  EXPECT_FALSE(nestPetals(petal, 2, {200.99, 200.99}, 4, 0.5));
  double least_x = INFINITY, least_y = INFINITY, most_y = -INFINITY;
  for (const PointMm p : placedPolygon(petal, kept->placements[0])) {
    least_x = std::min(least_x, p.x_mm);
    least_y = std::min(least_y, p.y_mm);
    most_y = std::max(most_y, p.y_mm);
  }
  EXPECT_NEAR(least_x, 0.5, 1e-9);
  EXPECT_NEAR(least_y, 0.5, 1e-9);
  EXPECT_NEAR(most_y, 200.5, 1e-9);
  const auto apart = [&](const PetalNesting& n) {
    return distance(placedPolygon(petal, n.placements[0]), placedPolygon(petal, n.placements[1]));
  };
  EXPECT_NEAR(apart(*plain), 4, 1e-6);
  EXPECT_NEAR(apart(*kept), 5, 1e-6);
}

}  // namespace
