// The receivers the tracer knows, as a closed set like the mirrors. Each
// answers two questions: does the ray from the sun meet it before the mirror
// (its shadow), and, for a reflected ray, how large would it have to be to
// catch the ray where it stands, and in which bin of its flux map the ray
// lands if it is caught. A ray is caught exactly when that size is within the
// receiver's own, so the capture sizes and the intercept agree.
//
// Every receiver is centred on the axis at height `centre_z_mm` (the focus,
// moved along the axis by the shift). Flux bins count from 0.
#pragma once

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <variant>

#include "design/optics/vector3.h"

namespace velquarin::design::optics {

inline constexpr double kNever = std::numeric_limits<double>::infinity();

struct Catch {
  double needed_size_mm = kNever;  // the diameter or width that would just catch the ray
  int bin = -1;                    // where it lands, when caught
};

namespace detail {

inline int binOf(double share, int bins) { return std::clamp(static_cast<int>(share * bins), 0, bins - 1); }

inline double turnShare(double angle_rad) {
  double share = angle_rad / (2.0 * std::numbers::pi);
  if (share < 0.0) share += 1.0;
  return share;
}

}  // namespace detail

// A tube of diameter D along the trough's focal line (y). Angle 0 faces the
// vertex and grows towards +x.
struct TubeReceiver {
  double diameter_mm = 0.0;
  double centre_z_mm = 0.0;
  int bins = 72;

  double radius() const { return 0.5 * diameter_mm; }
  bool shades(Vector3 o, Vector3 d, double mirror_distance) const {
    const double wx = d.x;
    const double wz = d.z;
    const double w2 = wx * wx + wz * wz;
    const double cx = -o.x;
    const double cz = centre_z_mm - o.z;
    const double along = (cx * wx + cz * wz) / w2;
    const double miss2 = cx * cx + cz * cz - along * along * w2;
    const double r2 = radius() * radius();
    if (miss2 > r2) return false;
    return along - std::sqrt((r2 - miss2) / w2) < mirror_distance;
  }
  Catch catchRay(Vector3 p, Vector3 d) const {
    // In the cross-section: the line's nearest approach to the tube's axis.
    const double w = std::sqrt(d.x * d.x + d.z * d.z);
    const double ux = d.x / w;
    const double uz = d.z / w;
    const double cx = -p.x;
    const double cz = centre_z_mm - p.z;
    const double along = cx * ux + cz * uz;
    if (along <= 0.0) return {2.0 * std::sqrt(cx * cx + cz * cz), -1};
    const double miss = std::abs(cx * uz - cz * ux);
    Catch caught{2.0 * miss, -1};
    if (miss <= radius()) {
      const double entry = along - std::sqrt(radius() * radius() - miss * miss);
      const double qx = p.x + entry * ux;
      const double qz = p.z + entry * uz - centre_z_mm;
      caught.bin = detail::binOf(detail::turnShare(std::atan2(qx, -qz)), bins);
    }
    return caught;
  }
  int binCount() const { return bins; }
  double binArea(int) const { return std::numbers::pi * diameter_mm / bins; }  // per millimetre of length
  double binSizeMm(int) const { return std::numbers::pi * diameter_mm / bins; }
  double facingArea() const { return std::numbers::pi * diameter_mm; }
};

// A flat strip of width W in the trough's focal plane, facing the mirror.
struct StripReceiver {
  double width_mm = 0.0;
  double centre_z_mm = 0.0;
  int bins = 50;

  bool shades(Vector3 o, Vector3 d, double mirror_distance) const {
    const double t = (centre_z_mm - o.z) / d.z;
    return t < mirror_distance && std::abs(o.x + t * d.x) <= 0.5 * width_mm;
  }
  Catch catchRay(Vector3 p, Vector3 d) const {
    if (!(d.z > 0.0) || p.z >= centre_z_mm) return {};
    const double x = p.x + (centre_z_mm - p.z) / d.z * d.x;
    Catch caught{2.0 * std::abs(x), -1};
    if (caught.needed_size_mm <= width_mm) caught.bin = detail::binOf((x / width_mm) + 0.5, bins);
    return caught;
  }
  int binCount() const { return bins; }
  double binArea(int) const { return width_mm / bins; }  // per millimetre of length
  double binSizeMm(int) const { return width_mm / bins; }
  double facingArea() const { return width_mm; }
};

// A disc of diameter D in the dish's focal plane, facing the mirror; its map
// is bins × bins squares over the diameter, x across and y up the rows.
struct DiscReceiver {
  double diameter_mm = 0.0;
  double centre_z_mm = 0.0;
  int bins = 50;

  bool shades(Vector3 o, Vector3 d, double mirror_distance) const {
    const double t = (centre_z_mm - o.z) / d.z;
    const double x = o.x + t * d.x;
    const double y = o.y + t * d.y;
    return t < mirror_distance && 4.0 * (x * x + y * y) <= diameter_mm * diameter_mm;
  }
  Catch catchRay(Vector3 p, Vector3 d) const {
    if (!(d.z > 0.0) || p.z >= centre_z_mm) return {};
    const double t = (centre_z_mm - p.z) / d.z;
    const double x = p.x + t * d.x;
    const double y = p.y + t * d.y;
    Catch caught{2.0 * std::sqrt(x * x + y * y), -1};
    if (caught.needed_size_mm <= diameter_mm) {
      caught.bin = detail::binOf(y / diameter_mm + 0.5, bins) * bins + detail::binOf(x / diameter_mm + 0.5, bins);
    }
    return caught;
  }
  int binCount() const { return bins * bins; }
  double binArea(int) const { return (diameter_mm / bins) * (diameter_mm / bins); }
  double binSizeMm(int) const { return diameter_mm / bins; }
  double facingArea() const { return 0.25 * std::numbers::pi * diameter_mm * diameter_mm; }
};

// A sphere of diameter D centred on the dish's focus; its map is
// polar_bins × 2·polar_bins bins, polar angle 0 facing the vertex, azimuth
// from +x towards +y.
struct SphereReceiver {
  double diameter_mm = 0.0;
  double centre_z_mm = 0.0;
  int polar_bins = 36;

  double radius() const { return 0.5 * diameter_mm; }
  int azimuthBins() const { return 2 * polar_bins; }
  bool shades(Vector3 o, Vector3 d, double mirror_distance) const {
    const Vector3 c = Vector3{0.0, 0.0, centre_z_mm} - o;
    const double along = dot(c, d);
    const double miss2 = dot(c, c) - along * along;
    const double r2 = radius() * radius();
    return miss2 <= r2 && along - std::sqrt(r2 - miss2) < mirror_distance;
  }
  Catch catchRay(Vector3 p, Vector3 d) const {
    const Vector3 c = Vector3{0.0, 0.0, centre_z_mm} - p;
    const double along = dot(c, d);
    if (along <= 0.0) return {2.0 * std::sqrt(dot(c, c)), -1};
    const double miss2 = std::max(0.0, dot(c, c) - along * along);
    Catch caught{2.0 * std::sqrt(miss2), -1};
    if (caught.needed_size_mm <= diameter_mm) {
      const Vector3 q = p + (along - std::sqrt(std::max(0.0, radius() * radius() - miss2))) * d;
      const double qz = q.z - centre_z_mm;
      const double polar = std::acos(std::clamp(-qz / radius(), -1.0, 1.0));
      const int row = detail::binOf(polar / std::numbers::pi, polar_bins);
      caught.bin = row * azimuthBins() + detail::binOf(detail::turnShare(std::atan2(q.y, q.x)), azimuthBins());
    }
    return caught;
  }
  int binCount() const { return polar_bins * azimuthBins(); }
  double binArea(int bin) const {
    const int row = bin / azimuthBins();
    const double step = std::numbers::pi / polar_bins;
    return radius() * radius() * (2.0 * std::numbers::pi / azimuthBins()) *
           (std::cos(row * step) - std::cos((row + 1) * step));
  }
  double binSizeMm(int) const { return radius() * std::numbers::pi / polar_bins; }
  double facingArea() const { return std::numbers::pi * diameter_mm * diameter_mm; }
};

using Receiver = std::variant<TubeReceiver, StripReceiver, DiscReceiver, SphereReceiver>;

}  // namespace velquarin::design::optics
