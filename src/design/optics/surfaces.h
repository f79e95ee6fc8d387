// The mirrors the tracer knows, as a closed set: each says where a ray from
// the sun enters its aperture, and where and with what normal it meets the
// mirror. A new kind of mirror (strips, tiles, petals) is a new alternative
// of `Surface`; the tracer visits the set once per batch of rays, so the
// calls inline.
#pragma once

#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>
#include <variant>
#include <vector>

#include "design/optics/ray_random.h"
#include "design/optics/vector3.h"

namespace velquarin::design::optics {

struct MirrorHit {
  Vector3 point;
  Vector3 normal;  // unit, on the side the light comes from
  double distance = 0.0;
};

namespace detail {

// The positive root t of a t² + b t + c = 0 when c ≤ 0 (the ray starts above
// the mirror), worked out without cancellation.
inline double positiveRoot(double a, double b, double c) {
  const double root = std::sqrt(std::max(0.0, b * b - 4.0 * a * c));
  if (b > 0.0) return -2.0 * c / (b + root);
  return (root - b) / (2.0 * a);
}

}  // namespace detail

// The trough: z = x²/(4F) for |x| ≤ a, unbounded along y.
struct ParabolicCylinder {
  double focal_mm = 0.0;
  double half_width_mm = 0.0;

  double rimHeightMm() const { return half_width_mm * half_width_mm / (4.0 * focal_mm); }
  // Per millimetre of length.
  double apertureArea() const { return 2.0 * half_width_mm; }
  [[gnu::always_inline]] Vector3 aperturePoint(RayRandom& random) const {
    return {half_width_mm * (2.0 * random.uniform() - 1.0), 0.0, rimHeightMm()};
  }
  [[gnu::always_inline]] std::optional<MirrorHit> hit(Vector3 origin, Vector3 d) const {
    const double four_f = 4.0 * focal_mm;
    const double a = d.x * d.x;
    const double b = 2.0 * origin.x * d.x - four_f * d.z;
    const double c = origin.x * origin.x - four_f * origin.z;
    if (c > 0.0) return std::nullopt;
    const double t = detail::positiveRoot(a, b, c);
    const Vector3 p = origin + t * d;
    if (!(std::abs(p.x) <= half_width_mm * (1.0 + 1e-12))) return std::nullopt;
    const double slope = -p.x / (2.0 * focal_mm);
    const double norm = 1.0 / std::sqrt(1.0 + slope * slope);
    return MirrorHit{p, {slope * norm, 0.0, norm}, t};
  }
};

// The dish: z = (x² + y²)/(4F) for x² + y² ≤ a².
struct Paraboloid {
  double focal_mm = 0.0;
  double half_width_mm = 0.0;

  double rimHeightMm() const { return half_width_mm * half_width_mm / (4.0 * focal_mm); }
  double apertureArea() const { return std::numbers::pi * half_width_mm * half_width_mm; }
  [[gnu::always_inline]] Vector3 aperturePoint(RayRandom& random) const {
    const double r = half_width_mm * std::sqrt(random.uniform());
    const double phi = 2.0 * std::numbers::pi * random.uniform();
    return {r * std::cos(phi), r * std::sin(phi), rimHeightMm()};
  }
  [[gnu::always_inline]] std::optional<MirrorHit> hit(Vector3 origin, Vector3 d) const {
    const double four_f = 4.0 * focal_mm;
    const double a = d.x * d.x + d.y * d.y;
    const double b = 2.0 * (origin.x * d.x + origin.y * d.y) - four_f * d.z;
    const double c = origin.x * origin.x + origin.y * origin.y - four_f * origin.z;
    if (c > 0.0) return std::nullopt;
    const double t = detail::positiveRoot(a, b, c);
    const Vector3 p = origin + t * d;
    if (!(p.x * p.x + p.y * p.y <= half_width_mm * half_width_mm * (1.0 + 1e-12))) return std::nullopt;
    const double sx = -p.x / (2.0 * focal_mm);
    const double sy = -p.y / (2.0 * focal_mm);
    const double norm = 1.0 / std::sqrt(1.0 + sx * sx + sy * sy);
    return MirrorHit{p, {sx * norm, sy * norm, norm}, t};
  }
};

// A trough of flat strips: in the cross-section a convex polyline whose
// vertices (the strips' edges) lie on the parabola, from rim to rim. A ray
// that starts above it leaves the region above it once, so the first strip
// whose plane it meets within the strip's own span is the one it hits;
// the search starts at the strip under the ray's start and walks towards
// where the ray meets each plane.
struct StripTrough {
  double focal_mm = 0.0;
  double half_width_mm = 0.0;
  std::vector<double> x_mm;  // the edges, ascending, rim to rim
  std::vector<double> z_mm;
  std::vector<double> slope;     // of each strip, dz/dx
  std::vector<Vector3> normal;   // of each strip, unit, upwards

  double rimHeightMm() const { return half_width_mm * half_width_mm / (4.0 * focal_mm); }
  double apertureArea() const { return 2.0 * half_width_mm; }
  [[gnu::always_inline]] Vector3 aperturePoint(RayRandom& random) const {
    return {half_width_mm * (2.0 * random.uniform() - 1.0), 0.0, rimHeightMm()};
  }
  std::optional<MirrorHit> hit(Vector3 origin, Vector3 d) const {
    const std::size_t strips = slope.size();
    std::size_t i = static_cast<std::size_t>(std::upper_bound(x_mm.begin() + 1, x_mm.end() - 1, origin.x) -
                                             (x_mm.begin() + 1));
    for (std::size_t walked = 0; walked <= strips; ++walked) {
      const double denominator = d.z - slope[i] * d.x;
      if (denominator >= 0.0) return std::nullopt;
      const double t = (z_mm[i] + slope[i] * (origin.x - x_mm[i]) - origin.z) / denominator;
      const double x = origin.x + t * d.x;
      if (x < x_mm[i]) {
        if (i == 0) return std::nullopt;
        --i;
      } else if (x > x_mm[i + 1]) {
        if (i + 1 == strips) return std::nullopt;
        ++i;
      } else {
        return MirrorHit{origin + t * d, normal[i], t};
      }
    }
    return std::nullopt;
  }
};

using Surface = std::variant<ParabolicCylinder, Paraboloid, StripTrough>;

}  // namespace velquarin::design::optics
