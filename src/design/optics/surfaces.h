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

// How far along d a ray from above the paraboloid z = (x² + y²)/(4F) meets it;
// none when the ray starts below it.
[[gnu::always_inline]] inline std::optional<double> paraboloidEntry(double focal_mm, Vector3 origin, Vector3 d) {
  const double four_f = 4.0 * focal_mm;
  const double a = d.x * d.x + d.y * d.y;
  const double b = 2.0 * (origin.x * d.x + origin.y * d.y) - four_f * d.z;
  const double c = origin.x * origin.x + origin.y * origin.y - four_f * origin.z;
  if (c > 0.0) return std::nullopt;
  return positiveRoot(a, b, c);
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
    const std::optional<double> entry = detail::paraboloidEntry(focal_mm, origin, d);
    if (!entry) return std::nullopt;
    const double t = *entry;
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

// A dish of square flat tiles in rings, each tangent to the paraboloid at its
// centre (design/model/facets.h). A ray is found its tile from where it meets
// the paraboloid: the ring by plan radius, the tile by azimuth. A tile lies
// below the paraboloid by at most S²/(8F) over its footprint, so the ray
// meets the tile it hits within a small plan distance m of that point (the
// ray is steep); the tile under the point is taken when the ray meets it more
// than 2m inside its footprint, and otherwise the neighbouring rings and
// azimuths are tried and the nearest hit kept. Rays into the gaps are not
// reflected.
struct TiledDish {
  struct Ring {
    double inner_mm = 0.0;   // plan radius of the inner sides
    double centre_mm = 0.0;  // of the centres
    double height_mm = 0.0;  // of the centres
    double cos_slope = 1.0;
    double sin_slope = 0.0;
    int tiles = 0;
    int first = 0;  // the ring's first azimuth in `azimuth`
  };
  struct Azimuth {
    double cos = 1.0;
    double sin = 0.0;
  };

  double focal_mm = 0.0;
  double half_width_mm = 0.0;
  double half_side_mm = 0.0;
  double fill_factor = 1.0;
  std::vector<Ring> rings;
  std::vector<double> inner_mm;  // each ring's, ascending, for the search by plan radius
  std::vector<Azimuth> azimuth;  // of every tile, ring by ring

  double rimHeightMm() const { return half_width_mm * half_width_mm / (4.0 * focal_mm); }
  double apertureArea() const { return std::numbers::pi * half_width_mm * half_width_mm; }
  [[gnu::always_inline]] Vector3 aperturePoint(RayRandom& random) const {
    const double r = half_width_mm * std::sqrt(random.uniform());
    const double phi = 2.0 * std::numbers::pi * random.uniform();
    return {r * std::cos(phi), r * std::sin(phi), rimHeightMm()};
  }

  // The distance along the ray to the tile of ring k at azimuth j, and the
  // ray's place on it across the meridian (u) and along the circle (v).
  struct OnTile {
    double distance = 0.0;
    double u = 0.0;
    double v = 0.0;
    bool facing = false;  // the ray comes at the tile from above
  };
  [[gnu::always_inline]] Vector3 normalOf(const Ring& ring, const Azimuth& at) const {
    return {-ring.sin_slope * at.cos, -ring.sin_slope * at.sin, ring.cos_slope};
  }
  [[gnu::always_inline]] OnTile onTile(std::size_t k, int j, Vector3 origin, Vector3 d) const {
    const Ring& ring = rings[k];
    const Azimuth& at = azimuth[static_cast<std::size_t>(ring.first + j)];
    const Vector3 n = normalOf(ring, at);
    const Vector3 centre{ring.centre_mm * at.cos, ring.centre_mm * at.sin, ring.height_mm};
    const double facing = dot(n, d);
    if (!(facing < 0.0)) return {};
    const double t = dot(n, centre - origin) / facing;
    const Vector3 w = origin + t * d - centre;
    const Vector3 meridian{ring.cos_slope * at.cos, ring.cos_slope * at.sin, ring.sin_slope};
    return {t, dot(meridian, w), at.cos * w.y - at.sin * w.x, t >= 0.0};
  }
  // The tile of ring k nearest the azimuth φ.
  [[gnu::always_inline]] int nearestTile(std::size_t k, double phi) const {
    const int n = rings[k].tiles;
    int j = static_cast<int>(std::lround(phi * (n / (2.0 * std::numbers::pi))));
    if (j < 0) j += n;
    if (j >= n) j -= n;
    return j;
  }

  std::optional<MirrorHit> hit(Vector3 origin, Vector3 d) const {
    // Where the ray meets the paraboloid.
    const std::optional<double> entry = detail::paraboloidEntry(focal_mm, origin, d);
    if (!entry) return std::nullopt;
    const double t = *entry;
    const Vector3 p = origin + t * d;
    const double rho = std::sqrt(p.x * p.x + p.y * p.y);
    // How fast the ray goes below the paraboloid there, per unit of distance,
    // and so the farthest in plan it can go on to the tile it hits.
    const double leaving = 2.0 * (p.x * d.x + p.y * d.y) / (4.0 * focal_mm) - d.z;
    const double m = std::sqrt(d.x * d.x + d.y * d.y) * (half_side_mm * half_side_mm / (2.0 * focal_mm)) / leaving;
    if (!(rho <= half_width_mm + m)) return std::nullopt;
    const double phi = std::atan2(p.y, p.x);
    const std::size_t k0 =
        static_cast<std::size_t>(std::upper_bound(inner_mm.begin(), inner_mm.end(), rho) - inner_mm.begin()) - 1;
    // The neighbours are enough while m is well within a tile.
    if (!(m <= 0.25 * half_side_mm * rings.back().cos_slope)) return anyTile(origin, d);
    const int j0 = nearestTile(k0, phi);
    const OnTile first = onTile(k0, j0, origin, d);
    const double inside = 2.0 * m;
    if (first.facing && (half_side_mm - std::abs(first.u)) * rings[k0].cos_slope > inside &&
        half_side_mm - std::abs(first.v) > inside) {
      return hitOn(k0, j0, origin, d, first.distance);
    }
    // Near a side or in a gap: the neighbours too.
    std::optional<MirrorHit> nearest;
    for (std::size_t k = k0 == 0 ? 0 : k0 - 1; k <= k0 + 1 && k < rings.size(); ++k) {
      const int n = rings[k].tiles;
      const int j = nearestTile(k, phi);
      for (int step = -1; step <= 1; ++step) {
        if (n < 3 && step != 0) continue;
        const int jj = (j + step + n) % n;
        const OnTile on = onTile(k, jj, origin, d);
        if (on.facing && std::abs(on.u) <= half_side_mm && std::abs(on.v) <= half_side_mm &&
            (!nearest || on.distance < nearest->distance)) {
          nearest = hitOn(k, jj, origin, d, on.distance);
        }
      }
    }
    return nearest;
  }

 private:
  MirrorHit hitOn(std::size_t k, int j, Vector3 origin, Vector3 d, double distance) const {
    const Ring& ring = rings[k];
    return MirrorHit{origin + distance * d, normalOf(ring, azimuth[static_cast<std::size_t>(ring.first + j)]),
                     distance};
  }
  // Every tile, for a ray so slanted that its tile may lie far from where it meets the paraboloid.
  std::optional<MirrorHit> anyTile(Vector3 origin, Vector3 d) const {
    std::optional<MirrorHit> nearest;
    for (std::size_t k = 0; k < rings.size(); ++k) {
      for (int j = 0; j < rings[k].tiles; ++j) {
        const OnTile on = onTile(k, j, origin, d);
        if (on.facing && std::abs(on.u) <= half_side_mm && std::abs(on.v) <= half_side_mm &&
            (!nearest || on.distance < nearest->distance)) {
          nearest = hitOn(k, j, origin, d, on.distance);
        }
      }
    }
    return nearest;
  }
};

// A dish of N stiff petals: petal j, centred on the azimuth 2πj/N, is the
// parabolic cylinder z = u²/(4F') with u = x·cos + y·sin of that azimuth and
// F' = F·cos²(π/N), over its sector |azimuth − 2πj/N| ≤ π/N. Its edges lie on
// the paraboloid, so the petals meet at the seams, and each lies above its
// neighbours' cylinders near a seam: the whole is convex, and a ray that
// starts above it meets it once. A root of petal j's cylinder that lies in
// petal j's sector is that point. The petal under the ray's start is tried
// first, then its neighbours outwards, nearer side first.
struct StiffPetalDish {
  struct Petal {
    double cos = 1.0;  // of its centre line's azimuth
    double sin = 0.0;
  };

  double focal_mm = 0.0;       // the dish's F
  double line_focal_mm = 0.0;  // F', the petals' centre lines'
  double half_width_mm = 0.0;
  double tan_half_petal = 0.0;  // tan(π/N)
  std::vector<Petal> petals;

  // The petals' tips, on their centre lines at the rim circle, stand above
  // the rim, a²/(4F'): the rays start at their height.
  double rimHeightMm() const { return half_width_mm * half_width_mm / (4.0 * line_focal_mm); }
  double apertureArea() const { return std::numbers::pi * half_width_mm * half_width_mm; }
  [[gnu::always_inline]] Vector3 aperturePoint(RayRandom& random) const {
    const double r = half_width_mm * std::sqrt(random.uniform());
    const double phi = 2.0 * std::numbers::pi * random.uniform();
    return {r * std::cos(phi), r * std::sin(phi), rimHeightMm()};
  }

  std::optional<MirrorHit> hit(Vector3 origin, Vector3 d) const {
    const int n = static_cast<int>(petals.size());
    const double phi = std::atan2(origin.y, origin.x);
    int j0 = static_cast<int>(std::lround(phi * (n / (2.0 * std::numbers::pi))));
    if (j0 < 0) j0 += n;
    // Which way the ray runs round the axis: the neighbour on that side first.
    const Petal& home = petals[static_cast<std::size_t>(j0 % n)];
    const int towards = home.cos * d.y - home.sin * d.x >= 0.0 ? 1 : -1;
    for (int step = 0; step < n; ++step) {
      const int offset = step == 0 ? 0 : ((step + 1) / 2) * (step % 2 == 1 ? towards : -towards);
      const int j = ((j0 + offset) % n + n) % n;
      if (std::optional<MirrorHit> on = onPetal(petals[static_cast<std::size_t>(j)], origin, d)) return on;
    }
    return std::nullopt;
  }

 private:
  // The nearest point ahead where the ray meets this petal's cylinder within
  // the petal: its sector, inside the rim circle.
  [[gnu::always_inline]] std::optional<MirrorHit> onPetal(const Petal& petal, Vector3 origin, Vector3 d) const {
    const double four_f = 4.0 * line_focal_mm;
    const double u0 = petal.cos * origin.x + petal.sin * origin.y;
    const double du = petal.cos * d.x + petal.sin * d.y;
    // (u0 + t·du)² = 4F'(z0 + t·dz): a t² + b t + c = 0.
    const double a = du * du;
    const double b = 2.0 * u0 * du - four_f * d.z;
    const double c = u0 * u0 - four_f * origin.z;
    const double discriminant = b * b - 4.0 * a * c;
    if (!(discriminant >= 0.0)) return std::nullopt;
    const double q = -0.5 * (b + std::copysign(std::sqrt(discriminant), b));
    // Both roots without cancellation: q/a (none when the ray runs along the
    // cylinder's straight lines) and c/q.
    double roots[2] = {a > 0.0 ? q / a : -1.0, q != 0.0 ? c / q : -1.0};
    if (roots[0] > roots[1]) std::swap(roots[0], roots[1]);
    for (const double t : roots) {
      if (!(t >= 0.0)) continue;
      const Vector3 p = origin + t * d;
      const double u = petal.cos * p.x + petal.sin * p.y;
      const double v = petal.cos * p.y - petal.sin * p.x;
      const double slack = 1e-12 * half_width_mm;
      if (!(u >= 0.0 && std::abs(v) <= u * tan_half_petal + slack &&
            p.x * p.x + p.y * p.y <= half_width_mm * half_width_mm * (1.0 + 1e-12))) {
        continue;
      }
      const double slope = -u / (2.0 * line_focal_mm);
      const double norm = 1.0 / std::sqrt(1.0 + slope * slope);
      return MirrorHit{p, {slope * norm * petal.cos, slope * norm * petal.sin, norm}, t};
    }
    return std::nullopt;
  }
};

using Surface = std::variant<ParabolicCylinder, Paraboloid, StripTrough, TiledDish, StiffPetalDish>;

}  // namespace velquarin::design::optics
