// The options of `velquarin design` as the rest of the command receives
// them: defaults, lengths in millimetres whatever unit they came in, and the
// choices read into their enums.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "design/option_parsing.h"

using namespace velquarin;

namespace velquarin::design {
namespace {

// Runs the parser on arguments a test expects to be accepted and hands back just the options. A
// refusal is recorded as a failure carrying the parser's own message. EXPECT is used because
// gtest's fatal ASSERT macros need a function returning void.
DesignOptions parsed(std::vector<std::string> args) {
  Result<ParsedDesign> result = parseDesignOptions(args);
  EXPECT_TRUE(result) << (result ? "" : result.error());
  // Without this return the lines below would reach into a result that holds an error; default
  // options give the caller something to compare instead.
  if (!result) return {};
  EXPECT_EQ(result->action, DesignAction::Run);
  return result->options;
}

// Gives only a width and a focal length, so every other field shows what the parser leaves in it.
// 1m carries its own unit, while the bare 300 is read in the default millimetres.
TEST(DesignOptions, Defaults) {
  const DesignOptions o = parsed({"--width", "1m", "--focal", "300"});
  EXPECT_EQ(o.shape, Shape::Trough);
  EXPECT_EQ(o.unit, Unit::Millimetre);
  EXPECT_EQ(o.format, ReportFormat::Text);
  EXPECT_EQ(*o.dimensions.width_mm, 1000.0);
  EXPECT_EQ(*o.dimensions.focal_mm, 300.0);
  // Options not given stay empty rather than zero, which keeps "not given" distinct from a value
  // of 0.
  EXPECT_FALSE(o.dimensions.depth_mm || o.dimensions.rim_angle_deg || o.dimensions.f_ratio);
  EXPECT_FALSE(o.length_mm || o.petals || o.csv_file || o.pdf_file || o.svg_file || o.dxf_file);
  EXPECT_EQ(o.error_mrad, 0.0);
  EXPECT_EQ(o.step_mm, 10.0);
  EXPECT_EQ(o.paper, "");
  EXPECT_EQ(o.margin_mm, 10.0);
  EXPECT_EQ(o.overlap_mm, 10.0);
  EXPECT_EQ(o.extent, Extent::Full);
  EXPECT_EQ(o.max_sheets, 500);
  EXPECT_FALSE(o.print_destination);
  EXPECT_FALSE(o.thickness_mm || o.rib_depth_mm || o.hole_diameter_mm);
  EXPECT_EQ(o.kerf_mm, 0.0);
  EXPECT_EQ(o.pattern, CutPattern::Outline);
}

TEST(DesignOptions, ImperialUnitsStepHalfAnInchAndReadBareNumbersInTheirUnit) {
  // 48in names its own unit, so only the bare focal length of 1 follows --unit: 25.4 mm for in,
  // 304.8 mm for ft. The default step is 25.4 / 2 = 12.7 mm for both.
  for (const char* unit : {"in", "ft"}) {
    const DesignOptions o = parsed({"--width", "48in", "--focal", "1", "--unit", unit});
    EXPECT_EQ(o.step_mm, 12.7) << unit;
    EXPECT_EQ(*o.dimensions.focal_mm, std::string(unit) == "in" ? 25.4 : 304.8);
  }
  // A step given outright replaces the default, and its suffix outranks --unit: 1in stays 25.4 mm
  // although bare numbers are feet.
  EXPECT_EQ(parsed({"--width", "4", "--focal", "1", "--unit", "ft", "--step", "1in"}).step_mm, 25.4);
  EXPECT_EQ(parsed({"--width", "4", "--focal", "1", "--unit", "cm"}).step_mm, 10.0);
  // 10 ft x 304.8 = 3048 mm, compared with DOUBLE_EQ to allow for rounding in the conversion.
  EXPECT_DOUBLE_EQ(*parsed({"--width", "4", "--focal", "1", "--unit", "ft", "--length", "10"}).length_mm, 3048.0);
  // --unit may come after the lengths it governs.
  EXPECT_EQ(*parsed({"--width", "2", "--focal", "1", "--unit", "m"}).dimensions.width_mm, 2000.0);
}

TEST(DesignOptions, TemplateAndCutOptionsInMillimetres) {
  // With --unit in, bare lengths are inches, fractions included: 1/4 gives 6.35 mm, 1/8 gives
  // 3.175 and 1-1/2 gives 38.1. Lengths with a suffix keep their own unit, and the ratio, counts
  // and error are not scaled at all.
  const DesignOptions o = parsed({"--dish", "--width", "1m", "--f-ratio", "0.4", "--unit", "in", "--pdf", "t.pdf",
                                  "--paper", "610x914mm", "--margin", "1/4", "--overlap", "5mm", "--half",
                                  "--max-sheets", "900", "--thickness", "1/8", "--rib-depth", "2cm", "--svg", "-",
                                  "--dxf", "c.dxf", "--kerf", "0.2mm", "--pattern", "petals", "--petals", "12",
                                  "--hole", "1-1/2", "--json", "--csv", "p.csv", "--error", "2"});
  EXPECT_EQ(o.shape, Shape::Dish);
  EXPECT_EQ(o.unit, Unit::Inch);
  EXPECT_EQ(o.format, ReportFormat::Json);
  EXPECT_EQ(*o.dimensions.f_ratio, 0.4);
  EXPECT_EQ(*o.pdf_file, "t.pdf");
  EXPECT_EQ(o.paper, "610x914mm");
  EXPECT_DOUBLE_EQ(o.margin_mm, 6.35);
  EXPECT_DOUBLE_EQ(o.overlap_mm, 5.0);
  EXPECT_EQ(o.extent, Extent::Half);
  EXPECT_EQ(o.max_sheets, 900);
  EXPECT_DOUBLE_EQ(*o.thickness_mm, 3.175);
  EXPECT_DOUBLE_EQ(*o.rib_depth_mm, 20.0);
  // A lone dash is taken as the value of --svg, not as the start of another option.
  EXPECT_EQ(*o.svg_file, "-");
  EXPECT_EQ(*o.dxf_file, "c.dxf");
  EXPECT_DOUBLE_EQ(o.kerf_mm, 0.2);
  EXPECT_EQ(o.pattern, CutPattern::Petals);
  EXPECT_EQ(*o.petals, 12);
  EXPECT_DOUBLE_EQ(*o.hole_diameter_mm, 38.1);
  EXPECT_EQ(*o.csv_file, "p.csv");
  EXPECT_EQ(o.error_mrad, 2.0);
}

TEST(DesignOptions, PrintGoesToTheDefaultDestinationOrANamedOne) {
  EXPECT_EQ(*parsed({"--width", "1m", "--focal", "1", "--print"}).print_destination, "");
  // --print takes its destination optionally, so the option after it must not be swallowed as one.
  EXPECT_EQ(*parsed({"--width", "1m", "--print", "--focal", "1"}).print_destination, "");
  // The cups: prefix is dropped and only the name after it is kept, whether it follows a space or
  // an equals sign.
  EXPECT_EQ(*parsed({"--width", "1m", "--focal", "1", "--print", "cups:office_laser"}).print_destination,
            "office_laser");
  EXPECT_EQ(*parsed({"--width", "1m", "--focal", "1", "--print=cups:a"}).print_destination, "a");
}

TEST(DesignOptions, AMistypedOptionFindsTheNearestName) {
  const std::vector<std::string> names = {"--width", "--focal", "--depth", "--rim-angle", "--rib-depth", "--ribs",
                                          "--rib-spacing", "--stock", "--step", "--svg", "--dxf", "--pdf", "--dish"};
  struct Case {
    const char* word;
    const char* nearest;  // nullptr: none near enough
  };
  const Case cases[] = {
      {"--widht", "--width"},       // two letters swapped
      {"--wdth", "--width"},        // one missing
      {"--widthh", "--width"},      // one extra
      {"--focus", "--focal"},       // two wrong
      {"--rim", "--rim-angle"},     // the start of one name alone
      {"--rib", "--ribs"},          // one letter short of one, the start of three
      {"--rib-spcing", "--rib-spacing"},
      {"--ribdepth", "--rib-depth"},
      {"--stok", "--stock"},
      {"--sv", "--svg"},
      {"--q", nullptr},
      {"--pfd", "--pdf"},
      {"--dxg", "--dxf"},
      {"--xyzzy", nullptr},
      {"--colour", nullptr},
  };
  // --rim is six letters short of --rim-angle, so being the start of a single name counts as well
  // as closeness in spelling.
  for (const Case& c : cases) {
    const std::optional<std::string> nearest = nearestName(c.word, names);
    // value_or lets a missing suggestion fail as a readable mismatch instead of dereferencing an
    // empty optional.
    if (c.nearest) {
      EXPECT_EQ(nearest.value_or("(none)"), c.nearest) << c.word;
    } else {
      // The message dereferences nearest only when the expectation fails, which is when it holds a
      // name.
      EXPECT_FALSE(nearest) << c.word << " found " << *nearest;
    }
  }
}

// Calls the parser directly, since parsed() expects the Run action. In the second case -h still
// gets its help with a negative width before it.
TEST(DesignOptions, HelpAndVersionAreActionsOfTheirOwn) {
  EXPECT_EQ(parseDesignOptions({"--help"})->action, DesignAction::ShowHelp);
  EXPECT_EQ(parseDesignOptions({"--width", "-1", "-h"})->action, DesignAction::ShowHelp);
  EXPECT_EQ(parseDesignOptions({"--version"})->action, DesignAction::ShowVersion);
}

}  // namespace
}  // namespace velquarin::design
