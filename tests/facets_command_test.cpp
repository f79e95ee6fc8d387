// `velquarin design --facets` as a user runs it: the refusals, the report's
// strips and tiles parts, the JSON's `facets` object and the facets traced.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "design_run_support.h"
#include "session_support.h"

namespace {

using nlohmann::json;

using design_run::design;
using design_run::expectRefusal;

// Table-driven: the loop appends each row's options to one accepted 1.2 m trough, so a refusal
// comes from what the row adds. Rows that need the other shape add --dish themselves, after the
// common width and focal length.
TEST(FacetsCommand, RefusesBadInputWithOneLineNamingTheOption) {
  struct Refusal {
    const char* args;
    const char* message;
  };
  // The first row sits just past a limit: 1.3 m of strip on a 1.2 m aperture. The later rows pair
  // a facet kind with the wrong shape, leave out a size or give a bad one, or pass optics options
  // without --trace. The last gives a disc to a trough, which fails although the strips would
  // allow a receiver.
  const Refusal cases[] = {
      {"--facets strip:1.3m", "--facets: a strip wider than the aperture"},
      {"--dish --facets strip:50", "--facets strip:50: a strip is for a trough"},
      {"--facets tile:20", "--facets tile:20: tiles are for a dish"},
      {"--facets petals", "--facets petals: petals are for a dish"},
      {"--facets hexagon:20", "--facets hexagon:20: use strip:W"},
      {"--dish --facets petals", "--facets petals: stiff petals need their number: add --petals N"},
      {"--dish --petals 12 --facets petals:20", "--facets petals:20: petals take no size"},
      {"--facets strip", "--facets strip: give the strip's width"},
      {"--facets strip:0", "--facets strip:0: the width must be more than zero"},
      {"--facets strip:2yd", "--facets strip:2yd: unknown unit"},
      {"--receiver tube:30", "--receiver tube:30: is for the optics: add --trace"},
      {"--facets strip:50 --rays 5000", "--rays 5000: is for the optics: add --trace"},
      {"--facets strip:50 --receiver disc:30", "--receiver disc:30: a disc is for a dish"},
  };
  for (const Refusal& c : cases) {
    // Names the row in a failure, since the rows share the same assertion line.
    SCOPED_TRACE(c.args);
    expectRefusal(design(std::string("--width 1.2m --focal 300 ") + c.args), c.message);
  }
}

// Checks the text report against numbers that can be worked out. A 50 mm strip leaves 15 edges a
// side, so 2 × 14 + 1 = 29 strips, and the outermost is cut short at the rim, 13.57 mm wide.
TEST(FacetsCommand, TheReportGivesTheStripsTheirCatchAllTubeAndTheAdvice) {
  // The receiver is accepted without --trace because facets are given; it is what the advice line
  // is worked out for. Without facets the same option is refused.
  const session::Outcome outcome = design("--width 1.2m --focal 300mm --length 2m --facets strip:50mm --receiver tube:30mm");
  ASSERT_EQ(outcome.status, 0) << session::describe(outcome);
  // The last two strings are rows of the strip table, the edge's x and the arc length from the
  // vertex: the centre strip's edge at 25 mm, and the rim at 600 mm, where the arc is 300·(√2 +
  // asinh 1) = 688.68 mm. The column padding is part of what is compared, so a change of layout
  // fails here too.
  for (const char* line : {"Flat strips, 50.00 mm wide\n",
                           "  Strips                                  29 (the centre one and both sides)\n",
                           "  Strip length                       2000.00 mm\n",
                           "  Outermost strip width                13.57 mm\n",
                           "  Catch-all tube                       52.82 mm (every ray, pillbox 4.65 mrad)\n",
                           "  Advice                      strips up to 27.00 mm keep every ray on a 30.00\n",
                           "           25.00               25.01\n", "          600.00              688.68\n"}) {
    // Each line is looked for anywhere in the output, so their order is not checked. A failure
    // prints the line sought and then the whole report.
    EXPECT_NE(outcome.out.find(line), std::string::npos) << line << outcome.out;
  }
  // The exact curve has no strips.
  EXPECT_EQ(design("--width 1.2m --focal 300mm").out.find("Flat strips"), std::string::npos);
}

TEST(FacetsCommand, TheJsonHoldsTheFacetsAndNullWithoutThem) {
  // at() throws when the key is missing, so this holds the report to writing an explicit null
  // rather than leaving `facets` out.
  EXPECT_TRUE(json::parse(design("--width 1.2m --focal 300 --json").out).at("facets").is_null());
  // The input is in millimetres and the output in centimetres, so a length that skips the
  // conversion is wrong by a factor of ten: 25 mm must come out as 2.5.
  const session::Outcome outcome = design("--width 1.2m --focal 300mm --unit cm --json --facets strip:25mm");
  ASSERT_EQ(outcome.status, 0) << session::describe(outcome);
  const json facets = json::parse(outcome.out).at("facets");
  std::set<std::string> keys;
  for (const auto& [key, value] : facets.items()) keys.insert(key);
  // Comparing whole sets catches an extra key as well as a missing one; a new key in the `facets`
  // object must be added here.
  EXPECT_EQ(keys, (std::set<std::string>{"kind", "size", "gap", "count", "fill_factor", "catch_all_size",
                                         "focal_line_height", "table"}));
  EXPECT_EQ(facets["kind"], "strip");
  EXPECT_DOUBLE_EQ(facets["size"].get<double>(), 2.5);
  EXPECT_TRUE(facets["gap"].is_null());
  // 57 strips are the centre one and 28 a side. The table lists the edges of one side, hence (57 −
  // 1) / 2 + 1 = 29 rows below.
  EXPECT_EQ(facets["count"], 57);
  EXPECT_EQ(facets["fill_factor"], 1.0);
  EXPECT_NEAR(facets["catch_all_size"].get<double>(), 2.780, 0.0005);
  EXPECT_TRUE(facets["focal_line_height"].is_null());
  // Must stop the test on failure: indexing a const JSON array past its end is undefined, and row
  // 28 is read below.
  ASSERT_EQ(facets["table"].size(), 29u);
  // The first edge is half the centre strip, 12.5 mm or 1.25 cm, and the last is the rim at 60 cm.
  EXPECT_DOUBLE_EQ(facets["table"][0]["x"].get<double>(), 1.25);
  EXPECT_DOUBLE_EQ(facets["table"][28]["x"].get<double>(), 60.0);
  EXPECT_NEAR(facets["table"][28]["arc_length"].get<double>(), 68.868, 0.001);
}

TEST(FacetsCommand, TheTraceUsesTheStripsAndAPointSunIsAccepted) {
  const session::Outcome exact = design("--width 1.2m --focal 300mm --json --trace --rays 20000 --receiver tube:30mm");
  const session::Outcome strips =
      design("--width 1.2m --focal 300mm --json --trace --rays 20000 --receiver tube:30mm --facets strip:50mm");
  ASSERT_EQ(strips.status, 0) << session::describe(strips);
  // The curve's widest image comes from the rim, 600 mm from the focus: 2 · 600 · tan(4.65 mrad)
  // is about 5.6 mm, well inside the 30 mm tube. The loss in the next check is therefore the
  // strips' doing.
  EXPECT_EQ(json::parse(exact.out)["optics"]["intercept_factor"], 1.0);
  // 0.684 is also what the quadrature in facets_test.cpp gives for this tube. With 20000 rays the
  // 95 % spread is about 0.006, so 0.02 leaves room for the sampling.
  EXPECT_NEAR(json::parse(strips.out)["optics"]["intercept_factor"].get<double>(), 0.684, 0.02);
  // Under a point sun the strips' images are their own widths: 50 mm strips all land on a 50.1 mm tube.
  const session::Outcome point = design(
      "--width 1.2m --focal 300mm --json --trace --rays 20000 --sun pillbox:0 --receiver tube:50.1mm --facets strip:50mm");
  ASSERT_EQ(point.status, 0) << session::describe(point);
  EXPECT_EQ(json::parse(point.out)["optics"]["intercept_factor"], 1.0);
  EXPECT_EQ(json::parse(point.out)["optics"]["sun"], "pillbox:0");
  EXPECT_NEAR(json::parse(point.out)["facets"]["catch_all_size"].get<double>(), 50.0, 0.01);
}

// The best plane is compared with fixed ones through traced, hence sampled, intercepts, so the
// comparisons need a margin.
TEST(FacetsCommand, TheBestReceiverShiftCatchesAtLeastAsMuchAsTheOtherPlanes) {
  // The trailing space matters, as further options are appended directly. So does the place of
  // --json: the last check cuts the string there.
  const std::string run = "--width 1.2m --focal 300mm --json --trace --rays 100000 --receiver tube:30mm --facets strip:50mm ";
  const session::Outcome best = design(run + "--receiver-shift best");
  ASSERT_EQ(best.status, 0) << session::describe(best);
  const json optics = json::parse(best.out)["optics"];
  const double shift = optics["receiver"]["shift"].get<double>();
  EXPECT_LT(std::abs(shift), 75.0);
  for (const char* other : {"0", "-20mm", "20mm"}) {
    SCOPED_TRACE(other);
    const json at = json::parse(design(run + "--receiver-shift " + other).out)["optics"];
    // The fixed plane may come out ahead by no more than its own 95 % half-width, which keeps
    // sampling noise from failing the test.
    EXPECT_GE(optics["intercept_factor"].get<double>(),
              at["intercept_factor"].get<double>() - at["intercept_ci95"].get<double>());
  }
  const json far = json::parse(design(run + "--receiver-shift 20mm").out)["optics"];
  // Guards against a search that merely ties with the rest: 20 mm off must be worse by 0.01, about
  // three times the widest 95 % half-width possible with 100000 rays, 0.0031.
  EXPECT_GT(optics["intercept_factor"].get<double>(), far["intercept_factor"].get<double>() + 0.01);
  // Cutting at --json also drops the receiver and the strips, so this run is the plain curve's
  // text report with few rays; the wording is checked, not the number.
  EXPECT_NE(design(run.substr(0, run.find("--json")) + "--trace --rays 1000 --receiver-shift best").out.find(
                "the best plane found"),
            std::string::npos);
}

// The ticks' polylines of a DXF: the x and y (codes 10, 20) of each VERTEX
// after a POLYLINE on layer STRIP-TICKS.
std::vector<std::vector<double>> tickVertices(const std::string& dxf) {
  std::istringstream in(dxf);
  std::vector<std::pair<std::string, std::string>> pairs;
  // A DXF is a list of line pairs, a group code and then its value. Reading two lines at a time
  // keeps them in step, and an unpaired last line is dropped.
  for (std::string code, value; std::getline(in, code) && std::getline(in, value);) {
    // Codes are padded with spaces on the left, as in " 70", and lines may end in a carriage
    // return; both must go before codes are compared as text.
    auto trim = [](std::string text) {
      while (!text.empty() && (text.back() == '\r' || text.back() == ' ')) text.pop_back();
      while (!text.empty() && text.front() == ' ') text.erase(text.begin());
      return text;
    };
    pairs.emplace_back(trim(code), trim(value));
  }
  std::vector<std::vector<double>> ticks;
  bool in_tick = false;
  bool in_vertex = false;
  for (std::size_t i = 0; i < pairs.size(); ++i) {
    // Code 0 starts a new entity, so the state changes here and the codes that follow belong to
    // that entity.
    if (pairs[i].first == "0") {
      in_vertex = pairs[i].second == "VERTEX";
      if (pairs[i].second == "POLYLINE") {
        in_tick = false;
        // The layer is given among the POLYLINE's own codes, before the first VERTEX, so it is
        // looked up ahead as far as the next code 0.
        for (std::size_t j = i + 1; j < pairs.size() && pairs[j].first != "0"; ++j) {
          if (pairs[j].first == "8" && pairs[j].second == "STRIP-TICKS") in_tick = true;
        }
        if (in_tick) ticks.emplace_back();
      } else if (pairs[i].second == "SEQEND") {
        in_tick = false;
      }
    } else if (in_tick && in_vertex && (pairs[i].first == "10" || pairs[i].first == "20")) {
      // Values are appended flat in file order, so a two-point tick becomes x0, y0, x1, y1.
      // Requiring in_vertex keeps out any 10 and 20 codes of the POLYLINE header itself.
      ticks.back().push_back(std::stod(pairs[i].second));
    }
  }
  return ticks;
}

TEST(FacetsCommand, TheRibsCutFilesAndTemplateTickEveryStripEdgeApartFromTheCut) {
  const std::string rib = "--width 1.2m --focal 300mm --facets strip:50mm --thickness 3mm --rib-depth 60mm ";
  const session::Outcome dxf = design(rib + "--dxf -");
  ASSERT_EQ(dxf.status, 0) << session::describe(dxf);
  const std::vector<std::vector<double>> ticks = tickVertices(dxf.out);
  // 15 edges a side, the centre strip's two among them.
  ASSERT_EQ(ticks.size(), 30u);
  for (const std::vector<double>& tick : ticks) {
    // Two points of two coordinates; the indexing below relies on it.
    ASSERT_EQ(tick.size(), 4u);
    const double mid_x = (tick[0] + tick[2]) / 2.0;
    const double mid_y = (tick[1] + tick[3]) / 2.0;
    // Centred on the curve, 10 mm long, along its normal there.
    EXPECT_NEAR(mid_y, mid_x * mid_x / 1200.0, 0.001);
    EXPECT_NEAR(std::hypot(tick[2] - tick[0], tick[3] - tick[1]), 10.0, 0.001);
    // The curve's tangent at x is (1, x/600), and its dot product with the tick must vanish. At
    // the rim the slope is 1, so the tick there lies at 45°, about 7.07 mm in each direction.
    EXPECT_NEAR((tick[2] - tick[0]) + (tick[3] - tick[1]) * mid_x / 600.0, 0.0, 0.001);
  }
  // Ticks run from the left rim to the right: 0 to 14 are the left side, 15 to 29 the right, and
  // the middle pair are the centre strip's edges at ±25 mm.
  EXPECT_NEAR((ticks[14][0] + ticks[14][2]) / 2.0, -25.0, 0.001);
  EXPECT_NEAR((ticks[15][0] + ticks[15][2]) / 2.0, 25.0, 0.001);
  EXPECT_NEAR((ticks[29][0] + ticks[29][2]) / 2.0, 600.0, 0.001);
  // Their layer is drawn in red (colour 1), the cut in white/black (7).
  EXPECT_NE(dxf.out.find("STRIP-TICKS\n 70\n0\n 62\n1\n"), std::string::npos) << dxf.out.substr(0, 2000);
  // Half a rib keeps one side's edges, 30 / 2 = 15.
  EXPECT_EQ(tickVertices(design(rib + "--half --dxf -").out).size(), 15u);
  EXPECT_EQ(tickVertices(design("--width 1.2m --focal 300mm --thickness 3mm --dxf -").out).size(), 0u);

  const session::Outcome svg = design(rib + "--svg -");
  ASSERT_EQ(svg.status, 0) << session::describe(svg);
  const std::size_t group = svg.out.find("<g id=\"strip-ticks\">");
  ASSERT_NE(group, std::string::npos);
  EXPECT_LT(svg.out.find("<g id=\"cut\">"), group);
  EXPECT_NE(svg.out.find("rgb(100%,0%,0%)", group), std::string::npos);
  // The first red in the whole drawing is the first one inside the ticks' group, so nothing before
  // it, the cut included, is red.
  EXPECT_EQ(svg.out.find("rgb(100%,0%,0%)"), svg.out.find("rgb(100%,0%,0%)", group));
}

// The 1 m satellite dish with a 400 mm focus.
const std::string kDish = "--dish --width 1m --focal 400mm ";

TEST(FacetsCommand, RefusesBadTilesWithOneLineNamingTheOption) {
  struct Refusal {
    const char* args;
    const char* message;
  };
  // The limits are tried from both sides: a square fits the 1 m rim up to 1000/√2 = 707.1 mm, so
  // 708 is refused here and 707 accepted at the end. A gap equal to the tile is refused as well.
  // The 0.9 mm row sets the gap to 0 because a tile must be larger than its gap, which is 1 mm by
  // default.
  const Refusal cases[] = {
      {"--facets tile:708mm", "--facets: a tile wider than the aperture"},
      {"--facets tile", "--facets tile: give the tile's side"},
      {"--facets tile:0", "--facets tile:0: the side must be more than zero"},
      {"--facets tile:0.9mm --tile-gap 0", "--facets: more than 1000000 tiles"},
      {"--facets tile:20 --tile-gap -1", "--tile-gap -1: must not be negative"},
      {"--facets tile:20 --tile-gap 20", "--tile-gap 20: must be smaller than the tile"},
      {"--facets tile:1mm", "--facets tile:1mm: the tile must be larger than the 1 mm default gap"},
      {"--tile-gap 1", "--tile-gap 1: is for tiles"},
      {"--facets tile:20 --receiver tube:30", "--receiver tube:30: a tube is for a trough"},
  };
  for (const Refusal& c : cases) {
    SCOPED_TRACE(c.args);
    expectRefusal(design(kDish + c.args), c.message);
  }
  // The gap is refused beside strips too, not just when no facets are given.
  expectRefusal(design("--width 1.2m --focal 300 --facets strip:50 --tile-gap 1"), "--tile-gap 1: is for tiles");
  // The largest tile whose corners stay within the rim is taken.
  EXPECT_EQ(design(kDish + "--facets tile:707mm").status, 0);
}

TEST(FacetsCommand, TheReportGivesTheTilesRingsCatchAllDiscAndTheAdvice) {
  const session::Outcome outcome = design(kDish + "--facets tile:25mm --receiver disc:40mm");
  ASSERT_EQ(outcome.status, 0) << session::describe(outcome);
  // The table rows give ring, radius of the tile centres and number of tiles. Ring 1 starts 1 mm
  // beyond the centre tile's corner, at 12.5·√2 + 1 = 18.68 mm, and takes ⌊2π · 18.68 / 26⌋ = 4
  // tiles. Rings count from 0, so the last of 20 is ring 19.
  for (const char* line : {"Square tiles, 25.00 mm a side, 1.00 mm apart\n",
                           "  Tiles                                 1145 (in 20 rings)\n",
                           "  Fill factor                         0.8350 (of the aperture, seen along the axis)\n",
                           "  Catch-all disc                       62.36 mm (every ray, pillbox 4.65 mrad)\n",
                           "  Advice                      tiles up to 13.00 mm keep every ray on a 40.00\n",
                           "       0              0.00       1\n", "       1             31.17       4\n",
                           "      19            481.15     113\n"}) {
    EXPECT_NE(outcome.out.find(line), std::string::npos) << line << outcome.out;
  }
  // Gaps of 0 pack another ring in; a point sun leaves the tiles' own images.
  const session::Outcome packed = design(kDish + "--facets tile:25mm --tile-gap 0 --trace --rays 1000 --sun pillbox:0");
  EXPECT_NE(packed.out.find("25.00 mm a side, 0.00 mm apart"), std::string::npos) << packed.out;
  EXPECT_NE(packed.out.find("(in 21 rings)"), std::string::npos) << packed.out;
  EXPECT_NE(packed.out.find("(every ray, pillbox 0.00 mrad)"), std::string::npos) << packed.out;
}

TEST(FacetsCommand, TheJsonHoldsTheTilesInTheOutputUnit) {
  const session::Outcome outcome = design(kDish + "--unit cm --json --facets tile:25mm --tile-gap 0.5mm");
  ASSERT_EQ(outcome.status, 0) << session::describe(outcome);
  const json facets = json::parse(outcome.out).at("facets");
  EXPECT_EQ(facets["kind"], "tile");
  EXPECT_DOUBLE_EQ(facets["size"].get<double>(), 2.5);
  EXPECT_DOUBLE_EQ(facets["gap"].get<double>(), 0.05);
  EXPECT_TRUE(facets["focal_line_height"].is_null());
  const json& table = facets["table"];
  int count = 0;
  // The rings must be numbered from 0 without a break, and their tiles must add up to the count
  // reported.
  for (std::size_t k = 0; k < table.size(); ++k) {
    EXPECT_EQ(table[k]["ring"], k);
    count += table[k]["tiles"].get<int>();
  }
  EXPECT_EQ(facets["count"], count);
  EXPECT_EQ(table[0]["radius"], 0.0);
  EXPECT_EQ(table[0]["tiles"], 1);
  // 0.835 is the fill factor with the default 1 mm gap; halving the gap must cover more of the
  // aperture.
  EXPECT_GT(facets["fill_factor"].get<double>(), 0.835);
  EXPECT_LT(facets["fill_factor"].get<double>(), 1.0);
  EXPECT_GT(facets["catch_all_size"].get<double>(), 6.0);
  EXPECT_LT(facets["catch_all_size"].get<double>(), 6.5);
}

TEST(FacetsCommand, TheTraceUsesTheTilesAndTheirFillFactor) {
  const std::string run = kDish + "--json --trace --rays 50000 --receiver disc:70mm ";
  const json exact = json::parse(design(run).out);
  const json tiles = json::parse(design(run + "--facets tile:25mm").out);
  ASSERT_FALSE(tiles["optics"].is_null());
  // The 70 mm disc is wider than the tiles' catch-all disc: the gaps alone cost.
  EXPECT_EQ(tiles["optics"]["intercept_factor"], 1.0);
  const double fill = tiles["facets"]["fill_factor"].get<double>();
  const double shading = tiles["optics"]["shading"].get<double>();
  // With every reflected ray caught, what remains is the fill factor less the shading. The three
  // values come from one run, so the tolerance covers rounding alone.
  EXPECT_NEAR(tiles["optics"]["optical_efficiency"].get<double>(), fill * (1.0 - shading), 1e-12);
  // The two powers come from separate sampled runs, hence the wider tolerance.
  EXPECT_NEAR(tiles["optics"]["power_w"].get<double>() / exact["optics"]["power_w"].get<double>(), fill, 0.01);
  // The best plane is found for tiles too, near the focal plane.
  const json best = json::parse(design(kDish + "--json --trace --rays 20000 --receiver disc:40mm --facets tile:25mm "
                                               "--receiver-shift best").out);
  ASSERT_FALSE(best["optics"].is_null());
  EXPECT_LT(std::abs(best["optics"]["receiver"]["shift"].get<double>()), 20.0);
}

}  // namespace
