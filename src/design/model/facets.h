// Mirrors as builders make them, laid out on the design's parabola: flat
// strips of one width resting edge to edge on a trough's ribs. Each strip is a
// chord of the curve: the centre one spans x = ±W/2 over the vertex, the rest
// go outward, each a chord of length W between consecutive edge points, and
// the outermost one on each side ends at the rim, narrower.
#pragma once

#include <optional>
#include <vector>

#include "design/model/parabola.h"
#include "design/model/path.h"

namespace velquarin::design {

// `--facets strip:W` for a trough; `--facets petals` for a dish with
// `--petals N`, each petal stiff across.
enum class FacetKind { Strip, Petals };
struct FacetChoice {
  FacetKind kind = FacetKind::Strip;
  double size_mm = 0.0;  // the strip's width; none for petals
};

struct StripEdge {
  double x_mm = 0.0;
  double arc_mm = 0.0;  // along the curve from the vertex
};

struct StripLayout {
  double width_mm = 0.0;           // W, of every strip but the outermost two
  int count = 0;                   // both sides and the centre one
  double outermost_width_mm = 0.0;
  std::vector<StripEdge> edges;    // x ≥ 0, from the centre strip's edge to the rim
};

// The most strips a trough is laid with: far more than any builder glues.
inline constexpr int kMostStrips = 100000;

// The layout of strips of width W (more than zero, at most the aperture, and
// no more than kMostStrips of them along the curve).
StripLayout stripLayout(const Parabola& parabola, double width_mm);

// The smallest tube on the focal line that catches every ray each strip
// reflects of a sun of half-angle δ and no other error. Exact: in the
// cross-section a ray's distance from the focal line is linear along a flat
// strip and monotonic in its angle within ±δ, so the strips' edges and the
// sun's two edge rays bound it.
double stripCatchAllTubeMm(const Parabola& parabola, const StripLayout& layout, double sun_half_angle_rad);

// The widest strip, in whole millimetres, whose catch-all tube is within a
// tube of `tube_mm`, at least 1 mm and no narrower than kMostStrips allow;
// none when even those miss it.
std::optional<double> widestStripForTubeMm(const Parabola& parabola, double tube_mm, double sun_half_angle_rad);

// A dish's petals as cut: gores, which follow the dish both along and across
// (today's petal), or stiff petals, each a parabolic cylinder straight across
// whose edges, the seams at ±π/N from its centre line, lie on the paraboloid.
enum class PetalForm { Gore, Stiff };

// A stiff petal's centre line is the parabola z = u²/(4f·cos²(π/N)), u along
// it seen along the axis; its focal line lies at that focal length, f·cos²(π/N).
double stiffPetalFocalMm(double focal_mm, int petals);

// The stiff petal laid flat: its half-width where the centre line is at
// plan distance u from the axis (0 ≤ u ≤ a). The petal is flat across, so
// this is its half-width seen along the axis: u·tan(π/N) out to the rim
// circle at u = a·cos(π/N), then √(a² − u²) to the tip at u = a.
double stiffPetalHalfWidthMm(double half_width_mm, int petals, double u_mm);

// How long a strip edge's tick is, across the curve, centred on it.
inline constexpr double kStripTickMm = 10.0;

// Which strip edges get a tick: both sides of the axis, or x ≥ 0 alone.
enum class TickSides { Both, RightHalf };

// A short straight tick across the curve at every strip edge, along the
// curve's normal there, in the design's own frame: where each strip is glued.
std::vector<Path> stripTickPaths(const Parabola& parabola, const StripLayout& layout, TickSides sides);

}  // namespace velquarin::design
