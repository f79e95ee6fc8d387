/*
 * Evaluates y = x²/(4F) and what follows from it: depth, rim angle, arc length and its inverse,
 * and the outline as cubic segments. The functions keep no state and divide by the focal length,
 * so it must not be zero.
 */
#include "design/model/parabola.h"

#include <cmath>

namespace velquarin::design {

double heightAtMm(const Parabola& parabola, double x_mm) {
  return x_mm * x_mm / (4.0 * parabola.focal_mm);
}

double depthMm(const Parabola& parabola) { return heightAtMm(parabola, parabola.half_width_mm); }

double rimAngleRad(const Parabola& parabola) {
  return 2.0 * std::atan(parabola.half_width_mm / (2.0 * parabola.focal_mm));
}

double arcLengthFromVertexMm(const Parabola& parabola, double x_mm) {
  const double u = x_mm / (2.0 * parabola.focal_mm);
  return 0.5 * x_mm * std::sqrt(1.0 + u * u) + parabola.focal_mm * std::asinh(u);
}

double abscissaAtArcLengthMm(const Parabola& parabola, double s_mm) {
  // Zero and negative lengths both give the vertex.
  if (s_mm <= 0.0) return 0.0;
  // ds/dx = √(1 + u²) ≥ 1, so x ≤ s; Newton from x = s converges from above
  // because the arc length is convex in x.
  double x_mm = s_mm;
  for (int step = 0; step < 100; ++step) {
    const double u = x_mm / (2.0 * parabola.focal_mm);
    const double next_mm = x_mm - (arcLengthFromVertexMm(parabola, x_mm) - s_mm) / std::sqrt(1.0 + u * u);
    // The steps should only go down; once rounding stops that, x is as close as it will get. The
    // negated test also ends the loop on a NaN.
    if (!(next_mm < x_mm)) break;
    x_mm = next_mm;
  }
  return x_mm;
}

// With F = 250, one segment from x = 0 to 100 ends at (100, 10). The tangents meet at (50, 0), and
// going two thirds of the way there from each end gives the controls (33.3, 0) and (66.7, 3.33).
Path parabolaPath(const Parabola& parabola, double from_x_mm, double to_x_mm, int segments) {
  Path path;
  path.start = {from_x_mm, heightAtMm(parabola, from_x_mm)};
  PointMm begin = path.start;
  for (int i = 1; i <= segments; ++i) {
    const double end_x_mm = from_x_mm + (to_x_mm - from_x_mm) * i / segments;
    const PointMm end{end_x_mm, heightAtMm(parabola, end_x_mm)};
    // The quadratic's control point is where the tangents at the two ends meet.
    const PointMm control{(begin.x_mm + end.x_mm) / 2.0, begin.x_mm * end.x_mm / (4.0 * parabola.focal_mm)};
    path.segments.push_back({SegmentKind::Cubic,
                             {begin.x_mm + 2.0 / 3.0 * (control.x_mm - begin.x_mm),
                              begin.y_mm + 2.0 / 3.0 * (control.y_mm - begin.y_mm)},
                             {end.x_mm + 2.0 / 3.0 * (control.x_mm - end.x_mm),
                              end.y_mm + 2.0 / 3.0 * (control.y_mm - end.y_mm)},
                             end});
    begin = end;
  }
  return path;
}

}  // namespace velquarin::design
