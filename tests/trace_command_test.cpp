// `velquarin design --trace` as a user runs it: its refusals, the report's
// Optics part and the JSON's `optics` object, and the same numbers on one
// thread as on every core.
#include <gtest/gtest.h>

#include <algorithm>
#include <numbers>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "design_run_support.h"
#include "session_support.h"

namespace {

using nlohmann::json;
namespace fs = std::filesystem;

using design_run::design;
using design_run::expectRefusal;

// One command line that must be refused, with the options that follow the common width and focal
// length.
struct Refusal {
  const char* args;
  const char* message;  // the start of the one line after "velquarin design: "
};

TEST(TraceCommand, RefusesBadInputWithOneLineNamingTheOption) {
  // The first two cases give an optics option without --trace. Many of the others sit right at a
  // limit: 999 and 10000000001 rays are one outside the allowed range, a slope error of 1000 is
  // refused because the limit itself is excluded, and a 1.3m tube is wider than the 1.2m aperture.
  // The last three send two outputs to the same place, either standard output or one file. The
  // messages are user-visible text, so rewording one means changing its row here.
  const Refusal cases[] = {
      {"--rays 5000", "--rays 5000: is for the optics: add --trace"},
      {"--flux f.png", "--flux f.png: is for the optics: add --trace"},
      {"--trace --slope-error -1", "--slope-error -1: must not be negative"},
      {"--trace --specular-error -0.5", "--specular-error -0.5: must not be negative"},
      {"--trace --tracking-error -2", "--tracking-error -2: must not be negative"},
      {"--trace --slope-error 1000", "--slope-error 1000: must be under 1000 milliradians"},
      {"--trace --sun moon", "--sun moon: use pillbox"},
      {"--trace --sun gaussian", "--sun gaussian: the gaussian's milliradians"},
      {"--trace --sun pillbox:-1", "--sun pillbox:-1: the pillbox's milliradians must be from 0"},
      {"--trace --sun gaussian:0", "--sun gaussian:0: the gaussian's milliradians must be over 0"},
      {"--trace --sun buie:0.5", "--sun buie:0.5: buie's circumsolar ratio must be from 0 to 0.4"},
      {"--trace --sun buie:-0.1", "--sun buie:-0.1: buie's circumsolar"},
      {"--trace --reflectance 1.1", "--reflectance 1.1: must be from 0 to 1"},
      {"--trace --receiver disc:30", "--receiver disc:30: a disc is for a dish"},
      {"--trace --receiver sphere:30", "--receiver sphere:30: a sphere is for a dish"},
      {"--dish --trace --receiver tube:30", "--receiver tube:30: a tube is for a trough"},
      {"--dish --trace --receiver flat:30", "--receiver flat:30: a flat is for a trough"},
      {"--trace --receiver pipe:30", "--receiver pipe:30: use tube:D"},
      {"--trace --receiver tube", "--receiver tube: give the size"},
      {"--trace --receiver tube:0", "--receiver tube:0: the size must be more than zero"},
      {"--trace --receiver tube:1.3m", "--receiver: larger than the aperture"},
      {"--trace --receiver-shift 2yd", "--receiver-shift 2yd: unknown unit"},
      {"--trace --rays 999", "--rays 999: must be at least 1000"},
      {"--trace --rays 10000000001", "--rays 10000000001: must be at most 10000000000"},
      {"--trace --threads 0", "--threads 0: must be at least 1"},
      {"--trace --flux-bins 0", "--flux-bins 0: must be at least 1"},
      {"--trace --dni 0", "--dni 0: must be more than zero"},
      {"--trace --rays 1000 --flux - --csv -", "--csv - and --flux - both ask for standard output"},
      {"--trace --rays 1000 --flux-csv - --json", "--flux-csv - and --json both ask for standard output"},
      {"--trace --rays 1000 --flux /tmp/velquarin-never --flux-csv /tmp/velquarin-never",
       "--flux-csv /tmp/velquarin-never and --flux /tmp/velquarin-never name the same file"},
  };
  for (const Refusal& c : cases) {
    SCOPED_TRACE(c.args);
    // The common part describes a trough, so the cases about dishes add --dish themselves. The
    // width and focal length are valid, which leaves the option under test as the reason for the
    // refusal.
    expectRefusal(design(std::string("--width 1.2m --focal 300 ") + c.args), c.message);
  }
}

TEST(TraceCommand, TheJsonHoldsExactlyTheOpticsKeysAndNullWithoutATrace) {
  const session::Outcome plain = design("--width 1.2m --focal 300 --json");
  ASSERT_EQ(plain.status, 0) << session::describe(plain);
  // The key must exist even without a trace: at() throws when it is missing, so null and absent
  // are not the same here.
  EXPECT_TRUE(json::parse(plain.out).at("optics").is_null());

  // The length is needed for power_w to be a number, and --unit cm shows that the receiver's size
  // follows the output unit.
  const session::Outcome outcome = design("--width 1.2m --focal 300mm --unit cm --length 2m --json --trace --rays 20000");
  ASSERT_EQ(outcome.status, 0) << session::describe(outcome);
  const json optics = json::parse(outcome.out).at("optics");
  std::set<std::string> keys;
  for (const auto& [key, value] : optics.items()) keys.insert(key);
  // Compared as a whole set, so a key added to the JSON fails this test just as a removed one
  // does. The order of the keys does not matter.
  const std::set<std::string> expected = {
      "rays", "seed", "sun", "receiver", "slope_error_mrad", "specular_error_mrad", "tracking_error_mrad",
      "reflectance", "intercept_factor", "intercept_ci95", "shading", "optical_efficiency", "concentration_mean",
      "concentration_peak", "peak_bin", "capture_size", "power_w", "slope_error_table", "rays_per_second"};
  EXPECT_EQ(keys, expected);
  EXPECT_EQ(optics["sun"], "pillbox");
  EXPECT_EQ(optics["rays"], 20000);
  EXPECT_EQ(optics["seed"], 1);
  EXPECT_EQ(optics["receiver"]["kind"], "tube");
  // In the output unit: the report's 5.58 mm tube.
  EXPECT_NEAR(optics["receiver"]["size"].get<double>(), 0.558, 0.0005);
  EXPECT_EQ(optics["receiver"]["shift"], 0.0);
  // Exactly 1: with no error options given, the tube chosen by default catches every ray.
  EXPECT_EQ(optics["intercept_factor"], 1.0);
  EXPECT_EQ(optics["capture_size"].size(), 3u);
  // The sizes are in centimetres here too, and none may exceed the 0.558 cm tube by more than
  // rounding.
  for (const char* share : {"90", "95", "99"}) EXPECT_LE(optics["capture_size"][share].get<double>(), 0.56);
  // 1000 W/m² on 1.2 m × 2 m, less the tube's shadow.
  EXPECT_NEAR(optics["power_w"].get<double>(), 2400.0 * (1.0 - optics["shading"].get<double>()), 1e-6);
  // Five slope errors of three fields each; the third row is the one for 5 mrad.
  ASSERT_EQ(optics["slope_error_table"].size(), 5u);
  EXPECT_EQ(optics["slope_error_table"][2]["slope_error_mrad"], 5.0);
  EXPECT_EQ(optics["slope_error_table"][2].size(), 3u);
  // The speed depends on the machine, so only its sign can be checked.
  EXPECT_GT(optics["rays_per_second"].get<double>(), 0.0);

  // A trough without its length has no power; a dish always has one.
  const session::Outcome no_length = design("--width 1.2m --focal 300 --json --trace --rays 1000");
  EXPECT_TRUE(json::parse(no_length.out)["optics"]["power_w"].is_null());
  // No receiver is named, so this also pins the default for a dish with a rim angle of 100
  // degrees, a sphere.
  const session::Outcome dish = design("--dish --width 1.2m --rim-angle 100 --json --trace --rays 1000");
  EXPECT_EQ(json::parse(dish.out)["optics"]["receiver"]["kind"], "sphere");
  EXPECT_TRUE(json::parse(dish.out)["optics"]["power_w"].is_number());
}

TEST(TraceCommand, OneThreadAndEveryCoreGiveTheSameJson) {
  // A trough and a dish, each with error options, so that both shapes are compared and the random
  // draws go beyond the sun alone.
  for (const char* args : {"--width 1.2m --focal 300 --slope-error 5 --receiver tube:22 --sun buie:0.1",
                           "--dish --width 1.2m --rim-angle 45 --slope-error 2 --tracking-error 1 --specular-error 1"}) {
    SCOPED_TRACE(args);
    // The same seed and ray count go to both runs. Without them a difference would say nothing
    // about the threads.
    const std::string common = std::string(args) + " --trace --json --rays 400000 --seed 9";
    const session::Outcome one = design(common + " --threads 1");
    const session::Outcome all = design(common);
    ASSERT_EQ(one.status, 0) << session::describe(one);
    ASSERT_EQ(all.status, 0) << session::describe(all);
    json a = json::parse(one.out);
    json b = json::parse(all.out);
    // The one value that depends on elapsed time; it has to go from both objects before they are
    // compared.
    a["optics"].erase("rays_per_second");
    b["optics"].erase("rays_per_second");
    // Compares the written text, so even the last digit of a number must agree. The results must
    // therefore not depend on how rays are shared among threads or on the order in which partial
    // sums are added.
    EXPECT_EQ(a.dump(), b.dump());
  }
}

// Looks for labels and fixed pieces only, not for measured values. "(give --length)" is expected
// because a trough without a length has no power to report.
TEST(TraceCommand, TheTextReportHasItsOpticsPart) {
  const session::Outcome outcome =
      design("--width 1.2m --focal 300 --trace --slope-error 5 --receiver tube:22 --rays 100000");
  ASSERT_EQ(outcome.status, 0) << session::describe(outcome);
  const std::string& text = outcome.out;
  for (const char* line : {"Optics, 100000 rays traced, seed 1", "  Sun ", "pillbox", "  Intercept factor ",
                           "(95 %)", "  Shading by the receiver ", "  Size catching 95 % ",
                           "  Power on the receiver ", "(give --length)", "  Intercept by slope error ",
                           "    15 mrad ", "  Rays per second "}) {
    // The whole report is added to the message, since the missing piece alone would not show what
    // was printed instead.
    EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
  }
}

// Splits at every comma and knows no quoting, which is enough for plain numbers and headings. An
// empty field at the end of a line is dropped, because getline finds nothing more to read there.
std::vector<std::vector<std::string>> csvRows(const std::string& text) {
  std::vector<std::vector<std::string>> rows;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    std::vector<std::string> cells;
    std::istringstream cells_in(line);
    for (std::string cell; std::getline(cells_in, cell, ',');) cells.push_back(cell);
    rows.push_back(cells);
  }
  return rows;
}

struct FluxCase {
  const char* args;
  const char* header;
  // Rows of data, without the header line.
  std::size_t bins;
  double bin_area_mm2;  // 0 where bins differ (a sphere's)
};

// The CSV has a row for every bin, and its flux over the bins' area is the
// power the JSON reports.
TEST(TraceCommand, TheFluxCsvHoldsEveryBinAndAddsUpToThePower) {
  // The areas follow from the receiver's size. A 12 mm disc in 40 x 40 bins has sides of 12 / 40 =
  // 0.3 mm. A 20 mm flat in 50 strips has 0.4 mm each, times the 1000 mm length. A 20 mm tube
  // shares its circumference among 72 strips. The troughs need --length, or power_w would be null
  // and reading it as a number would throw.
  const FluxCase cases[] = {
      {"--dish --width 1.2m --rim-angle 45 --receiver disc:12 --flux-bins 40", "x_mm,y_mm,flux_w_m2,concentration", 1600,
       0.3 * 0.3},
      {"--width 1.2m --rim-angle 60 --length 1m --receiver flat:20", "x_mm,y_mm,flux_w_m2,concentration", 50,
       0.4 * 1000.0},
      {"--width 1.2m --rim-angle 90 --length 1m --receiver tube:20", "angle_deg,flux_w_m2,concentration", 72,
       std::numbers::pi * 20.0 / 72.0 * 1000.0},
      {"--dish --width 1.2m --rim-angle 100", "polar_deg,azimuth_deg,flux_w_m2,concentration", 36 * 72, 0.0},
  };
  for (const FluxCase& c : cases) {
    SCOPED_TRACE(c.args);
    // A new scratch directory for each case, so a run that writes no CSV cannot pass on the file
    // of the case before.
    session::Scratch scratch;
    const std::string csv = (scratch / "flux.csv").string();
    const session::Outcome outcome =
        design(std::string(c.args) + " --trace --slope-error 3 --rays 200000 --json --dni 800 --flux-csv " + csv);
    ASSERT_EQ(outcome.status, 0) << session::describe(outcome);
    const json optics = json::parse(outcome.out)["optics"];
    const auto rows = csvRows(session::readFile(csv));
    ASSERT_EQ(rows.size(), c.bins + 1);
    std::string header;
    // csvRows has split the header as well, so it is joined again with commas before the
    // comparison.
    for (const std::string& cell : rows[0]) header += (header.empty() ? "" : ",") + cell;
    EXPECT_EQ(header, c.header);
    double peak = 0.0;
    double power_w = 0.0;
    for (std::size_t i = 1; i < rows.size(); ++i) {
      // Counted from the end because the number of position columns varies: a tube has one, the
      // other receivers two.
      const double flux = std::stod(rows[i][rows[i].size() - 2]);
      const double concentration = std::stod(rows[i].back());
      // The concentration is the flux divided by the --dni of 800. The tolerance is relative, so a
      // bin without flux must have a concentration of exactly 0.
      EXPECT_NEAR(flux, 800.0 * concentration, 1e-9 * flux);
      peak = std::max(peak, concentration);
      // Flux is per square metre and the area in square millimetres, hence 1e-6: 1000 W/m² on a
      // 0.09 mm² bin is 0.00009 W.
      power_w += flux * c.bin_area_mm2 * 1e-6;
    }
    // The CSV's numbers need nearly full double precision for this to hold; writing them with
    // fewer digits would break it.
    EXPECT_DOUBLE_EQ(peak, optics["concentration_peak"].get<double>());
    // The sphere's bins have no common area, so its sum stays 0 and is not compared.
    if (c.bin_area_mm2 > 0.0) {
      EXPECT_NEAR(power_w, optics["power_w"].get<double>(), 1e-9 * power_w);
    }
  }
}

// The pictures as a builder sees them, held against goldens looked at once.
TEST(TraceCommand, TheFluxPicturesOfADishAndATube) {
  const std::pair<const char*, const char*> cases[] = {
      {"--dish --width 1.2m --rim-angle 45 --slope-error 2", "flux_dish"},
      {"--width 1.2m --focal 300 --slope-error 5 --receiver tube:22", "flux_tube"},
  };
  for (const auto& [args, golden] : cases) {
    SCOPED_TRACE(args);
    session::Scratch scratch;
    const fs::path png = scratch / "flux.png";
    // No seed is given, so the picture rests on the default one. Changing that seed, the ray count
    // or the way random numbers are drawn changes the noise in the picture and may call for new
    // goldens.
    const session::Outcome outcome = design(std::string(args) + " --trace --rays 2000000 --flux " + png.string());
    ASSERT_EQ(outcome.status, 0) << session::describe(outcome);
    const session::Picture picture = session::readPng(png);
    EXPECT_EQ(picture.width_px, 800);
    EXPECT_EQ(picture.height_px, 600);
    EXPECT_EQ(session::compareWithGolden(png, golden), "");
  }
}

}  // namespace
