#include "design/model/facets.h"

#include <algorithm>
#include <array>
#include <limits>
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

double cosSlopeAt(const Parabola& parabola, double x_mm) { return 1.0 / std::hypot(1.0, x_mm / (2.0 * parabola.focal_mm)); }

// The plan radius x of a ring's centres whose tiles' inner sides are at r:
// x − (S/2)·cosβ(x) = r, by bisection (the left side grows with x).
double ringCentreMm(const Parabola& parabola, double inner_mm, double side_mm) {
  double low = inner_mm;
  double high = inner_mm + 0.5 * side_mm;
  for (int i = 0; i < 200 && high - low > 1e-13 * std::max(1.0, high); ++i) {
    const double middle = 0.5 * (low + high);
    (middle - 0.5 * side_mm * cosSlopeAt(parabola, middle) < inner_mm ? low : high) = middle;
  }
  return 0.5 * (low + high);
}

struct Point3 {
  double x = 0.0;
  double y = 0.0;
  double z = 0.0;
};

// How far from the axis a ray from the corner at `at` of a flat mirror of
// unit normal n lands in the plane z = F, coming in at the angle δ off the
// axis from the azimuth ψ; infinite when it never gets there.
double landingRadiusMm(Point3 at, Point3 n, double focal_mm, double delta_rad, double psi_rad) {
  const double dx = std::sin(delta_rad) * std::cos(psi_rad);
  const double dy = std::sin(delta_rad) * std::sin(psi_rad);
  const double dz = -std::cos(delta_rad);
  const double along = dx * n.x + dy * n.y + dz * n.z;
  const double rx = dx - 2.0 * along * n.x;
  const double ry = dy - 2.0 * along * n.y;
  const double rz = dz - 2.0 * along * n.z;
  const double t = (focal_mm - at.z) / rz;
  if (!(t >= 0.0) || !std::isfinite(t)) return std::numeric_limits<double>::infinity();
  return std::hypot(at.x + t * rx, at.y + t * ry);
}

// The farthest landing over the edge of the sun's cone: sampled around it,
// each sampled peak then refined by a golden-section search.
double farthestLandingMm(Point3 at, Point3 n, double focal_mm, double delta_rad) {
  if (delta_rad == 0.0) return landingRadiusMm(at, n, focal_mm, 0.0, 0.0);
  constexpr std::size_t kSamples = 48;
  constexpr double kStep = 2.0 * std::numbers::pi / kSamples;
  std::array<double, kSamples> sampled{};
  for (std::size_t i = 0; i < kSamples; ++i) sampled[i] = landingRadiusMm(at, n, focal_mm, delta_rad, double(i) * kStep);
  double farthest = *std::max_element(sampled.begin(), sampled.end());
  if (!std::isfinite(farthest)) return farthest;
  const double golden = (std::sqrt(5.0) - 1.0) / 2.0;
  for (std::size_t i = 0; i < kSamples; ++i) {
    if (sampled[i] < sampled[(i + kSamples - 1) % kSamples] || sampled[i] < sampled[(i + 1) % kSamples]) continue;
    double low = (double(i) - 1.0) * kStep;
    double high = (double(i) + 1.0) * kStep;
    double left = high - golden * (high - low);
    double right = low + golden * (high - low);
    double at_left = landingRadiusMm(at, n, focal_mm, delta_rad, left);
    double at_right = landingRadiusMm(at, n, focal_mm, delta_rad, right);
    while (high - low > 1e-9) {
      if (at_left >= at_right) {
        high = right;
        right = left;
        at_right = at_left;
        left = high - golden * (high - low);
        at_left = landingRadiusMm(at, n, focal_mm, delta_rad, left);
      } else {
        low = left;
        left = right;
        at_left = at_right;
        right = low + golden * (high - low);
        at_right = landingRadiusMm(at, n, focal_mm, delta_rad, right);
      }
    }
    farthest = std::max({farthest, at_left, at_right});
  }
  return farthest;
}

// The largest whole size from `low_mm` to `high_mm` that `keeps`, for a test
// that holds up to some size and fails beyond it (larger facets throw larger
// images); none when even the smallest fails. Bisects over whole millimetres.
template <typename Keeps>
std::optional<double> largestWholeMmKept(double low_mm, double high_mm, const Keeps& keeps) {
  if (high_mm < low_mm || !keeps(low_mm)) return std::nullopt;
  if (keeps(high_mm)) return high_mm;
  while (high_mm - low_mm > 1.0) {
    const double middle_mm = std::floor(0.5 * (low_mm + high_mm));
    (keeps(middle_mm) ? low_mm : high_mm) = middle_mm;
  }
  return low_mm;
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
  const double arc_mm = 2.0 * arcLengthFromVertexMm(parabola, parabola.half_width_mm);
  return largestWholeMmKept(std::max(1.0, std::ceil(arc_mm / kMostStrips)), std::floor(2.0 * parabola.half_width_mm),
                            keeps);
}

TileLayout tileLayout(const Parabola& parabola, double side_mm, double gap_mm) {
  TileLayout layout;
  layout.side_mm = side_mm;
  layout.gap_mm = gap_mm;
  const double a = parabola.half_width_mm;
  const double half = 0.5 * side_mm;
  layout.rings.push_back({0.0, 0.0, half * std::numbers::sqrt2, 1.0, 1});
  double covered_mm2 = side_mm * side_mm;
  for (;;) {
    TileRing ring;
    ring.inner_mm = layout.rings.back().outer_mm + gap_mm;
    ring.centre_mm = ringCentreMm(parabola, ring.inner_mm, side_mm);
    ring.cos_slope = cosSlopeAt(parabola, ring.centre_mm);
    ring.outer_mm = std::hypot(ring.centre_mm + half * ring.cos_slope, half);
    if (!(ring.outer_mm <= a)) break;
    ring.tiles = static_cast<int>(std::floor(2.0 * std::numbers::pi * ring.inner_mm / (side_mm + gap_mm)));
    covered_mm2 += ring.tiles * side_mm * side_mm * ring.cos_slope;
    layout.rings.push_back(ring);
  }
  for (const TileRing& ring : layout.rings) layout.count += ring.tiles;
  layout.fill_factor = covered_mm2 / (std::numbers::pi * a * a);
  return layout;
}

double smallestTileSideMm(const Parabola& parabola) {
  const double a = parabola.half_width_mm;
  return std::sqrt(std::numbers::pi * a * a / (kMostTiles * cosSlopeAt(parabola, a)));
}

std::optional<double> tileCatchAllDiscMm(const Parabola& parabola, const TileLayout& layout,
                                         double sun_half_angle_rad) {
  const double f = parabola.focal_mm;
  const double half = 0.5 * layout.side_mm;
  double farthest = 0.0;
  for (const TileRing& ring : layout.rings) {
    // The ring's tile at azimuth 0: its centre, its unit vectors up the
    // meridian and along the circle (y), and its normal. Its corners mirror
    // in y, as does the sun's cone, so two corners stand for four.
    const double c = ring.cos_slope;
    const double s = ring.centre_mm / (2.0 * f) * c;
    const Point3 centre{ring.centre_mm, 0.0, ring.centre_mm * ring.centre_mm / (4.0 * f)};
    const Point3 normal{-s, 0.0, c};
    for (const double u : {-half, half}) {
      const Point3 corner{centre.x + u * c, half, centre.z + u * s};
      farthest = std::max(farthest, farthestLandingMm(corner, normal, f, sun_half_angle_rad));
    }
  }
  if (!std::isfinite(farthest)) return std::nullopt;
  return 2.0 * farthest;
}

std::optional<double> widestTileForDiscMm(const Parabola& parabola, double gap_mm, double disc_mm,
                                          double sun_half_angle_rad) {
  auto keeps = [&](double side_mm) {
    const std::optional<double> disc = tileCatchAllDiscMm(parabola, tileLayout(parabola, side_mm, gap_mm),
                                                          sun_half_angle_rad);
    return disc && *disc <= disc_mm;
  };
  return largestWholeMmKept(std::max({1.0, std::floor(gap_mm) + 1.0, std::ceil(smallestTileSideMm(parabola))}),
                            std::floor(std::numbers::sqrt2 * parabola.half_width_mm), keeps);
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
