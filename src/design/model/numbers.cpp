#include "design/model/numbers.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace velquarin::design {

namespace {

constexpr double kPi = std::numbers::pi;

// ((1 + q)^{3/2} − 1)/q at q = r², from 3/2 at the vertex to about r when r
// is large; worked out from r so that neither r² nor the bracket itself
// leaves the range of doubles where the surface does not.
double bracketOverSquare(double r) {
  if (r > 1e8) return r;  // within one part in 10¹⁶
  if (r < 1e-8) return 1.5;
  const double q = r * r;
  return std::expm1(1.5 * std::log1p(q)) / q;
}

// The surface of a paraboloid of focal length F cut at radius a, with
// r = a/(2F): (8πF²/3)[(1 + r²)^{3/2} − 1] = (2π/3)·a²·bracketOverSquare(r),
// multiplied so that no partial product leaves the range the result is in.
double dishSurfaceMm2(double half_width_mm, double r) {
  return 2.0 * kPi / 3.0 * (half_width_mm * (half_width_mm * bracketOverSquare(r)));
}

// The arc length from the vertex to the rim, (a/2)√(1 + r²) + F·asinh(r).
double rimArcLengthMm(double half_width_mm, double focal_mm, double r) {
  return 0.5 * half_width_mm * std::hypot(1.0, r) + focal_mm * std::asinh(r);
}

// Every number reported is positive: one that overflowed, or came out below
// the normal range of doubles (where digits are lost), is refused.
bool representable(double value) { return std::isfinite(value) && value >= std::numeric_limits<double>::min(); }

// The sun the facets' catch-all sizes are worked out for: a traced pillbox's
// own half-angle, else the sun's disc.
double catchAllSunHalfAngleMrad(const TraceOptions* trace) {
  return trace && trace->sun.shape == SunShape::Pillbox ? trace->sun.half_angle_mrad : kSunHalfAngleMrad;
}

bool allRepresentable(const DesignNumbers& n) {
  auto fine = [](const std::optional<double>& value) { return !value || representable(*value); };
  return representable(n.width_mm) && representable(n.focal_mm) && representable(n.depth_mm) &&
         representable(n.f_ratio) && representable(n.rim_angle_deg) && representable(n.focus_to_rim_mm) &&
         representable(n.arc_length_mm) && fine(n.aperture_area_mm2) && fine(n.surface_area_mm2) &&
         representable(n.receiver.round_diameter_mm) && fine(n.receiver.flat_width_mm) &&
         representable(n.receiver.concentration_round) && fine(n.receiver.concentration_flat) &&
         representable(n.receiver.concentration_limit) &&
         // A petal's length is 0 where the hole takes the whole dish, which --hole refuses.
         (!n.petals || (std::isfinite(n.petals->length_mm) && representable(n.petals->max_width_mm)));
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
  // tan(ψ/2) = a/(2F): the depth a²/(4F) is (a/2)·r, with no a² to leave the
  // range of doubles on the way.
  const double tan_half = a / (2.0 * f);
  if (!representable(tan_half)) return Failure{givenDimensions(given) + " give a design too extreme to work out"};
  n.depth_mm = given.depth_mm.value_or(0.5 * a * tan_half);
  n.f_ratio = given.f_ratio.value_or(f / n.width_mm);
  n.rim_angle_deg = given.rim_angle_deg.value_or(2.0 * std::atan(tan_half) * 180.0 / kPi);
  const double rim_angle_rad = n.rim_angle_deg * kPi / 180.0;
  n.focus_to_rim_mm = f + n.depth_mm;
  n.arc_length_mm = 2.0 * rimArcLengthMm(a, f, tan_half);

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
    n.surface_area_mm2 = dishSurfaceMm2(a, tan_half);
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
    const double ratio_round = n.width_mm / (2.0 * r.round_diameter_mm);
    r.concentration_round = ratio_round * ratio_round;
    if (r.flat_width_mm) {
      const double ratio = n.width_mm / *r.flat_width_mm;
      r.concentration_flat = ratio * ratio;
    }
    r.concentration_limit = 1.0 / (sin_theta * sin_theta);
  }

  if (options.petals) {
    // With a hole, a petal starts at its edge.
    const double inner_mm = arcLengthFromVertexMm(n.parabola, std::min(options.hole_diameter_mm.value_or(0.0) / 2.0, a));
    n.petals = Petals{*options.petals, rimArcLengthMm(a, f, tan_half) - inner_mm, 2.0 * kPi * a / *options.petals,
                      options.hole_diameter_mm.has_value(), PetalForm::Gore, std::nullopt, std::nullopt};
    if (options.facets && options.facets->kind == FacetKind::Petals) {
      // Stiff across: the length is along the centre line, a parabola of the focal lines' focal length.
      Petals& petals = *n.petals;
      petals.form = PetalForm::Stiff;
      const double line_f = stiffPetalFocalMm(f, petals.count);
      const Parabola centre_line{line_f, a};
      petals.length_mm = arcLengthFromVertexMm(centre_line, a) -
                         arcLengthFromVertexMm(centre_line, std::min(options.hole_diameter_mm.value_or(0.0) / 2.0, a));
      petals.max_width_mm = n.width_mm * std::sin(kPi / petals.count);
      petals.focal_line_height_mm = line_f;
      const double sin_k = std::sin(kPi / petals.count);
      petals.focal_line_shift_mm = -f * sin_k * sin_k;
    }
  }
  if (options.facets && options.facets->kind == FacetKind::Strip) {
    if (options.facets->size_mm > n.width_mm) return Failure{"--facets: a strip wider than the aperture"};
    if (!(n.arc_length_mm / options.facets->size_mm < kMostStrips)) {
      return Failure{"--facets: more than " + std::to_string(kMostStrips) + " strips"};
    }
    Strips strips;
    strips.layout = stripLayout(n.parabola, options.facets->size_mm);
    const TraceOptions* trace = options.trace ? &*options.trace : nullptr;
    strips.sun_half_angle_mrad = catchAllSunHalfAngleMrad(trace);
    const double delta_rad = strips.sun_half_angle_mrad / 1000.0;
    strips.catch_all_mm = stripCatchAllTubeMm(n.parabola, strips.layout, delta_rad);
    if (options.facets_receiver) {
      if (options.facets_receiver->kind == ReceiverKind::Tube) strips.tube_mm = options.facets_receiver->size_mm;
    } else if (trace) {
      // Without a receiver named, a trace is for the report's own tube.
      strips.tube_mm = r.round_diameter_mm;
    }
    if (strips.tube_mm) strips.widest_for_tube_mm = widestStripForTubeMm(n.parabola, *strips.tube_mm, delta_rad);
    n.strips = std::move(strips);
  }
  if (options.facets && options.facets->kind == FacetKind::Tile) {
    const double side_mm = options.facets->size_mm;
    if (side_mm * std::numbers::sqrt2 > n.width_mm) {
      return Failure{"--facets: a tile wider than the aperture (corner to corner)"};
    }
    if (side_mm < smallestTileSideMm(n.parabola)) {
      return Failure{"--facets: more than " + std::to_string(kMostTiles) + " tiles"};
    }
    Tiles tiles;
    tiles.layout = tileLayout(n.parabola, side_mm, options.facets->gap_mm);
    const TraceOptions* trace = options.trace ? &*options.trace : nullptr;
    tiles.sun_half_angle_mrad = catchAllSunHalfAngleMrad(trace);
    const double delta_rad = tiles.sun_half_angle_mrad / 1000.0;
    tiles.catch_all_mm = tileCatchAllDiscMm(n.parabola, tiles.layout, delta_rad);
    if (options.facets_receiver) {
      if (options.facets_receiver->kind == ReceiverKind::Disc) tiles.disc_mm = options.facets_receiver->size_mm;
    } else if (trace) {
      // Without a receiver named, a trace is for the report's own disc, where it has one.
      tiles.disc_mm = r.flat_width_mm;
    }
    if (tiles.disc_mm) {
      tiles.widest_for_disc_mm = widestTileForDiscMm(n.parabola, options.facets->gap_mm, *tiles.disc_mm, delta_rad);
    }
    n.tiles = std::move(tiles);
  }
  if (!allRepresentable(n)) return Failure{givenDimensions(given) + " give a design too extreme to work out"};
  return n;
}

}  // namespace velquarin::design
