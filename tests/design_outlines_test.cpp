// The cut outlines checked against their definitions, computed here afresh:
// the distance to the parabola by Newton's method, the petal's half-width from
// the arc length, the kerf as the distance between two outlines.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "design/drawing/outlines.h"

using namespace velquarin;

namespace {

using velquarin::design::CutPiece;
using velquarin::design::CutPlan;
using velquarin::design::CutSpan;
using velquarin::design::Parabola;
using velquarin::design::Path;
using velquarin::design::PathClosure;
using velquarin::design::PointMm;
using velquarin::design::Segment;
using velquarin::design::SegmentKind;
using velquarin::design::kFitToleranceMm;

// What a dense polyline of a path's points may add to a distance measured to it.
constexpr double kSamplingMm = 1e-5;

PointMm along(PointMm p0, const Segment& s, double t) {
  if (s.kind == SegmentKind::Line) {
    return {p0.x_mm + t * (s.end.x_mm - p0.x_mm), p0.y_mm + t * (s.end.y_mm - p0.y_mm)};
  }
  const double u = 1.0 - t;
  const double b0 = u * u * u, b1 = 3 * u * u * t, b2 = 3 * u * t * t, b3 = t * t * t;
  return {b0 * p0.x_mm + b1 * s.control1.x_mm + b2 * s.control2.x_mm + b3 * s.end.x_mm,
          b0 * p0.y_mm + b1 * s.control1.y_mm + b2 * s.control2.y_mm + b3 * s.end.y_mm};
}

// Points along every segment, `per_segment` to each, ends included.
std::vector<PointMm> samples(const Path& path, int per_segment) {
  std::vector<PointMm> points{path.start};
  PointMm begin = path.start;
  for (const Segment& s : path.segments) {
    for (int i = 1; i <= per_segment; ++i) points.push_back(along(begin, s, static_cast<double>(i) / per_segment));
    begin = s.end;
  }
  return points;
}

double distance(PointMm a, PointMm b) { return std::hypot(a.x_mm - b.x_mm, a.y_mm - b.y_mm); }

double distanceToSegment(PointMm q, PointMm a, PointMm b) {
  const double dx = b.x_mm - a.x_mm, dy = b.y_mm - a.y_mm;
  const double len2 = dx * dx + dy * dy;
  const double t = len2 == 0 ? 0 : std::clamp(((q.x_mm - a.x_mm) * dx + (q.y_mm - a.y_mm) * dy) / len2, 0.0, 1.0);
  return distance(q, {a.x_mm + t * dx, a.y_mm + t * dy});
}

double distanceToPolyline(PointMm q, const std::vector<PointMm>& line) {
  double best = INFINITY;
  for (std::size_t i = 1; i < line.size(); ++i) best = std::min(best, distanceToSegment(q, line[i - 1], line[i]));
  return best;
}

// The distance from q to the curve y = x²/(4F), over all x.
double distanceToParabola(const Parabola& p, PointMm q) {
  const double f = p.focal_mm;
  double x = q.x_mm;
  for (int i = 0; i < 60; ++i) {
    // Zero of (P(x) − q)·P'(x); its derivative is positive on the convex side.
    const double y = x * x / (4 * f);
    const double g = (x - q.x_mm) + (y - q.y_mm) * x / (2 * f);
    const double dg = 1 + x * x / (4 * f * f) + (y - q.y_mm) / (2 * f);
    x -= g / dg;
  }
  return distance(q, {x, x * x / (4 * f)});
}

void expectConnected(const Path& path) {
  ASSERT_FALSE(path.segments.empty());
  if (path.closure == PathClosure::Closed) {
    EXPECT_EQ(path.segments.back().end.x_mm, path.start.x_mm);
    EXPECT_EQ(path.segments.back().end.y_mm, path.start.y_mm);
  }
}

struct Design {
  const char* name;
  Parabola parabola;
};

// Small and large, shallow and deep: F and a in mm.
const Design kDesigns[] = {
    {"3 m trough, 90 degree rim", {750, 1500}},
    {"small deep dish", {50, 120}},
    {"tiny", {20, 15}},
    {"shallow 10 m", {8000, 5000}},
    {"1.2 m, f/0.25", {300, 600}},
};

TEST(OffsetCurve, EveryPointLiesTheThicknessAwayFromTheParabola) {
  for (const Design& d : kDesigns) {
    const Parabola& p = d.parabola;
    for (const double t_mm : {0.0, 0.5, 3.0, 18.0, 0.95 * p.focal_mm}) {
      SCOPED_TRACE(std::string(d.name) + ", thickness " + std::to_string(t_mm));
      const Path cut = velquarin::design::cutLinePath(p, t_mm);
      expectConnected(cut);
      EXPECT_EQ(cut.closure, PathClosure::Open);
      double worst = 0;
      for (const PointMm q : samples(cut, 64)) {
        worst = std::max(worst, std::abs(distanceToParabola(p, q) - t_mm));
        // Away from the focus: on or below the curve.
        EXPECT_LE(q.y_mm, q.x_mm * q.x_mm / (4 * p.focal_mm) + 1e-9);
      }
      EXPECT_LE(worst, kFitToleranceMm);
      // Rim to rim: it ends where the rims' normals reach the thickness.
      const double a = p.half_width_mm;
      const double u = a / (2 * p.focal_mm), n = std::sqrt(1 + u * u);
      const PointMm rim{a + t_mm * u / n, a * a / (4 * p.focal_mm) - t_mm / n};
      EXPECT_NEAR(cut.segments.back().end.x_mm, rim.x_mm, 1e-9);
      EXPECT_NEAR(cut.segments.back().end.y_mm, rim.y_mm, 1e-9);
      EXPECT_NEAR(cut.start.x_mm, -rim.x_mm, 1e-9);
      EXPECT_NEAR(cut.start.y_mm, rim.y_mm, 1e-9);
      // And it misses none of the offset curve: each true point is on it.
      const std::vector<PointMm> dense = samples(cut, 1024);
      for (int i = 0; i <= 400; ++i) {
        const double x = -a + 2 * a * i / 400;
        const double ux = x / (2 * p.focal_mm), nx = std::sqrt(1 + ux * ux);
        const PointMm truth{x + t_mm * ux / nx, x * x / (4 * p.focal_mm) - t_mm / nx};
        ASSERT_LE(distanceToPolyline(truth, dense), kFitToleranceMm + kSamplingMm) << x;
      }
    }
  }
}

TEST(OffsetCurve, WithoutThicknessIsTheParabolaItself) {
  const Parabola p{750, 1500};
  const Path cut = velquarin::design::cutLinePath(p, 0.0);
  for (const PointMm q : samples(cut, 32)) EXPECT_NEAR(q.y_mm, q.x_mm * q.x_mm / 3000, 1e-9);
}

TEST(RibOutline, CutLineEndsAndABackEdgeTheDepthBelowItsLowestPoint) {
  for (const Design& d : kDesigns) {
    SCOPED_TRACE(d.name);
    const Parabola& p = d.parabola;
    const double t_mm = 6, depth_mm = 40;
    const Path rib = velquarin::design::ribOutlinePath(p, t_mm, depth_mm);
    EXPECT_EQ(rib.closure, PathClosure::Closed);
    expectConnected(rib);
    const Path cut = velquarin::design::cutLinePath(p, t_mm);
    const PointMm right_top = cut.segments.back().end;
    const double back_y = -t_mm - depth_mm;  // the cut line is lowest at the vertex, −T
    // Clockwise: the cut line, then the right end, back edge and left end.
    ASSERT_EQ(rib.segments.size(), cut.segments.size() + 3);
    const auto& tail = rib.segments;
    const std::size_t n = cut.segments.size();
    const PointMm expected[] = {{right_top.x_mm, back_y}, {-right_top.x_mm, back_y}, cut.start};
    for (std::size_t i = 0; i < 3; ++i) {
      EXPECT_EQ(tail[n + i].kind, SegmentKind::Line);
      EXPECT_NEAR(tail[n + i].end.x_mm, expected[i].x_mm, 1e-9);
      EXPECT_NEAR(tail[n + i].end.y_mm, expected[i].y_mm, 1e-9);
    }
    for (const PointMm q : samples(rib, 16)) EXPECT_GE(q.y_mm, back_y - 1e-9);
  }
}

TEST(PetalOutline, HalfWidthIsPiTimesTheRadiusAtTheArcLengthOverN) {
  for (const Design& d : kDesigns) {
    const Parabola& p = d.parabola;
    const double a = p.half_width_mm;
    const double rim_s = velquarin::design::arcLengthFromVertexMm(p, a);
    for (const int n : {3, 8, 24}) {
      for (const double hole_mm : {0.0, 0.3 * a}) {
        SCOPED_TRACE(std::string(d.name) + ", petals " + std::to_string(n) + ", hole " + std::to_string(hole_mm));
        const Path petal = velquarin::design::petalOutlinePath(p, n, hole_mm, velquarin::design::PetalForm::Gore);
        EXPECT_EQ(petal.closure, PathClosure::Closed);
        expectConnected(petal);
        // The arc length from the vertex at which a radius is reached, by the
        // closed form, and the half-width there.
        const auto arc = [&](double x) {
          const double u = x / (2 * p.focal_mm);
          return x / 2 * std::sqrt(1 + u * u) + p.focal_mm * std::asinh(u);
        };
        const double start_s = arc(hole_mm);
        EXPECT_NEAR(rim_s, arc(a), 1e-9 * rim_s);
        for (const PointMm q : samples(petal, 64)) {
          ASSERT_GE(q.y_mm, start_s - 1e-9);
          ASSERT_LE(q.y_mm, rim_s + 1e-9);
          // On an edge where |x| = πx(s)/N: find the radius whose arc is s = y.
          double lo = 0, hi = a;
          for (int i = 0; i < 80; ++i) (arc((lo + hi) / 2) < q.y_mm ? lo : hi) = (lo + hi) / 2;
          const double edge_error = std::abs(std::abs(q.x_mm) - std::numbers::pi * lo / n);
          const double end_error = std::min(std::abs(q.y_mm - rim_s), hole_mm > 0 ? std::abs(q.y_mm - start_s) : INFINITY);
          ASSERT_LE(std::min(edge_error, end_error), kFitToleranceMm) << q.x_mm << ", " << q.y_mm;
          if (edge_error > kFitToleranceMm) {
            ASSERT_LE(std::abs(q.x_mm), std::numbers::pi * lo / n + kFitToleranceMm);
          }
        }
        const double rim_half = std::numbers::pi * a / n;
        EXPECT_NEAR(velquarin::design::petalHalfWidthMm(p, n, rim_s), rim_half, 1e-9 * rim_half);
        // The corners: the rim end is the petal's widest, 2πa/N across.
        double widest = 0;
        for (const Segment& s : petal.segments) widest = std::max(widest, s.end.x_mm);
        EXPECT_NEAR(widest, rim_half, 1e-6);
      }
    }
  }
}

// Whether q is inside the closed polygon.
bool inside(PointMm q, const std::vector<PointMm>& polygon) {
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

TEST(Kerf, TheOutlineMovesOutwardByHalfTheKerfCornersIncluded) {
  struct Case {
    const char* name;
    Parabola parabola;
    CutPlan plan;
  };
  const Case cases[] = {
      {"rib", {750, 1500}, {.thickness_mm = 3, .rib_depth_mm = 50, .kerf_mm = 0.2}},
      {"rib, wide kerf", {50, 120}, {.thickness_mm = 1, .rib_depth_mm = 20, .kerf_mm = 6}},
      {"cut line alone", {300, 600}, {.thickness_mm = 2, .kerf_mm = 3}},
      {"parabola alone", {300, 600}, {.kerf_mm = 0.15}},
      {"petal", {300, 600}, {.kerf_mm = 0.3, .petals = 12, .piece = CutPiece::Petal}},
      {"petal with a hole", {50, 120}, {.kerf_mm = 4, .petals = 6, .hole_radius_mm = 30, .piece = CutPiece::Petal}},
      {"half rib", {750, 1500}, {.thickness_mm = 3, .rib_depth_mm = 50, .kerf_mm = 3.175, .span = CutSpan::Half}},
      {"half cut line", {300, 600}, {.thickness_mm = 2, .kerf_mm = 3, .span = CutSpan::Half}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(velquarin::design::checkCutPlan(c.parabola, c.plan).ok());
    CutPlan plain = c.plan;
    plain.kerf_mm = 0;
    const Path outline = velquarin::design::cutOutlinePath(c.parabola, plain);
    const Path kerfed = velquarin::design::cutOutlinePath(c.parabola, c.plan);
    expectConnected(kerfed);
    EXPECT_EQ(kerfed.closure, outline.closure);
    const std::vector<PointMm> original = samples(outline, 256);
    const std::vector<PointMm> moved = samples(kerfed, 256);
    const double half = c.plan.kerf_mm / 2;
    for (const PointMm q : samples(kerfed, 32)) {
      ASSERT_NEAR(distanceToPolyline(q, original), half, 2 * kFitToleranceMm) << q.x_mm << ", " << q.y_mm;
      if (outline.closure == PathClosure::Closed) {
        ASSERT_FALSE(inside(q, original));
      } else {
        // Outward from the open line is towards the focus: above the cut line.
        ASSERT_GT(q.y_mm, q.x_mm * q.x_mm / (4 * c.parabola.focal_mm) - c.plan.thickness_mm);
      }
    }
    // And every point of the outline has the kerfed one half a kerf away.
    if (outline.closure == PathClosure::Closed) {
      for (const PointMm q : samples(outline, 32)) ASSERT_NEAR(distanceToPolyline(q, moved), half, 2 * kFitToleranceMm);
    }
  }
}

TEST(HalfOutline, IsTheWholesRightPartClosedAlongTheAxis) {
  for (const Design& d : kDesigns) {
    for (const double kerf_mm : {0.0, 3.175}) {
      for (const double depth_mm : {0.0, 40.0}) {
        SCOPED_TRACE(std::string(d.name) + ", kerf " + std::to_string(kerf_mm) + ", depth " + std::to_string(depth_mm));
        const Parabola& p = d.parabola;
        const CutPlan whole_plan{.thickness_mm = 6, .rib_depth_mm = depth_mm, .kerf_mm = kerf_mm};
        CutPlan half_plan = whole_plan;
        half_plan.span = CutSpan::Half;
        const Path whole = velquarin::design::cutOutlinePath(p, whole_plan);
        const Path half = velquarin::design::cutOutlinePath(p, half_plan);
        expectConnected(half);
        EXPECT_EQ(half.closure, whole.closure);
        const std::vector<PointMm> whole_line = samples(whole, 64);
        const std::vector<PointMm> half_line = samples(half, 64);
        // Right of the axis, the two are one line.
        for (const PointMm q : samples(half, 16)) {
          if (q.x_mm > 0) {
            ASSERT_LE(distanceToPolyline(q, whole_line), 1e-6) << q.x_mm << ", " << q.y_mm;
          }
        }
        for (const PointMm q : samples(whole, 16)) {
          if (q.x_mm > 0) {
            ASSERT_LE(distanceToPolyline(q, half_line), 1e-6) << q.x_mm << ", " << q.y_mm;
          }
        }
        const double k = kerf_mm / 2;
        if (depth_mm == 0) {
          // The line alone starts on the axis, at its lowest point.
          EXPECT_EQ(half.start.x_mm, 0.0);
          EXPECT_NEAR(half.start.y_mm, k - 6, 1e-9);
          continue;
        }
        // Left of it, the edge along the axis from the back edge up to the
        // cut line's lowest point, moved out by half the kerf.
        double least_x = INFINITY;
        for (const PointMm q : samples(half, 16)) {
          least_x = std::min(least_x, q.x_mm);
          if (q.x_mm <= 0) {
            ASSERT_NEAR(distanceToSegment(q, {0, -6 - depth_mm}, {0, -6}), k, velquarin::design::kFitToleranceMm);
          }
        }
        EXPECT_NEAR(least_x, -k, 1e-9);
        if (kerf_mm == 0) {
          const std::vector<Segment>& tail = half.segments;
          ASSERT_GE(tail.size(), 2u);
          EXPECT_EQ(tail.end()[-2].end.x_mm, 0.0);
          EXPECT_EQ(tail.end()[-2].end.y_mm, -6 - depth_mm);
          EXPECT_EQ(tail.back().end.x_mm, 0.0);
          EXPECT_EQ(tail.back().end.y_mm, -6.0);
        }
      }
    }
  }
}

TEST(CutPlanCheck, RefusesWhatMakesNoOutlineNamingTheOption) {
  struct Case {
    CutPlan plan;
    const char* option;  // nullptr: accepted
  };
  const Parabola p{300, 600};
  const Case cases[] = {
      {{.thickness_mm = 5, .rib_depth_mm = 40, .kerf_mm = 0.2}, nullptr},
      {{.thickness_mm = 299.9}, nullptr},
      {{.thickness_mm = 300}, "--thickness"},
      {{.thickness_mm = 450}, "--thickness"},
      {{.thickness_mm = -1}, "--thickness"},
      {{.thickness_mm = NAN}, "--thickness"},
      {{.rib_depth_mm = -5}, "--rib-depth"},
      {{.kerf_mm = -0.1}, "--kerf"},
      {{.kerf_mm = INFINITY}, "--kerf"},
      {{.kerf_mm = 1199}, nullptr},
      {{.kerf_mm = 1200}, "--kerf"},  // the offset towards the focus folds past 2F
      {{.thickness_mm = 5, .rib_depth_mm = 4, .kerf_mm = 4}, "--kerf"},
      {{.kerf_mm = 0.3, .petals = 12, .piece = CutPiece::Petal}, nullptr},
      {{.kerf_mm = 320, .petals = 12, .piece = CutPiece::Petal}, "--kerf"},  // wider than the petal
      {{.petals = 12, .hole_radius_mm = 599, .piece = CutPiece::Petal}, nullptr},
      {{.petals = 12, .hole_radius_mm = 600, .piece = CutPiece::Petal}, "--hole"},
      {{.petals = 12, .hole_radius_mm = -1, .piece = CutPiece::Petal}, "--hole"},
      {{.petals = 0, .piece = CutPiece::Petal}, "--pattern"},
  };
  for (const Case& c : cases) {
    const auto status = velquarin::design::checkCutPlan(p, c.plan);
    if (c.option == nullptr) {
      EXPECT_TRUE(status.ok()) << status.error();
    } else {
      ASSERT_FALSE(status.ok()) << c.option;
      EXPECT_EQ(status.error().rfind(std::string(c.option) + ": ", 0), 0u) << status.error();
      EXPECT_EQ(status.error().find('\n'), std::string::npos);
    }
  }
}

}  // namespace

// Far from the origin the points are rounded by more than the fitting
// tolerance; the fit stops where halving gains nothing instead of halving
// every span to its deepest (16 million spans, gigabytes, at these sizes).
TEST(OffsetCurve, FittingAHugeCurveStaysSmall) {
  for (const double half_width_mm : {1e10, 1e12, 1e14}) {
    const Parabola parabola{half_width_mm / 2.0, half_width_mm};
    EXPECT_LT(design::cutLinePath(parabola, 1.0).segments.size(), 1000u) << half_width_mm;
    EXPECT_LT(design::petalOutlinePath(parabola, 12, 0.0, design::PetalForm::Gore).segments.size(), 1000u) << half_width_mm;
  }
}
