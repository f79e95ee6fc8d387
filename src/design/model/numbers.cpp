#include "design/model/numbers.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace velquarin::design {

namespace {

constexpr double kPi = std::numbers::pi;

// The surface of a paraboloid of focal length F cut at radius a:
// (8πF²/3)[(1 + a²/(4F²))^{3/2} − 1], with the bracket worked out so that it
// keeps its digits when the dish is shallow.
double dishSurfaceMm2(double focal_mm, double half_width_mm) {
  const double ratio = half_width_mm / (2.0 * focal_mm);
  const double bracket = std::expm1(1.5 * std::log1p(ratio * ratio));
  return 8.0 * kPi * focal_mm * focal_mm / 3.0 * bracket;
}

bool allFinite(const DesignNumbers& n) {
  auto finite = [](const std::optional<double>& value) { return !value || std::isfinite(*value); };
  return std::isfinite(n.width_mm) && std::isfinite(n.focal_mm) && std::isfinite(n.depth_mm) &&
         std::isfinite(n.f_ratio) && std::isfinite(n.focus_to_rim_mm) && std::isfinite(n.arc_length_mm) &&
         finite(n.aperture_area_mm2) && finite(n.surface_area_mm2) && std::isfinite(n.receiver.round_diameter_mm) &&
         finite(n.receiver.flat_width_mm) && std::isfinite(n.receiver.concentration_round) &&
         finite(n.receiver.concentration_flat) && std::isfinite(n.receiver.concentration_limit) &&
         (!n.petals || (std::isfinite(n.petals->length_mm) && std::isfinite(n.petals->max_width_mm)));
}

}  // namespace

Result<DesignNumbers> designNumbers(const DesignOptions& options) {
  Result<Parabola> solved = solveParabola(options.dimensions);
  if (!solved) return solved.failure();

  DesignNumbers n;
  n.shape = options.shape;
  n.parabola = *solved;
  const double a = n.parabola.half_width_mm;
  const double f = n.parabola.focal_mm;
  n.width_mm = 2.0 * a;
  n.focal_mm = f;
  const Dimensions& given = options.dimensions;
  n.depth_mm = given.depth_mm.value_or(depthMm(n.parabola));
  n.f_ratio = given.f_ratio.value_or(f / n.width_mm);
  n.rim_angle_deg = given.rim_angle_deg.value_or(rimAngleRad(n.parabola) * 180.0 / kPi);
  const double rim_angle_rad = n.rim_angle_deg * kPi / 180.0;
  n.focus_to_rim_mm = f + n.depth_mm;
  n.arc_length_mm = 2.0 * arcLengthFromVertexMm(n.parabola, a);

  if (options.shape == Shape::Trough) {
    n.length_mm = options.length_mm;
    if (options.length_mm) {
      n.aperture_area_mm2 = n.width_mm * *options.length_mm;
      n.surface_area_mm2 = n.arc_length_mm * *options.length_mm;
      if (options.ribs) n.ribs = ribsByCount(*options.length_mm, *options.ribs);
      if (options.rib_spacing_mm) n.ribs = ribsBySpacing(*options.length_mm, *options.rib_spacing_mm);
    }
  } else {
    n.aperture_area_mm2 = kPi * a * a;
    n.surface_area_mm2 = dishSurfaceMm2(f, a);
  }

  n.acceptance_half_angle_mrad = kSunHalfAngleMrad + options.error_mrad;
  const double theta = n.acceptance_half_angle_mrad / 1000.0;
  const double sin_theta = std::sin(theta);
  Receiver& r = n.receiver;
  r.round_diameter_mm = 2.0 * n.focus_to_rim_mm * sin_theta;
  if (rim_angle_rad + theta < kPi / 2.0) {
    r.flat_width_mm = r.round_diameter_mm / std::cos(rim_angle_rad + theta);
  }
  if (options.shape == Shape::Trough) {
    r.concentration_round = n.width_mm / (kPi * r.round_diameter_mm);
    if (r.flat_width_mm) r.concentration_flat = n.width_mm / *r.flat_width_mm;
    r.concentration_limit = 1.0 / sin_theta;
  } else {
    r.concentration_round = n.width_mm * n.width_mm / (4.0 * r.round_diameter_mm * r.round_diameter_mm);
    if (r.flat_width_mm) {
      const double ratio = n.width_mm / *r.flat_width_mm;
      r.concentration_flat = ratio * ratio;
    }
    r.concentration_limit = 1.0 / (sin_theta * sin_theta);
  }

  if (options.petals) {
    // With a hole, a petal starts at its edge.
    const double inner_mm = arcLengthFromVertexMm(n.parabola, std::min(options.hole_diameter_mm.value_or(0.0) / 2.0, a));
    n.petals = Petals{*options.petals, arcLengthFromVertexMm(n.parabola, a) - inner_mm, 2.0 * kPi * a / *options.petals,
                      options.hole_diameter_mm.has_value()};
  }
  if (options.facets && options.facets->kind == FacetKind::Strip) {
    if (options.facets->size_mm > n.width_mm) return Failure{"--facets: a strip wider than the aperture"};
    Strips strips;
    strips.layout = stripLayout(n.parabola, options.facets->size_mm);
    const TraceOptions* trace = options.trace ? &*options.trace : nullptr;
    // Without a receiver named, a trace is for the report's own tube.
    strips.sun_half_angle_mrad =
        trace && trace->sun.shape == SunShape::Pillbox ? trace->sun.half_angle_mrad : kSunHalfAngleMrad;
    const double delta_rad = strips.sun_half_angle_mrad / 1000.0;
    strips.catch_all_mm = stripCatchAllTubeMm(n.parabola, strips.layout, delta_rad);
    if (options.facets_receiver) {
      if (options.facets_receiver->kind == ReceiverKind::Tube) strips.tube_mm = options.facets_receiver->size_mm;
    } else if (trace) {
      strips.tube_mm = r.round_diameter_mm;
    }
    if (strips.tube_mm) strips.widest_for_tube_mm = widestStripForTubeMm(n.parabola, *strips.tube_mm, delta_rad);
    n.strips = std::move(strips);
  }
  if (!allFinite(n)) return Failure{givenDimensions(given) + " give a design too extreme to work out"};
  return n;
}

}  // namespace velquarin::design
