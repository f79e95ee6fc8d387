// Flat strips on a trough against what can be worked out without the code
// under test: the layout's chords, the flat facet's image in closed form, the
// catch-all tube traced at its own size, and (suite OpticsStrips, label
// `optics`) the traced intercept against a quadrature in the cross-section.
// Square tiles on a dish likewise: the rings worked out by hand, the
// catch-all disc against dense sampling of every tile's corners, the tracer's
// tile search against trying every tile, and (OpticsTiles) traced results
// against the fill factor, the exact dish and the energy balance.
#include <gtest/gtest.h>

#include <algorithm>
#include <numbers>
#include <cmath>
#include <vector>

#include "design/model/facets.h"
#include "design/model/numbers.h"
#include "design/optics/tracer.h"

using namespace velquarin;
using namespace velquarin::design;
using namespace velquarin::design::optics;

namespace {

// The 1.2 m cooker trough with a 300 mm focus.
const Parabola kTrough{300.0, 600.0};
constexpr double kSunRad = 4.65e-3;

double height(double x_mm) { return x_mm * x_mm / 1200.0; }

TEST(StripLayout, ChordsOfTheStripsWidthFromTheCentreStripToTheRim) {
  struct Case {
    double width_mm;
    int count;
    double outermost_mm;
  };
  for (const Case c : {Case{50.0, 29, 13.574}, Case{25.0, 57, 1.151}, Case{1200.0, 1, 1200.0}}) {
    SCOPED_TRACE(c.width_mm);
    const StripLayout layout = stripLayout(kTrough, c.width_mm);
    EXPECT_EQ(layout.count, c.count);
    EXPECT_NEAR(layout.outermost_width_mm, c.outermost_mm, 0.001);
    ASSERT_EQ(layout.edges.size(), static_cast<std::size_t>((c.count - 1) / 2 + 1));
    EXPECT_DOUBLE_EQ(layout.edges.front().x_mm, std::min(c.width_mm / 2.0, 600.0));
    EXPECT_DOUBLE_EQ(layout.edges.back().x_mm, 600.0);
    for (std::size_t i = 0; i + 2 < layout.edges.size(); ++i) {
      const double x0 = layout.edges[i].x_mm;
      const double x1 = layout.edges[i + 1].x_mm;
      EXPECT_NEAR(std::hypot(x1 - x0, height(x1) - height(x0)), c.width_mm, 1e-9);
    }
    // The arc length of y = x²/(4F), worked out here by Simpson's rule.
    const StripEdge& last = layout.edges.back();
    double sum = 0.0;
    constexpr int kSteps = 2000;
    for (int k = 0; k <= kSteps; ++k) {
      const double x = last.x_mm * k / kSteps;
      const double weight = (k == 0 || k == kSteps) ? 1.0 : (k % 2 == 1 ? 4.0 : 2.0);
      sum += weight * std::hypot(1.0, x / 600.0);
    }
    EXPECT_NEAR(last.arc_mm, sum * last.x_mm / kSteps / 3.0, 1e-6);
  }
}

TEST(StripLayout, TheCatchAllTubeIsTheEnvelopeOfTheStripsImages) {
  // The centre strip alone against the flat facet's image in closed form,
  // w·cosθi + 2d·tanδ, at normal incidence d its distance from the focus.
  const StripLayout full = stripLayout(kTrough, 50.0);
  StripLayout centre = full;
  centre.edges.resize(1);
  EXPECT_NEAR(stripCatchAllTubeMm(kTrough, centre, kSunRad), 50.0 + 2.0 * (300.0 - height(25.0)) * std::tan(kSunRad),
              0.001);
  // About 52.79 with d the focal length; the chord rests 0.52 mm above the vertex.
  EXPECT_NEAR(stripCatchAllTubeMm(kTrough, centre, kSunRad), 52.79, 0.006);
  // Set by the first strip beside the vertex, whose central ray misses the focus a little.
  StripLayout first_two = full;
  first_two.edges.resize(2);
  EXPECT_NEAR(stripCatchAllTubeMm(kTrough, first_two, kSunRad), 52.82, 0.005);
  EXPECT_NEAR(stripCatchAllTubeMm(kTrough, full, kSunRad), 52.82, 0.005);
  EXPECT_NEAR(stripCatchAllTubeMm(kTrough, stripLayout(kTrough, 25.0), kSunRad), 27.80, 0.005);
  // A point sun leaves the strips' own width, a little less off the vertex.
  EXPECT_NEAR(stripCatchAllTubeMm(kTrough, centre, 0.0), 50.0, 1e-9);
}

TEST(StripLayout, TheWidestStripForATube) {
  EXPECT_EQ(widestStripForTubeMm(kTrough, 30.0, kSunRad), 27.0);
  EXPECT_GT(stripCatchAllTubeMm(kTrough, stripLayout(kTrough, 28.0), kSunRad), 30.0);
  // Narrower than the exact parabola's image from its rim: no strip does.
  EXPECT_EQ(widestStripForTubeMm(kTrough, 5.0, kSunRad), std::nullopt);
}

DesignNumbers stripsOf(double width_mm, double strip_mm) {
  DesignOptions options;
  options.dimensions.width_mm = 1200.0;
  options.dimensions.focal_mm = 300.0;
  options.facets = FacetChoice{FacetKind::Strip, strip_mm};
  options.dimensions.width_mm = width_mm;
  Result<DesignNumbers> numbers = designNumbers(options);
  EXPECT_TRUE(numbers.ok());
  return *numbers;
}

TraceResults tracedStrips(double strip_mm, double tube_mm, long long rays) {
  TraceOptions options;
  options.receiver = ReceiverChoice{ReceiverKind::Tube, tube_mm};
  options.rays = rays;
  Result<Scene> scene = makeScene(stripsOf(1200.0, strip_mm), options);
  EXPECT_TRUE(scene.ok());
  Result<TraceResults> results = trace(*scene, {0, {}, SlopeErrorTable::LeftOut});
  EXPECT_TRUE(results.ok());
  return *results;
}

TEST(OpticsStrips, TheCatchAllTubeCatchesEveryRayAndNoSmallerOneDoes) {
  for (const double strip_mm : {50.0, 25.0}) {
    SCOPED_TRACE(strip_mm);
    const double catch_all = stripCatchAllTubeMm(kTrough, stripLayout(kTrough, strip_mm), kSunRad);
    EXPECT_EQ(tracedStrips(strip_mm, catch_all * (1.0 + 1e-9), 200000).intercept, 1.0);
    EXPECT_LT(tracedStrips(strip_mm, catch_all * 0.98, 200000).intercept, 1.0);
  }
}

// The strips' intercept for a tube on the focal line, in the cross-section:
// at each point of the aperture the ray falls on the strip below it, the
// sun's angles across the trough spread by the pillbox's transverse profile
// √(δ² − α²), and the tube catches the reflected rays passing within its
// radius of the focus. Points within the tube's radius of the axis are in its
// shadow.
double stripInterceptByQuadrature(const StripLayout& layout, double tube_mm) {
  std::vector<double> xs;
  for (auto edge = layout.edges.rbegin(); edge != layout.edges.rend(); ++edge) xs.push_back(-edge->x_mm);
  for (const StripEdge& edge : layout.edges) xs.push_back(edge.x_mm);
  const double radius = tube_mm / 2.0;
  constexpr int kPoints = 20000;
  constexpr int kAngles = 400;
  double caught = 0.0;
  double reflected = 0.0;
  for (int i = 0; i < kPoints; ++i) {
    const double x = -600.0 + (i + 0.5) * 1200.0 / kPoints;
    if (std::abs(x) <= radius) continue;
    const std::size_t s = static_cast<std::size_t>(std::upper_bound(xs.begin(), xs.end(), x) - xs.begin()) - 1;
    const double slope = (height(xs[s + 1]) - height(xs[s])) / (xs[s + 1] - xs[s]);
    const double z = height(xs[s]) + slope * (x - xs[s]);
    const double nx = -slope / std::hypot(1.0, slope);
    const double nz = 1.0 / std::hypot(1.0, slope);
    for (int k = 0; k < kAngles; ++k) {
      // The midpoint rule in u = α/δ, weighted by √(1 − u²).
      const double u = -1.0 + (k + 0.5) * 2.0 / kAngles;
      const double weight = std::sqrt(1.0 - u * u);
      const double dx = std::sin(u * kSunRad);
      const double dz = -std::cos(u * kSunRad);
      const double along = dx * nx + dz * nz;
      const double rx = dx - 2.0 * along * nx;
      const double rz = dz - 2.0 * along * nz;
      const double miss = std::abs(-x * rz - (300.0 - z) * rx);
      reflected += weight;
      if (miss <= radius) caught += weight;
    }
  }
  return caught / reflected;
}

TEST(OpticsStrips, TheTracedInterceptAgreesWithTheQuadrature) {
  const double expected = stripInterceptByQuadrature(stripLayout(kTrough, 50.0), 30.0);
  EXPECT_NEAR(expected, 0.684, 0.0005);
  const TraceResults results = tracedStrips(50.0, 30.0, 2'000'000);
  EXPECT_NEAR(results.intercept, expected, results.intercept_ci95 + 0.002);
}

// The 1 m satellite dish with a 400 mm focus.
const Parabola kDish{400.0, 500.0};

TEST(TileLayout, RingsFromTheVertexOutToTheRim) {
  // Worked out by hand: ring k's inner side r, its centres x with
  // x − (S/2)cosβ(x) = r, its outer corners c, and ⌊2πr/(S + G)⌋ tiles.
  struct Ring {
    double inner_mm;
    double centre_mm;
    double outer_mm;
    int tiles;
  };
  struct Case {
    double side_mm;
    double gap_mm;
    std::vector<Ring> first;
    std::size_t rings;
    int count;
  };
  const Case cases[] = {
      {25.0, 1.0, {{0.0, 0.0, 17.6777, 1}, {18.6777, 31.1682, 45.4129, 4}, {46.4129, 58.8792, 72.4322, 11},
                   {73.4322, 85.8609, 99.0811, 17}}, 20, 1145},
      {20.0, 0.0, {{0.0, 0.0, 14.1421, 1}, {14.1421, 24.1376, 35.5677, 4}, {35.5677, 45.5516, 56.4285, 11}}, 26, 1967},
      {50.0, 5.0, {{0.0, 0.0, 35.3553, 1}, {40.3553, 65.2725, 93.5905, 4}}, 9, 212},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.side_mm);
    const TileLayout layout = tileLayout(kDish, c.side_mm, c.gap_mm);
    ASSERT_EQ(layout.rings.size(), c.rings);
    EXPECT_EQ(layout.count, c.count);
    for (std::size_t k = 0; k < c.first.size(); ++k) {
      EXPECT_NEAR(layout.rings[k].inner_mm, c.first[k].inner_mm, 1e-4);
      EXPECT_NEAR(layout.rings[k].centre_mm, c.first[k].centre_mm, 1e-4);
      EXPECT_NEAR(layout.rings[k].outer_mm, c.first[k].outer_mm, 1e-4);
      EXPECT_EQ(layout.rings[k].tiles, c.first[k].tiles);
    }
    int count = 0;
    for (std::size_t k = 0; k < layout.rings.size(); ++k) {
      const TileRing& ring = layout.rings[k];
      count += ring.tiles;
      if (k > 0) {
        EXPECT_NEAR(ring.inner_mm, layout.rings[k - 1].outer_mm + c.gap_mm, 1e-9);
      }
      if (k > 0) {
        EXPECT_NEAR(ring.centre_mm - 0.5 * c.side_mm / std::hypot(1.0, ring.centre_mm / 800.0), ring.inner_mm, 1e-9);
      }
    }
    EXPECT_EQ(count, layout.count);
    EXPECT_LE(layout.rings.back().outer_mm, 500.0);
  }
  // A ring whose corners reach the rim exactly is laid; one a hair beyond it is not.
  const TileLayout wide = tileLayout(kDish, 25.0, 1.0);
  const double corner_mm = wide.rings[12].outer_mm;
  EXPECT_EQ(tileLayout({400.0, corner_mm}, 25.0, 1.0).rings.size(), 13u);
  EXPECT_EQ(tileLayout({400.0, std::nextafter(corner_mm, 0.0)}, 25.0, 1.0).rings.size(), 12u);
  // A tile whose corners reach the rim: ring 0 alone, covering its square of the aperture.
  const TileLayout one = tileLayout({400.0, 25.0 / std::numbers::sqrt2}, 25.0, 1.0);
  EXPECT_EQ(one.count, 1);
  EXPECT_NEAR(one.fill_factor, 2.0 / std::numbers::pi, 1e-12);
}

// The corners of every tile as laid, in the dish's frame, and its normal.
struct Tile {
  std::array<Vector3, 4> corners;
  Vector3 normal;
};
std::vector<Tile> everyTile(const TileLayout& layout, double focal_mm) {
  std::vector<Tile> tiles;
  const double half = 0.5 * layout.side_mm;
  for (const TileRing& ring : layout.rings) {
    for (int j = 0; j < ring.tiles; ++j) {
      const double phi = 2.0 * std::numbers::pi * j / ring.tiles;
      const Vector3 radial{std::cos(phi), std::sin(phi), 0.0};
      const Vector3 across{-std::sin(phi), std::cos(phi), 0.0};
      const Vector3 centre = ring.centre_mm * radial + Vector3{0.0, 0.0, ring.centre_mm * ring.centre_mm / (4.0 * focal_mm)};
      // Up the meridian: along the surface's gradient, normalised.
      const Vector3 up = normalized(radial + Vector3{0.0, 0.0, ring.centre_mm / (2.0 * focal_mm)});
      Tile tile;
      tile.normal = normalized(Vector3{-ring.centre_mm / (2.0 * focal_mm) * radial.x,
                                       -ring.centre_mm / (2.0 * focal_mm) * radial.y, 1.0});
      int i = 0;
      for (const double u : {-half, half}) {
        for (const double v : {-half, half}) tile.corners[static_cast<std::size_t>(i++)] = centre + u * up + v * across;
      }
      tiles.push_back(tile);
    }
  }
  return tiles;
}

TEST(TileLayout, TheCatchAllDiscIsTheFarthestLandingOfEveryCornerUnderTheSunsEdge) {
  // Ring 0 alone is a level square at the vertex: under a sun of half-angle δ
  // it throws its own diagonal and 2F·tanδ.
  TileLayout vertex = tileLayout(kDish, 25.0, 1.0);
  vertex.rings.resize(1);
  EXPECT_NEAR(*tileCatchAllDiscMm(kDish, vertex, kSunRad), 25.0 * std::numbers::sqrt2 + 800.0 * std::tan(kSunRad), 1e-9);
  EXPECT_NEAR(*tileCatchAllDiscMm(kDish, vertex, 0.0), 25.0 * std::numbers::sqrt2, 1e-9);

  // Every corner of every tile, 3600 rays around the edge of the sun's cone,
  // reflected by Householder's matrix on the tile's normal.
  for (const double side_mm : {25.0, 50.0}) {
    SCOPED_TRACE(side_mm);
    const TileLayout layout = tileLayout(kDish, side_mm, 1.0);
    double farthest = 0.0;
    for (const Tile& tile : everyTile(layout, 400.0)) {
      const Vector3 n = tile.normal;
      for (const Vector3& corner : tile.corners) {
        constexpr int kRays = 3600;
        for (int i = 0; i < kRays; ++i) {
          const double psi = 2.0 * std::numbers::pi * i / kRays;
          const double d[3] = {std::sin(kSunRad) * std::cos(psi), std::sin(kSunRad) * std::sin(psi), -std::cos(kSunRad)};
          const double nn[3] = {n.x, n.y, n.z};
          double r[3] = {0.0, 0.0, 0.0};
          for (int row = 0; row < 3; ++row) {
            for (int col = 0; col < 3; ++col) r[row] += ((row == col ? 1.0 : 0.0) - 2.0 * nn[row] * nn[col]) * d[col];
          }
          const double t = (400.0 - corner.z) / r[2];
          farthest = std::max(farthest, std::hypot(corner.x + t * r[0], corner.y + t * r[1]));
        }
      }
    }
    const double disc = *tileCatchAllDiscMm(kDish, layout, kSunRad);
    // The sampling falls short of the edge's peak by at most R(1 − cos(π/3600)), R below 10 mm.
    EXPECT_GE(disc / 2.0, farthest - 1e-9);
    EXPECT_LE(disc / 2.0, farthest + 4e-6);
  }
  EXPECT_NEAR(*tileCatchAllDiscMm(kDish, tileLayout(kDish, 25.0, 1.0), kSunRad), 62.36, 0.005);
}

TEST(TileLayout, TheWidestTileForADisc) {
  struct Case {
    double gap_mm;
    double disc_mm;
  };
  for (const Case c : {Case{1.0, 40.0}, Case{0.0, 40.0}, Case{1.0, 100.0}}) {
    SCOPED_TRACE(c.disc_mm);
    const std::optional<double> widest = widestTileForDiscMm(kDish, c.gap_mm, c.disc_mm, kSunRad);
    ASSERT_TRUE(widest);
    EXPECT_EQ(*widest, std::floor(*widest));
    EXPECT_LE(*tileCatchAllDiscMm(kDish, tileLayout(kDish, *widest, c.gap_mm), kSunRad), c.disc_mm);
    EXPECT_GT(*tileCatchAllDiscMm(kDish, tileLayout(kDish, *widest + 1.0, c.gap_mm), kSunRad), c.disc_mm);
  }
  EXPECT_EQ(widestTileForDiscMm(kDish, 1.0, 40.0, kSunRad), 13.0);
  // Within the exact dish's own image from its rim: no tile does.
  EXPECT_EQ(widestTileForDiscMm(kDish, 1.0, 8.0, kSunRad), std::nullopt);
}

DesignNumbers tilesOf(double side_mm, double gap_mm) {
  DesignOptions options;
  options.shape = Shape::Dish;
  options.dimensions.width_mm = 1000.0;
  options.dimensions.focal_mm = 400.0;
  if (side_mm > 0.0) options.facets = FacetChoice{FacetKind::Tile, side_mm, gap_mm};
  Result<DesignNumbers> numbers = designNumbers(options);
  EXPECT_TRUE(numbers.ok());
  return *numbers;
}

TEST(TiledDish, FindsTheSameTileAsTryingEveryTile) {
  // Rays from the aperture, steep and slanted, against the nearest tile
  // their line meets within its square, found by trying them all.
  for (const double gap_mm : {1.0, 0.0}) {
    SCOPED_TRACE(gap_mm);
    const DesignNumbers numbers = tilesOf(50.0, gap_mm);
    const TiledDish dish = std::get<TiledDish>(makeScene(numbers, TraceOptions{})->surface);
    const std::vector<Tile> tiles = everyTile(numbers.tiles->layout, 400.0);
    RayRandom random(streamKey(7, 0), 0);
    int hits = 0;
    for (int i = 0; i < 20000; ++i) {
      const double tilt = (i % 3) * 0.15 * random.uniform();
      const double turn = 2.0 * std::numbers::pi * random.uniform();
      const Vector3 d{std::sin(tilt) * std::cos(turn), std::sin(tilt) * std::sin(turn), -std::cos(tilt)};
      // Every other ray is aimed within 1 mm of some tile's corner, where
      // the tile under the ray's meeting with the paraboloid may not be its own.
      Vector3 origin = dish.aperturePoint(random);
      if (i % 2 == 1) {
        const Tile& aimed = tiles[static_cast<std::size_t>(random.uniform() * double(tiles.size()))];
        const Vector3 at = aimed.corners[static_cast<std::size_t>(random.uniform() * 4.0)] +
                           Vector3{2.0 * random.uniform() - 1.0, 2.0 * random.uniform() - 1.0, 0.0};
        origin = at + ((dish.rimHeightMm() - at.z) / -d.z) * Vector3{-d.x, -d.y, -d.z};
      }
      std::optional<double> nearest;
      Vector3 normal;
      for (const Tile& tile : tiles) {
        const double t = dot(tile.normal, tile.corners[0] - origin) / dot(tile.normal, d);
        const Vector3 q = origin + t * d - tile.corners[0];
        const Vector3 side_u = tile.corners[2] - tile.corners[0];
        const Vector3 side_v = tile.corners[1] - tile.corners[0];
        const double u = dot(q, side_u) / dot(side_u, side_u);
        const double v = dot(q, side_v) / dot(side_v, side_v);
        if (t > 0.0 && u >= 0.0 && u <= 1.0 && v >= 0.0 && v <= 1.0 && (!nearest || t < *nearest)) {
          nearest = t;
          normal = tile.normal;
        }
      }
      const std::optional<MirrorHit> hit = dish.hit(origin, d);
      ASSERT_EQ(hit.has_value(), nearest.has_value()) << i;
      if (!hit) continue;
      ++hits;
      EXPECT_NEAR(hit->distance, *nearest, 1e-9);
      EXPECT_NEAR(dot(hit->normal, normal), 1.0, 1e-12);
    }
    EXPECT_GT(hits, 8000);
  }
}

TraceResults tracedTiles(double side_mm, double gap_mm, TraceOptions options) {
  Result<Scene> scene = makeScene(tilesOf(side_mm, gap_mm), options);
  EXPECT_TRUE(scene.ok());
  Result<TraceResults> results = trace(*scene, {0, {}, SlopeErrorTable::LeftOut});
  EXPECT_TRUE(results.ok());
  return *results;
}

TraceOptions discReceiver(double disc_mm, long long rays) {
  TraceOptions options;
  options.receiver = ReceiverChoice{ReceiverKind::Disc, disc_mm};
  options.rays = rays;
  return options;
}

TEST(OpticsTiles, TheCatchAllDiscCatchesEveryRayAndNoSmallerOneDoes) {
  for (const double half_angle_mrad : {4.65, 0.0}) {
    SCOPED_TRACE(half_angle_mrad);
    const double catch_all = *tileCatchAllDiscMm(kDish, tileLayout(kDish, 25.0, 1.0), half_angle_mrad / 1000.0);
    TraceOptions options = discReceiver(catch_all * (1.0 + 1e-9), 400000);
    options.sun = SunModel{SunShape::Pillbox, half_angle_mrad, 0.0, 0.0, "pillbox"};
    EXPECT_EQ(tracedTiles(25.0, 1.0, options).intercept, 1.0);
    // The farthest rays come from the outer corners alone: a disc a little smaller misses some.
    options.receiver->size_mm = catch_all * 0.97;
    EXPECT_LT(tracedTiles(25.0, 1.0, options).intercept, 1.0);
  }
}

TEST(OpticsTiles, UnderAPointSunTheTilesReflectTheirFillFactorOfTheAperture) {
  for (const double gap_mm : {1.0, 0.0}) {
    SCOPED_TRACE(gap_mm);
    TraceOptions options = discReceiver(70.0, 2'000'000);
    options.sun = SunModel{SunShape::Pillbox, 0.0, 0.0, 0.0, "pillbox:0"};
    const TraceResults results = tracedTiles(25.0, gap_mm, options);
    const double fill = tilesOf(25.0, gap_mm).tiles->layout.fill_factor;
    const RayCounts& n = results.counts;
    const double on_tiles = double(n.shaded + n.reflected) / double(n.launched);
    EXPECT_NEAR(on_tiles, fill, 1.96 * std::sqrt(fill * (1.0 - fill) / double(n.launched)));
    EXPECT_EQ(results.intercept, 1.0);
  }
}

TEST(OpticsTiles, SmallTilesWithNoGapApproachTheExactDish) {
  TraceOptions options = discReceiver(12.0, 2'000'000);
  options.slope_error_mrad = 2.0;
  const TraceResults exact = tracedTiles(0.0, 0.0, options);
  // Each smaller tile throws a smaller image and leaves less of the aperture
  // between its rings: intercept and fill close in on the exact
  // dish's (0.874 on the 12 mm disc), the 2 mm tiles' within about 1 %.
  struct Case {
    double side_mm;
    double intercept_within;
    double fill_within;
  };
  double intercept_before = 0.0;
  double fill_before = 0.0;
  for (const Case c : {Case{10.0, 0.35, 0.06}, Case{5.0, 0.1, 0.03}, Case{2.0, 0.015, 0.006}}) {
    SCOPED_TRACE(c.side_mm);
    const TraceResults tiles = tracedTiles(c.side_mm, 0.0, options);
    const double fill = tilesOf(c.side_mm, 0.0).tiles->layout.fill_factor;
    EXPECT_LT(tiles.intercept, exact.intercept);
    EXPECT_GT(tiles.intercept, exact.intercept - c.intercept_within);
    EXPECT_GT(tiles.intercept, intercept_before);
    EXPECT_LT(fill, 1.0);
    EXPECT_GT(fill, 1.0 - c.fill_within);
    EXPECT_GT(fill, fill_before);
    intercept_before = tiles.intercept;
    fill_before = fill;
  }
}

TEST(OpticsTiles, TheEnergyBalances) {
  TraceOptions options = discReceiver(40.0, 1'000'000);
  options.reflectance = 0.9;
  const TraceResults results = tracedTiles(25.0, 1.0, options);
  const RayCounts& n = results.counts;
  const double fill = tilesOf(25.0, 1.0).tiles->layout.fill_factor;
  // Every ray lands in a gap, is shaded, or is reflected; what is caught is the power.
  EXPECT_LE(n.shaded + n.reflected, n.launched);
  EXPECT_GT(n.launched - n.shaded - n.reflected, 0u);
  const double aperture_m2 = std::numbers::pi * 0.25;
  ASSERT_TRUE(results.power_w);
  EXPECT_NEAR(*results.power_w, 1000.0 * aperture_m2 * 0.9 * double(n.caught) / double(n.launched), 1e-9);
  // The efficiency counts the fill factor where the caught rays count the
  // rays bound for the tiles: the two agree within the spread of that share.
  EXPECT_NEAR(results.optical_efficiency, 0.9 * double(n.caught) / double(n.launched),
              0.9 * 1.96 * std::sqrt(fill * (1.0 - fill) / double(n.launched)));
  EXPECT_LT(results.optical_efficiency, 0.9 * fill);
}

}  // namespace
