#include "design/model/facets.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace velquarin::design {

namespace {

// The edge point beyond x0 whose chord from x0 is W long, by bisection on
// the chord's length (it grows with the abscissa).
double nextEdgeMm(const Parabola& parabola, double x0_mm, double width_mm) {
  const double z0 = heightAtMm(parabola, x0_mm);
  double low = x0_mm;
  double high = x0_mm + width_mm;
  for (int i = 0; i < 200 && high - low > 1e-12 * std::max(1.0, high); ++i) {
    const double middle = 0.5 * (low + high);
    (std::hypot(middle - x0_mm, heightAtMm(parabola, middle) - z0) < width_mm ? low : high) = middle;
  }
  return 0.5 * (low + high);
}

struct Point2 {
  double x = 0.0;
  double z = 0.0;
};

// Half the tube a flat strip from p to q needs: the largest distance from the
// focus of the rays it reflects at its edges from the sun's edge directions.
double stripHalfImageMm(Point2 p, Point2 q, double focal_mm, double delta_rad) {
  double nx = -(q.z - p.z);
  double nz = q.x - p.x;
  const double norm = std::hypot(nx, nz);
  nx /= norm;
  nz /= norm;
  double widest = 0.0;
  for (const Point2 at : {p, q}) {
    for (const double angle : {-delta_rad, delta_rad}) {
      const double dx = std::sin(angle);
      const double dz = -std::cos(angle);
      const double along = dx * nx + dz * nz;
      const double rx = dx - 2.0 * along * nx;
      const double rz = dz - 2.0 * along * nz;
      widest = std::max(widest, std::abs(-at.x * rz - (focal_mm - at.z) * rx));
    }
  }
  return widest;
}

}  // namespace

StripLayout stripLayout(const Parabola& parabola, double width_mm) {
  StripLayout layout;
  layout.width_mm = width_mm;
  const double a = parabola.half_width_mm;
  double x = std::min(0.5 * width_mm, a);
  layout.edges.push_back({x, arcLengthFromVertexMm(parabola, x)});
  int per_side = 0;
  while (x < a) {
    const double next = nextEdgeMm(parabola, x, width_mm);
    ++per_side;
    if (next >= a) {
      layout.outermost_width_mm = std::hypot(a - x, heightAtMm(parabola, a) - heightAtMm(parabola, x));
      x = a;
    } else {
      x = next;
    }
    layout.edges.push_back({x, arcLengthFromVertexMm(parabola, x)});
  }
  if (per_side == 0) layout.outermost_width_mm = 2.0 * a;
  layout.count = 1 + 2 * per_side;
  return layout;
}

double stripCatchAllTubeMm(const Parabola& parabola, const StripLayout& layout, double sun_half_angle_rad) {
  const double f = parabola.focal_mm;
  auto point = [&](double x_mm) { return Point2{x_mm, heightAtMm(parabola, x_mm)}; };
  // The centre strip, then one side's: the other side mirrors it.
  const double centre = layout.edges.front().x_mm;
  double widest = stripHalfImageMm(point(-centre), point(centre), f, sun_half_angle_rad);
  for (std::size_t i = 0; i + 1 < layout.edges.size(); ++i) {
    widest = std::max(widest, stripHalfImageMm(point(layout.edges[i].x_mm), point(layout.edges[i + 1].x_mm), f,
                                               sun_half_angle_rad));
  }
  return 2.0 * widest;
}

std::optional<double> widestStripForTubeMm(const Parabola& parabola, double tube_mm, double sun_half_angle_rad) {
  auto keeps = [&](double w_mm) {
    return stripCatchAllTubeMm(parabola, stripLayout(parabola, w_mm), sun_half_angle_rad) <= tube_mm;
  };
  // Wider strips throw wider images: bisect over whole millimetres.
  const double arc_mm = 2.0 * arcLengthFromVertexMm(parabola, parabola.half_width_mm);
  double low = std::max(1.0, std::ceil(arc_mm / kMostStrips));
  double high = std::floor(2.0 * parabola.half_width_mm);
  if (high < low || !keeps(low)) return std::nullopt;
  if (keeps(high)) return high;
  while (high - low > 1.0) {
    const double middle = std::floor(0.5 * (low + high));
    (keeps(middle) ? low : high) = middle;
  }
  return low;
}

double stiffPetalFocalMm(double focal_mm, int petals) {
  const double c = std::cos(std::numbers::pi / petals);
  return focal_mm * c * c;
}

double stiffPetalHalfWidthMm(double half_width_mm, int petals, double u_mm) {
  const double k = std::numbers::pi / petals;
  if (u_mm <= half_width_mm * std::cos(k)) return u_mm * std::tan(k);
  return std::sqrt(std::max(0.0, half_width_mm * half_width_mm - u_mm * u_mm));
}

std::vector<Path> stripTickPaths(const Parabola& parabola, const StripLayout& layout, TickSides sides) {
  std::vector<Path> ticks;
  auto tick = [&](double x_mm) {
    const double slope = x_mm / (2.0 * parabola.focal_mm);
    const double norm = std::hypot(1.0, slope);
    const double half = 0.5 * kStripTickMm;
    const double nx = -slope / norm * half;
    const double ny = 1.0 / norm * half;
    const double y_mm = heightAtMm(parabola, x_mm);
    Path path;
    path.start = {x_mm - nx, y_mm - ny};
    path.segments.push_back({SegmentKind::Line, {}, {}, {x_mm + nx, y_mm + ny}});
    ticks.push_back(std::move(path));
  };
  if (sides == TickSides::Both) {
    for (auto edge = layout.edges.rbegin(); edge != layout.edges.rend(); ++edge) tick(-edge->x_mm);
  }
  for (const StripEdge& edge : layout.edges) tick(edge.x_mm);
  return ticks;
}

}  // namespace velquarin::design
