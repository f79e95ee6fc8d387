// Mirrors as builders make them, laid out on the design's parabola: flat
// strips of one width resting edge to edge on a trough's ribs. Each strip is a
// chord of the curve: the centre one spans x = ±W/2 over the vertex, the rest
// go outward, each a chord of length W between consecutive edge points, and
// the outermost one on each side ends at the rim, narrower. And square flat
// tiles on a dish, each tangent to the paraboloid at its centre, laid in rings.
#pragma once

#include <optional>
#include <vector>

#include "design/model/parabola.h"
#include "design/model/path.h"

namespace velquarin::design {

// `--facets strip:W` for a trough, `--facets tile:S` (with `--tile-gap`) for a
// dish, and `--facets petals` for a dish with `--petals N`, each petal stiff across.
enum class FacetKind { Strip, Tile, Petals };

// `--tile-gap`'s default.
inline constexpr double kDefaultTileGapMm = 1.0;

struct FacetChoice {
  FacetKind kind = FacetKind::Strip;
  double size_mm = 0.0;  // the strip's width or the tile's side; none for petals
  double gap_mm = kDefaultTileGapMm;  // between tiles, seen along the axis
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

// One ring of tiles. Seen along the axis a tile whose centre is at plan
// radius x is a rectangle S·cosβ(x) by S, β the surface's slope angle there.
struct TileRing {
  double inner_mm = 0.0;   // plan radius of the tiles' inner sides (0 for ring 0)
  double centre_mm = 0.0;  // plan radius of the tiles' centres
  double outer_mm = 0.0;   // plan radius of their outer corners
  double cos_slope = 1.0;  // cosβ at the centres
  int tiles = 0;           // at azimuths 2πj/tiles
};

struct TileLayout {
  double side_mm = 0.0;
  double gap_mm = 0.0;
  int count = 0;
  double fill_factor = 0.0;  // the share of the aperture the tiles cover, seen along the axis
  std::vector<TileRing> rings;  // ring 0 the one tile at the vertex, its sides along x and y
};

// The most tiles a dish is laid with: far more than any builder glues.
inline constexpr long long kMostTiles = 1000000;

// The rings of tiles of side S at least G apart (seen along the axis): ring
// 0 at the vertex; ring k's inner sides at the previous ring's outermost
// corner + G, its centres at the x where x − (S/2)·cosβ(x) is that radius,
// ⌊2π·r_k/(S + G)⌋ tiles; rings laid while their outer corners are within
// the rim. S is more than zero with S·√2 at most the aperture, 0 ≤ G < S.
TileLayout tileLayout(const Parabola& parabola, double side_mm, double gap_mm);

// The smallest side whose tiles are no more than kMostTiles: seen along the
// axis the tiles do not overlap and each covers at least S²·cosβ at the rim.
double smallestTileSideMm(const Parabola& parabola);

// The diameter of the smallest disc in the focal plane, centred on the axis,
// that catches every ray the tiles reflect of a sun of half-angle δ and no
// other error; none when some reflected ray never reaches the plane. Exact:
// for one direction the reflected rays of a flat tile are parallel, so their
// hit point is linear in the point on the tile and the farthest is at a
// corner; over the sun's cone the farthest lies on its edge, searched along
// it. The tiles of a ring are turns of one another about the axis, so one
// tile stands for its ring.
std::optional<double> tileCatchAllDiscMm(const Parabola& parabola, const TileLayout& layout,
                                         double sun_half_angle_rad);

// The widest tile, in whole millimetres, whose catch-all disc is within a
// disc of `disc_mm` with gaps of `gap_mm`: at least 1 mm, more than the gap
// and no smaller than kMostTiles allow; none when even that misses it.
std::optional<double> widestTileForDiscMm(const Parabola& parabola, double gap_mm, double disc_mm,
                                          double sun_half_angle_rad);

}  // namespace velquarin::design
