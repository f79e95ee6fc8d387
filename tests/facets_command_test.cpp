// `velquarin design --facets` as a user runs it: the refusals, the report's
// strips part, the JSON's `facets` object and the strips traced.
#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "session_support.h"

namespace {

using nlohmann::json;

session::Outcome design(const std::string& args) {
  session::ProcessRun run;
  run.args = {"design"};
  std::istringstream in(args);
  for (std::string word; in >> word;) run.args.push_back(word);
  return session::runProcess(run);
}

TEST(FacetsCommand, RefusesBadInputWithOneLineNamingTheOption) {
  struct Refusal {
    const char* args;
    const char* message;
  };
  const Refusal cases[] = {
      {"--facets strip:1.3m", "--facets: a strip wider than the aperture"},
      {"--dish --facets strip:50", "--facets strip:50: a strip is for a trough"},
      {"--facets tile:20", "--facets tile:20: tiles are for a dish"},
      {"--facets petals", "--facets petals: petals are for a dish"},
      {"--facets hexagon:20", "--facets hexagon:20: use strip:W"},
      {"--facets strip", "--facets strip: give the strip's width"},
      {"--facets strip:0", "--facets strip:0: the width must be more than zero"},
      {"--facets strip:2yd", "--facets strip:2yd: unknown unit"},
      {"--receiver tube:30", "--receiver tube:30: is for the optics: add --trace"},
      {"--facets strip:50 --rays 5000", "--rays 5000: is for the optics: add --trace"},
      {"--facets strip:50 --receiver disc:30", "--receiver disc:30: a disc is for a dish"},
  };
  for (const Refusal& c : cases) {
    SCOPED_TRACE(c.args);
    const session::Outcome outcome = design(std::string("--width 1.2m --focal 300 ") + c.args);
    EXPECT_EQ(outcome.status, 2) << session::describe(outcome);
    EXPECT_EQ(outcome.out, "");
    EXPECT_EQ(outcome.err.find("velquarin design: " + std::string(c.message)), 0u) << outcome.err;
    EXPECT_EQ(outcome.err.find('\n'), outcome.err.size() - 1) << outcome.err;
  }
}

TEST(FacetsCommand, TheReportGivesTheStripsTheirCatchAllTubeAndTheAdvice) {
  const session::Outcome outcome = design("--width 1.2m --focal 300mm --length 2m --facets strip:50mm --receiver tube:30mm");
  ASSERT_EQ(outcome.status, 0) << session::describe(outcome);
  for (const char* line : {"Flat strips, 50.00 mm wide\n",
                           "  Strips                                  29 (the centre one and both sides)\n",
                           "  Strip length                       2000.00 mm\n",
                           "  Outermost strip width                13.57 mm\n",
                           "  Catch-all tube                       52.82 mm (every ray, pillbox 4.65 mrad)\n",
                           "  Advice                      strips up to 27.00 mm keep every ray on a 30.00\n",
                           "           25.00               25.01\n", "          600.00              688.68\n"}) {
    EXPECT_NE(outcome.out.find(line), std::string::npos) << line << outcome.out;
  }
  // The exact curve has no strips.
  EXPECT_EQ(design("--width 1.2m --focal 300mm").out.find("Flat strips"), std::string::npos);
}

TEST(FacetsCommand, TheJsonHoldsTheFacetsAndNullWithoutThem) {
  EXPECT_TRUE(json::parse(design("--width 1.2m --focal 300 --json").out).at("facets").is_null());
  const session::Outcome outcome = design("--width 1.2m --focal 300mm --unit cm --json --facets strip:25mm");
  ASSERT_EQ(outcome.status, 0) << session::describe(outcome);
  const json facets = json::parse(outcome.out).at("facets");
  std::set<std::string> keys;
  for (const auto& [key, value] : facets.items()) keys.insert(key);
  EXPECT_EQ(keys, (std::set<std::string>{"kind", "size", "gap", "count", "fill_factor", "catch_all_size",
                                         "focal_line_height", "table"}));
  EXPECT_EQ(facets["kind"], "strip");
  EXPECT_DOUBLE_EQ(facets["size"].get<double>(), 2.5);
  EXPECT_TRUE(facets["gap"].is_null());
  EXPECT_EQ(facets["count"], 57);
  EXPECT_EQ(facets["fill_factor"], 1.0);
  EXPECT_NEAR(facets["catch_all_size"].get<double>(), 2.780, 0.0005);
  EXPECT_TRUE(facets["focal_line_height"].is_null());
  ASSERT_EQ(facets["table"].size(), 29u);
  EXPECT_DOUBLE_EQ(facets["table"][0]["x"].get<double>(), 1.25);
  EXPECT_DOUBLE_EQ(facets["table"][28]["x"].get<double>(), 60.0);
  EXPECT_NEAR(facets["table"][28]["arc_length"].get<double>(), 68.868, 0.001);
}

TEST(FacetsCommand, TheTraceUsesTheStripsAndAPointSunIsAccepted) {
  const session::Outcome exact = design("--width 1.2m --focal 300mm --json --trace --rays 20000 --receiver tube:30mm");
  const session::Outcome strips =
      design("--width 1.2m --focal 300mm --json --trace --rays 20000 --receiver tube:30mm --facets strip:50mm");
  ASSERT_EQ(strips.status, 0) << session::describe(strips);
  EXPECT_EQ(json::parse(exact.out)["optics"]["intercept_factor"], 1.0);
  EXPECT_NEAR(json::parse(strips.out)["optics"]["intercept_factor"].get<double>(), 0.684, 0.02);
  // Under a point sun the strips' images are their own widths: 50 mm strips all land on a 50.1 mm tube.
  const session::Outcome point = design(
      "--width 1.2m --focal 300mm --json --trace --rays 20000 --sun pillbox:0 --receiver tube:50.1mm --facets strip:50mm");
  ASSERT_EQ(point.status, 0) << session::describe(point);
  EXPECT_EQ(json::parse(point.out)["optics"]["intercept_factor"], 1.0);
  EXPECT_EQ(json::parse(point.out)["optics"]["sun"], "pillbox:0");
  EXPECT_NEAR(json::parse(point.out)["facets"]["catch_all_size"].get<double>(), 50.0, 0.01);
}

}  // namespace
