/*
 * Turns a design's options into a list of pieces with measured sizes, taken from the same outlines
 * the cut files draw rather than from separate formulas. cutParts carries one CutPlan through the
 * pieces, setting its piece and span before each use; checkCutPlan must accept the plan before
 * cutOutlinePath makes a path of it. boundingSizeMm then shrinks that path to a width and a
 * height, finding where its cubics turn so that a bulge between two vertices counts.
 */
#include "design/outputs/cut_parts.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "design/drawing/outlines.h"
#include "design/outputs/cut_files.h"

namespace velquarin::design {

namespace {

// Starts inside out, so the first point added sets all four sides. Without a point its size would
// be minus infinity, hence boundingBox adds the path's start before anything else.
struct Box {
  double min_x = std::numeric_limits<double>::infinity();
  double max_x = -std::numeric_limits<double>::infinity();
  double min_y = std::numeric_limits<double>::infinity();
  double max_y = -std::numeric_limits<double>::infinity();

  void add(PointMm p) {
    min_x = std::min(min_x, p.x_mm);
    max_x = std::max(max_x, p.x_mm);
    min_y = std::min(min_y, p.y_mm);
    max_y = std::max(max_y, p.y_mm);
  }
};

double cubicAt(double p0, double p1, double p2, double p3, double t) {
  const double u = 1.0 - t;
  return u * u * u * p0 + 3.0 * u * u * t * p1 + 3.0 * u * t * t * p2 + t * t * t * p3;
}

// The parameters in (0, 1) where one coordinate of a cubic turns: the roots
// of its derivative, a quadratic.
std::vector<double> turningPoints(double p0, double p1, double p2, double p3) {
  // The derivative over 3, as a t² + b t + c; the dropped factor moves no root. For 0, 1, 1, 0
  // this gives a = 0, b = -2, c = 1, so t = 0.5, where the cubic reaches 0.75 and not its control
  // points' 1.
  const double a = -p0 + 3.0 * p1 - 3.0 * p2 + p3;
  const double b = 2.0 * (p0 - 2.0 * p1 + p2);
  const double c = p1 - p0;
  std::vector<double> roots;
  const double scale = std::max({std::abs(a), std::abs(b), std::abs(c)});
  // All four values are equal, so the coordinate never moves and the end points already cover it.
  if (scale == 0.0) return roots;
  // Judged against the largest coefficient, so that the test holds at any size of outline. A
  // nearly vanished a would make the quadratic formula divide by almost nothing.
  if (std::abs(a) <= 1e-12 * scale) {
    if (b != 0.0) roots.push_back(-c / b);
  } else {
    const double discriminant = b * b - 4.0 * a * c;
    if (discriminant >= 0.0) {
      const double root = std::sqrt(discriminant);
      roots.push_back((-b + root) / (2.0 * a));
      roots.push_back((-b - root) / (2.0 * a));
    }
  }
  // The ends are left to the caller, which adds them itself. Written as a negation, the test drops
  // a NaN too.
  std::erase_if(roots, [](double t) { return !(t > 0.0 && t < 1.0); });
  return roots;
}

Box boundingBox(const Path& path) {
  Box box;
  box.add(path.start);
  PointMm from = path.start;
  for (const Segment& segment : path.segments) {
    box.add(segment.end);
    if (segment.kind == SegmentKind::Cubic) {
      const PointMm c1 = segment.control1;
      const PointMm c2 = segment.control2;
      const PointMm to = segment.end;
      std::vector<double> ts = turningPoints(from.x_mm, c1.x_mm, c2.x_mm, to.x_mm);
      const std::vector<double> ty = turningPoints(from.y_mm, c1.y_mm, c2.y_mm, to.y_mm);
      // Turns in x and in y can share one list: whichever coordinate gave t, the point there lies
      // on the curve and cannot push the box beyond it.
      ts.insert(ts.end(), ty.begin(), ty.end());
      for (const double t : ts) {
        box.add({cubicAt(from.x_mm, c1.x_mm, c2.x_mm, to.x_mm, t), cubicAt(from.y_mm, c1.y_mm, c2.y_mm, to.y_mm, t)});
      }
    }
    from = segment.end;
  }
  return box;
}

bool anyCutFile(const DesignOptions& options) { return options.svg_file || options.dxf_file; }

}  // namespace

SizeMm boundingSizeMm(const Path& path) {
  const Box box = boundingBox(path);
  return {box.max_x - box.min_x, box.max_y - box.min_y};
}

std::vector<CutPart> cutParts(const DesignOptions& options, const DesignNumbers& numbers) {
  std::vector<CutPart> parts;
  CutPlan plan = cutPlanOf(options);
  const bool trough = numbers.shape == Shape::Trough;
  const bool shaped_rib = options.thickness_mm || options.rib_depth_mm;
  const bool outline_files = anyCutFile(options) && options.pattern == CutPattern::Outline;
  const bool rib_asked = trough ? shaped_rib || options.kerf_mm > 0.0 || outline_files || options.stock_mm ||
                                      numbers.ribs
                                : shaped_rib || outline_files;
  // The plan from the options may name another piece, so it is set here and again for the petal.
  plan.piece = CutPiece::Rib;
  if (rib_asked && checkCutPlan(numbers.parabola, plan)) {
    CutPart rib;
    rib.kind = options.rib_depth_mm ? PartKind::Rib : PartKind::CutLine;
    rib.count = numbers.ribs ? numbers.ribs->count : 1;
    plan.span = CutSpan::Whole;
    rib.size = boundingSizeMm(cutOutlinePath(numbers.parabola, plan));
    plan.span = CutSpan::Half;
    rib.half = boundingSizeMm(cutOutlinePath(numbers.parabola, plan));
    parts.push_back(rib);
  }
  if (numbers.petals) {
    plan.piece = CutPiece::Petal;
    if (checkCutPlan(numbers.parabola, plan)) {
      CutPart petal;
      petal.kind = PartKind::Petal;
      petal.count = numbers.petals->count;
      petal.size = boundingSizeMm(cutOutlinePath(numbers.parabola, plan));
      parts.push_back(petal);
    }
  }
  return parts;
}

std::string partName(PartKind kind) {
  switch (kind) {
    case PartKind::Rib: return "Rib";
    case PartKind::CutLine: return "Cut line";
    case PartKind::Petal: return "Petal";
  }
  // Reached only by a value outside the enum.
  return "Part";
}

}  // namespace velquarin::design
