// A dish of stiff petals (`--facets petals`) against what can be worked out
// without the code under test: the focal lines' height, the unrolled petal's
// outline, and (suites OpticsStiffPetals, label `optics`) the traced
// intercept against a quadrature over the aperture.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>

#include <nlohmann/json.hpp>

#include "design/model/facets.h"
#include "design_run_support.h"
#include "session_support.h"

using namespace velquarin::design;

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

}  // namespace
