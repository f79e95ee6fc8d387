// The design command's parabola, in double precision and millimetres: the
// curve y = x²/(4F) with its vertex at the origin, opening upwards, cut off at
// the rims x = ±a. Independent of the screens' single-precision arithmetic.
#pragma once

#include "design/model/path.h"

namespace velquarin::design {

struct Parabola {
  double focal_mm = 0.0;       // F
  double half_width_mm = 0.0;  // a, half the aperture
};

// y at abscissa x.
double heightAtMm(const Parabola& parabola, double x_mm);
// The vertex-to-rim-plane depth H = a²/(4F).
double depthMm(const Parabola& parabola);
// The rim angle ψ at the focus, between the axis and the rim: tan(ψ/2) = W/(4F).
double rimAngleRad(const Parabola& parabola);
// The arc length along the curve from the vertex to abscissa x (x ≥ 0):
// (x/2)√(1 + u²) + F·asinh(u), u = x/(2F).
double arcLengthFromVertexMm(const Parabola& parabola, double x_mm);
// The inverse: the abscissa x ≥ 0 at which the arc length from the vertex is s ≥ 0.
double abscissaAtArcLengthMm(const Parabola& parabola, double s_mm);

// The curve from x_from to x_to as cubic Béziers: a parabola arc is exactly a
// quadratic Bézier, raised here to cubic, so the path is the true curve; it is
// cut into `segments` equal spans only to keep each one short.
Path parabolaPath(const Parabola& parabola, double from_x_mm, double to_x_mm, int segments);

}  // namespace velquarin::design
