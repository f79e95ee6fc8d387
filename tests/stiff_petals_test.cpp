// A dish of stiff petals (`--facets petals`) against what can be worked out
// without the code under test: the focal lines' height, the unrolled petal's
// outline, and (suites OpticsStiffPetals, label `optics`) the traced
// intercept against a quadrature over the aperture.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "design/model/facets.h"
#include "design/model/numbers.h"
#include "design/optics/best_shift.h"
#include "design/optics/tracer.h"
#include "design_run_support.h"
#include "session_support.h"

using namespace velquarin;
using namespace velquarin::design;
using namespace velquarin::design::optics;

namespace {

using nlohmann::json;

constexpr double kPi = std::numbers::pi;

TEST(StiffPetals, TheFocalLinesLieAtTheFocalLengthTimesCosSquaredOfHalfAPetal) {
  struct Case {
    int petals;
    double height_mm;  // 500·cos²(π/N), worked out by hand
  };
  // Three petals are the fewest; 400 all but close up on the focus.
  for (const Case c : {Case{3, 125.0}, Case{12, 466.506351}, Case{400, 499.969158}}) {
    SCOPED_TRACE(c.petals);
    EXPECT_NEAR(stiffPetalFocalMm(500.0, c.petals), c.height_mm, 1e-6);
  }
}

TEST(StiffPetals, TheUnrolledPetalIsItsSectorSeenAlongTheAxis) {
  // A 1.2 m dish in 12 petals: straight seams out to the rim circle at
  // u = 600·cos 15° = 579.555 mm, then the circle to the tip.
  struct Case {
    double u_mm;
    double half_width_mm;
  };
  const double corner_mm = 600.0 * std::cos(kPi / 12.0);
  for (const Case c : {Case{0.0, 0.0}, Case{300.0, 300.0 * std::tan(kPi / 12.0)},
                       Case{corner_mm, 600.0 * std::sin(kPi / 12.0)}, Case{590.0, std::sqrt(600.0 * 600.0 - 590.0 * 590.0)},
                       Case{600.0, 0.0}}) {
    SCOPED_TRACE(c.u_mm);
    EXPECT_NEAR(stiffPetalHalfWidthMm(600.0, 12, c.u_mm), c.half_width_mm, 1e-9);
  }
}

TEST(StiffPetalsCommand, TheReportAndJsonGiveTheFocalLinesAndTheReceiverShift) {
  const std::string dish = "--dish --width 1.2m --focal 500mm --petals 12 ";
  const session::Outcome outcome = design_run::design(dish + "--facets petals");
  ASSERT_EQ(outcome.status, 0) << session::describe(outcome);
  for (const char* line : {"Petals, stiff across\n", "  Focal lines' height                 466.51 mm (above the vertex)\n",
                           "  Receiver shift                      -33.49 mm (puts the receiver there)\n",
                           "  Widest                              310.58 mm\n"}) {
    EXPECT_NE(outcome.out.find(line), std::string::npos) << line << outcome.out;
  }
  const json report = json::parse(design_run::design(dish + "--facets petals --unit cm --json").out);
  const json& facets = report.at("facets");
  EXPECT_EQ(facets["kind"], "petals");
  EXPECT_EQ(facets["count"], 12);
  EXPECT_EQ(facets["fill_factor"], 1.0);
  EXPECT_NEAR(facets["focal_line_height"].get<double>(), 46.6506351, 1e-6);
  for (const char* none : {"size", "gap", "catch_all_size", "table"}) EXPECT_TRUE(facets.at(none).is_null()) << none;
  // The petal's length runs along its centre line, a parabola of the focal
  // lines' focal length F': (u/2)√(1 + r²) + F'·asinh(r), r = u/(2F') at u = 600 mm.
  const double line_f = 466.506351;
  const double r = 600.0 / (2.0 * line_f);
  EXPECT_NEAR(report["petals"]["length"].get<double>(), (300.0 * std::hypot(1.0, r) + line_f * std::asinh(r)) / 10.0,
              1e-5);
  EXPECT_NEAR(report["petals"]["max_width"].get<double>(), 120.0 * std::sin(kPi / 12.0), 1e-9);
}

TEST(StiffPetalsCommand, AKerfAsWideAsThePetalIsRefused) {
  // The stiff petal's width is W·sin(π/N), 310.583 mm here, narrower than the gore's 314.16 mm.
  const std::string run = "--dish --width 1.2m --focal 500mm --petals 12 --facets petals --pattern petals --svg - ";
  design_run::expectRefusal(design_run::design(run + "--kerf 310.6mm"),
                            "--kerf: 310.6 mm is not less than the petal's width, 310.583 mm");
  EXPECT_EQ(design_run::design(run + "--kerf 310.5mm").status, 0);
}

// The (x, y) of every VERTEX in a DXF, in order.
std::vector<std::pair<double, double>> dxfVertices(const std::string& dxf) {
  std::istringstream in(dxf);
  std::vector<std::pair<double, double>> vertices;
  bool in_vertex = false;
  for (std::string code, value; std::getline(in, code) && std::getline(in, value);) {
    const int group = std::stoi(code);
    if (group == 0) {
      in_vertex = value.find("VERTEX") != std::string::npos;
      if (in_vertex) vertices.emplace_back(0.0, 0.0);
    } else if (in_vertex && group == 10) {
      vertices.back().first = std::stod(value);
    } else if (in_vertex && group == 20) {
      vertices.back().second = std::stod(value);
    }
  }
  return vertices;
}

TEST(StiffPetalsCommand, TheCutPetalIsTheSurfaceUnrolled) {
  // Up the centre line y = S(u), the length along z = u²/(4F'); across, the
  // petal's half-width seen along the axis: u·tan(π/N) on the seams, and the
  // rim circle, plan radius a, from u = a·cos(π/N) to the tip.
  struct Case {
    int petals;
    double hole_mm;
  };
  for (const Case c : {Case{12, 0.0}, Case{3, 300.0}, Case{12, 100.0}}) {
    SCOPED_TRACE(testing::Message() << c.petals << " petals, hole " << c.hole_mm);
    std::string args = "--dish --width 1.2m --focal 500mm --facets petals --pattern petals --dxf - --petals " +
                       std::to_string(c.petals);
    if (c.hole_mm > 0.0) args += " --hole " + std::to_string(c.hole_mm) + "mm";
    const session::Outcome outcome = design_run::design(args);
    ASSERT_EQ(outcome.status, 0) << session::describe(outcome);
    const double line_f = 500.0 * std::pow(std::cos(kPi / c.petals), 2);
    auto along = [&](double u) {
      const double r = u / (2.0 * line_f);
      return 0.5 * u * std::hypot(1.0, r) + line_f * std::asinh(r);
    };
    const double k = kPi / c.petals;
    const double rho = c.hole_mm / 2.0;
    const std::vector<std::pair<double, double>> vertices = dxfVertices(outcome.out);
    ASSERT_GT(vertices.size(), 20u);
    double widest = 0.0;
    double top = 0.0;
    for (const auto& [x, y] : vertices) {
      double low = 0.0;
      double high = 600.0;
      for (int i = 0; i < 80; ++i) (along(0.5 * (low + high)) < y ? low : high) = 0.5 * (low + high);
      const double u = 0.5 * (low + high);
      // How far the vertex lies off the nearest of the outline's edges: the
      // seams, the rim circle, the hole's circle. The fit keeps to 0.001 mm
      // and the file rounds to 0.0001 mm.
      constexpr double kNone = 1e9;
      const double corner = 600.0 * std::cos(k);
      const double off_seam = u <= corner + 0.002 ? std::abs(std::abs(x) - u * std::tan(k)) * std::cos(k) : kNone;
      const double off_rim = u >= corner - 0.002 ? std::abs(std::hypot(u, x) - 600.0) : kNone;
      const double off_hole = u <= rho + 0.002 ? std::abs(std::hypot(u, x) - rho) : kNone;
      EXPECT_LE(std::min({off_seam, off_rim, off_hole}), 0.0015) << x << ", " << y;
      widest = std::max(widest, 2.0 * std::abs(x));
      top = std::max(top, y);
    }
    EXPECT_NEAR(widest, 1200.0 * std::sin(k), 0.002);
    EXPECT_NEAR(top, along(600.0), 0.002);
  }
}

// The 1.2 m dish with a 500 mm focus, of `petals` stiff petals (none: the exact dish).
DesignNumbers dishOf(std::optional<int> petals) {
  DesignOptions options;
  options.shape = Shape::Dish;
  options.dimensions.width_mm = 1200.0;
  options.dimensions.focal_mm = 500.0;
  options.petals = petals;
  if (petals) options.facets = FacetChoice{FacetKind::Petals, 0.0, 0.0};
  Result<DesignNumbers> numbers = designNumbers(options);
  EXPECT_TRUE(numbers.ok());
  return *numbers;
}

StiffPetalDish petalSurfaceOf(int petals) {
  Result<Scene> scene = makeScene(dishOf(petals), TraceOptions{});
  EXPECT_TRUE(scene.ok());
  return std::get<StiffPetalDish>(scene->surface);
}

// The height of the built surface at a plan point: the petal whose sector
// holds it, by its azimuth, and that petal's cylinder.
double builtHeightMm(int petals, double x_mm, double y_mm) {
  const double sector = 2.0 * kPi / petals;
  const double centre = sector * std::round(std::atan2(y_mm, x_mm) / sector);
  const double u = x_mm * std::cos(centre) + y_mm * std::sin(centre);
  return u * u / (4.0 * stiffPetalFocalMm(500.0, petals));
}

TEST(StiffPetals, ARayMeetsThePetalUnderWhereItCrossesTheSurface) {
  // Rays from above the tips, some steep enough to cross seams on the way;
  // where each meets the surface found by marching down it and bisecting.
  struct Case {
    int petals;
    double x_mm, y_mm;     // where the ray starts, at the tips' height
    double dx, dy;         // its slant; it runs down at dz = −1
  };
  for (const Case c : {Case{12, 300.0, 10.0, 0.0, 0.0}, Case{12, 500.0, 130.0, 0.0, 0.4}, Case{12, 450.0, -110.0, 0.0, 0.6},
                       Case{3, 100.0, 170.0, -0.5, -0.3}, Case{3, -200.0, 10.0, 0.2, 0.7}, Case{12, 0.0, 0.0, 0.1, 0.05},
                       Case{400, 590.0, 4.0, 0.0, 0.3}}) {
    SCOPED_TRACE(testing::Message() << c.petals << " petals from " << c.x_mm << ", " << c.y_mm);
    const StiffPetalDish surface = petalSurfaceOf(c.petals);
    const Vector3 origin{c.x_mm, c.y_mm, surface.rimHeightMm()};
    const Vector3 d = normalized({c.dx, c.dy, -1.0});
    auto above = [&](double t) {
      const Vector3 p = origin + t * d;
      return p.z > builtHeightMm(c.petals, p.x, p.y);
    };
    double low = 0.0;
    double high = 0.0;
    while (above(high + 0.01)) high += 0.01;
    low = high;
    high += 0.01;
    for (int i = 0; i < 60; ++i) (above(0.5 * (low + high)) ? low : high) = 0.5 * (low + high);
    const Vector3 expected = origin + low * d;
    const std::optional<MirrorHit> hit = surface.hit(origin, d);
    ASSERT_TRUE(hit.has_value());
    EXPECT_NEAR(hit->point.x, expected.x, 1e-6);
    EXPECT_NEAR(hit->point.y, expected.y, 1e-6);
    EXPECT_NEAR(hit->point.z, expected.z, 1e-6);
  }
}

// The intercept of a point sun on a disc of radius R at the focal lines'
// plane: a ray falling at (u, v) of its petal's frame reflects through the
// focal line at (0, v), so it is caught when |v| ≤ R, outside the disc's
// shadow r ≤ R. Over a sector, the angles within asin(R/r) of the centre line
// or the sector's half-angle π/N, whichever is less; Simpson's rule in r.
double pointSunInterceptByQuadrature(int petals, double radius_mm) {
  const double half = kPi / petals;
  const double a = 600.0;
  constexpr int kSteps = 20000;
  double caught = 0.0;
  const double h = (a - radius_mm) / kSteps;
  for (int i = 0; i <= kSteps; ++i) {
    const double r = radius_mm + i * h;
    const double weight = (i == 0 || i == kSteps) ? 1.0 : (i % 2 == 1 ? 4.0 : 2.0);
    caught += weight * 2.0 * std::min(half, std::asin(std::min(1.0, radius_mm / r))) * r;
  }
  caught *= petals * h / 3.0;
  return caught / (kPi * (a * a - radius_mm * radius_mm));
}

TraceResults tracedDish(std::optional<int> petals, const TraceOptions& options) {
  Result<Scene> scene = makeScene(dishOf(petals), options);
  EXPECT_TRUE(scene.ok());
  Result<TraceResults> results = trace(*scene, {0, {}, SlopeErrorTable::LeftOut});
  EXPECT_TRUE(results.ok());
  return *results;
}

TraceOptions pointSunOnDisc(double disc_mm, long long rays) {
  TraceOptions options;
  options.sun.half_angle_mrad = 0.0;
  options.receiver = ReceiverChoice{ReceiverKind::Disc, disc_mm};
  options.rays = rays;
  return options;
}

TEST(OpticsStiffPetals, APointSunsInterceptAtTheFocalLinesIsTheShareNearTheCentreLines) {
  const double expected = pointSunInterceptByQuadrature(12, 50.0);
  EXPECT_NEAR(expected, 0.5336, 0.00005);
  TraceOptions options = pointSunOnDisc(100.0, 2'000'000);
  options.receiver_shift_mm = *dishOf(12).petals->focal_line_shift_mm;
  const TraceResults results = tracedDish(12, options);
  EXPECT_NEAR(results.intercept, expected, results.intercept_ci95);
}

TEST(OpticsStiffPetals, TheBestReceiverShiftFindsTheFocalLinesForAPointSun) {
  // Trials of 100,000 rays: the intercept is flat to second order about the
  // focal lines' plane, and fewer rays leave the search ties there.
  const TraceOptions options = pointSunOnDisc(100.0, 1'000'000);
  const DesignNumbers numbers = dishOf(12);
  const Result<double> shift = bestReceiverShiftMm(numbers, options, 0);
  ASSERT_TRUE(shift.ok());
  // The search narrows to a thousandth of the focal length.
  EXPECT_NEAR(*shift, -33.4936, 1e-3 * 500.0);
}

TEST(OpticsStiffPetals, ManyPetalsTraceAsTheExactDish) {
  // The report's own flat disc, which catches every ray of the exact dish.
  TraceOptions options;
  options.rays = 1'000'000;
  const TraceResults exact = tracedDish(std::nullopt, options);
  ASSERT_EQ(exact.intercept, 1.0);
  double last = 0.0;
  for (const int petals : {12, 48, 400}) {
    SCOPED_TRACE(petals);
    options.receiver_shift_mm = *dishOf(petals).petals->focal_line_shift_mm;
    const TraceResults traced = tracedDish(petals, options);
    EXPECT_GT(traced.intercept, last);
    last = traced.intercept;
    // A ray lands off the exact dish's point by no more than its petal's
    // half-width, the star's arm, a·sin(π/N).
    ASSERT_TRUE(traced.capture_size_mm[2] && exact.capture_size_mm[2]);
    EXPECT_LE(*traced.capture_size_mm[2], *exact.capture_size_mm[2] + 2.0 * 600.0 * std::sin(kPi / petals));
  }
  EXPECT_GT(last, 0.99);
}

TEST(OpticsStiffPetals, TheAdviceIsTheFewestPetalsThatKeepNinetyPercent) {
  // Under a point sun the best plane is the focal lines' plane, where the
  // share caught is the quadrature's (while the petals stay below it): the
  // fewest petals are the first N whose quadrature reaches 90 %. The rows:
  // the 100 mm disc; a disc so large that three petals do, on a dish shallow
  // enough that three petals stay below their focal lines; and a disc so
  // small that no number up to 96 does.
  struct Case {
    double focal_mm;
    double disc_mm;
  };
  for (const Case c : {Case{500.0, 100.0}, Case{1500.0, 900.0}, Case{500.0, 20.0}}) {
    SCOPED_TRACE(c.disc_mm);
    std::optional<int> expected;
    for (int n = 3; n <= 96 && !expected; ++n) {
      if (pointSunInterceptByQuadrature(n, c.disc_mm / 2.0) >= 0.9) expected = n;
    }
    const session::Outcome outcome = design_run::design(
        "--dish --width 1.2m --focal " + std::to_string(c.focal_mm) +
        "mm --petals 12 --facets petals --trace --rays 100000 --sun pillbox:0 --receiver disc:" +
        std::to_string(c.disc_mm) + "mm");
    ASSERT_EQ(outcome.status, 0) << session::describe(outcome);
    const std::string advice = expected ? "Advice                      " + std::to_string(*expected) + " petals or more keep"
                                        : std::string("Advice                      no number of petals up to 96 keeps");
    EXPECT_NE(outcome.out.find(advice), std::string::npos) << outcome.out;
  }
  EXPECT_EQ(design_run::design("--dish --width 1.2m --focal 500mm --petals 12 --facets petals").out.find("Advice"),
            std::string::npos);
}

}  // namespace
