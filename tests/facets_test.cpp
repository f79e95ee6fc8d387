// Flat strips on a trough against what can be worked out without the code
// under test: the layout's chords, the flat facet's image in closed form, the
// catch-all tube traced at its own size, and (suite OpticsStrips, label
// `optics`) the traced intercept against a quadrature in the cross-section.
#include <gtest/gtest.h>

#include <algorithm>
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

}  // namespace
