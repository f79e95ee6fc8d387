// The design command's report, run as a user runs it. Its JSON is compared
// with the same design worked out again in 50-digit decimal arithmetic by
// tests/design/expected_numbers.py (an independent implementation, units
// and all); the text report is held against the text a builder reads.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <regex>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "process_support.h"

namespace {

using nlohmann::json;

// Runs the design command over a table of designs and compares its JSON, value by value, with what
// a separate Python script prints for the same words. words and design start the program,
// expectedFor starts the script, and expectAgrees walks the two results together, with the
// script's side leading. Both sides must get the same arguments; only the program is given --json
// as well. The remaining tests check how numbers are written, the complete text of two reports,
// and what a trough without a length leaves out.
const std::string kExpectedScript = std::string(VELQUARIN_TEST_DATA) + "/../design/expected_numbers.py";

// Splits at white space only and knows no quoting, while expectedFor passes the same string
// through a shell. A design in the table therefore has to read the same both ways: no spaces
// inside a value and no characters special to the shell.
std::vector<std::string> words(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string word; in >> word;) out.push_back(word);
  return out;
}

session::Outcome design(const std::vector<std::string>& args, session::Output output = session::Output::Pipe) {
  session::ProcessRun run;
  run.args = {"design"};
  run.args.insert(run.args.end(), args.begin(), args.end());
  run.output = output;
  return session::runProcess(run);
}

// Millimetres, and any name not listed, fall through to 1.
double mmPerUnit(const std::string& unit) {
  if (unit == "cm") return 10.0;
  if (unit == "m") return 1000.0;
  if (unit == "in") return 25.4;
  if (unit == "ft") return 304.8;
  return 1.0;
}

json expectedFor(const std::string& args) {
  const std::string command = "/usr/bin/python3 " + kExpectedScript + " " + args;
  FILE* pipe = popen(command.c_str(), "r");
  std::string text;
  char buffer[4096];
  // fread may return less than a full buffer, so only the bytes it got are appended; 0 ends the
  // loop.
  for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) text.append(buffer, got);
  // pclose waits for the script and gives its exit status, so it comes after all output has been
  // read. A failure is recorded here, and json::parse then throws if the text is not JSON.
  EXPECT_EQ(pclose(pipe), 0) << command;
  return json::parse(text);
}

// Walks the expected object and the program's side by side: the same keys,
// nulls where it has nulls, numbers within 1 part in 10⁹, or within
// `absolute` where that is given (the cut parts, whose outlines are fitted
// curves that keep to a thousandth of a millimetre).
void expectAgrees(const json& expected, const json& actual, const std::string& where, double absolute = 0.0) {
  // An ASSERT returns from this call only. The callers further up go on with the next key or
  // element, so one mismatch does not hide the others.
  if (expected.is_object()) {
    ASSERT_TRUE(actual.is_object()) << where;
    std::vector<std::string> expected_keys, actual_keys;
    for (const auto& [key, value] : expected.items()) expected_keys.push_back(key);
    for (const auto& [key, value] : actual.items()) actual_keys.push_back(key);
    // nlohmann's default object keeps its keys sorted, so this compares the sets of keys, not the
    // order they were printed in. Keys missing from the report and keys it has too many of both
    // show up here.
    EXPECT_EQ(actual_keys, expected_keys) << where;
    for (const auto& [key, value] : expected.items()) {
      // A missing key has been reported just above, and the const operator[] may not be used on
      // it.
      if (!actual.contains(key)) continue;
      double within = absolute;
      // The tolerance is 0.001 mm turned into the report's own unit, about 0.00004 for inches. It
      // is handed down to everything under cut_parts, while the neighbouring keys keep the
      // relative one.
      if (key == "cut_parts") within = 0.001 / mmPerUnit(expected["unit"].get<std::string>());
      expectAgrees(value, actual[key], where + "." + key, within);
    }
  } else if (expected.is_array()) {
    ASSERT_TRUE(actual.is_array()) << where;
    // Stops before the loop, which indexes both arrays by the expected size.
    ASSERT_EQ(actual.size(), expected.size()) << where;
    for (std::size_t i = 0; i < expected.size(); ++i) {
      expectAgrees(expected[i], actual[i], where + "[" + std::to_string(i) + "]", absolute);
    }
  } else if (expected.is_null()) {
    EXPECT_TRUE(actual.is_null()) << where << " is " << actual;
  } else if (expected.is_boolean() || expected.is_number_integer()) {
    // Counts and flags must match exactly. nlohmann compares numbers by value across its types, so
    // an integer 4 also equals 4.0.
    EXPECT_EQ(actual, expected) << where;
  } else if (expected.is_string() && (expected == "trough" || expected == "dish" || expected.get<std::string>().find_first_of("0123456789") == std::string::npos)) {
    // A string without any digit is a word, such as a unit's name, and is compared as text. One
    // with a digit is taken for a number below.
    EXPECT_EQ(actual, expected) << where;
  } else {
    // Numbers may come as strings, which can carry more digits than a double; strtod reads them to
    // double precision.
    const double want = expected.is_string() ? std::strtod(expected.get<std::string>().c_str(), nullptr)
                                             : expected.get<double>();
    ASSERT_TRUE(actual.is_number()) << where << " is " << actual;
    const double got = actual.get<double>();
    // The larger allowance wins: for 1200 the relative one is 0.0000012. With no absolute
    // tolerance an expected 0 has to be met exactly, and a NaN fails because it compares false.
    EXPECT_LE(std::fabs(got - want), std::max(absolute, 1e-9 * std::fabs(want)))
        << where << ": " << got << " against " << expected;
  }
}

// Each of the nine pairs that fix the parabola, for troughs and dishes, in
// every unit, with lengths given in other units, fractions of an inch,
// optical errors and petals.
const char* const kDesigns[] = {
    "--width 1.2m --rim-angle 90 --length 3m",
    "--dish --width 1.2m --rim-angle 90",
    "--width 1200 --focal 300",
    "--dish --width 47-1/2in --focal 20in --unit in --petals 12",
    "--width 150cm --depth 20cm --unit cm --length 2.4m --error 5",
    "--dish --width 2m --depth 25cm --unit m",
    "--width 8ft --f-ratio 0.3 --unit ft --length 20",
    "--dish --width 36 --f-ratio 0.6 --unit in --error 2.5 --petals 8",
    "--focal 300mm --depth 120mm --length 1.2m",
    "--dish --focal 0.75m --depth 0.2m --unit cm --petals 3",
    "--focal 2ft --rim-angle 80 --unit in --length 10ft",
    "--dish --focal 500 --rim-angle 45 --error 10",
    "--focal 3/8in --f-ratio 0.25 --unit mm",
    "--dish --focal 1.5m --f-ratio 0.45 --unit ft --petals 24",
    "--depth 4in --rim-angle 100 --unit in --length 96",
    "--dish --depth 0.3m --rim-angle 60 --unit m",
    "--depth 10cm --f-ratio 0.2 --unit cm --length 300",
    "--dish --depth 1-1/2ft --f-ratio 0.5 --unit ft",
    "--width 5m --rim-angle 170 --unit m --length 12 --error 3",
    "--dish --width 30mm --rim-angle 1.5 --unit mm",
    "--width 0.5mm --focal 1e4mm",
    "--dish --width 100m --focal 40m --unit m --petals 60",
    // The settings that shape the cut parts, ribs along a trough and the stock.
    "--width 1.2m --rim-angle 90 --length 1.8m --thickness 0.5mm --rib-depth 60mm --rib-spacing 600mm",
    ("--width 2.5m --rim-angle 80 --length 3m --thickness 1mm --rib-depth 100mm --kerf 1/8in --half --ribs 6 "
     "--stock 2440x1220mm"),
    "--dish --width 300mm --focal 150mm --petals 8 --pattern petals --kerf 0.2mm --stock 600x400mm --svg /dev/null",
    "--dish --width 48in --f-ratio 0.45 --unit in --petals 12 --hole 2in",
    "--width 1m --focal 25cm --unit cm --length 2.5m --rib-spacing 70 --stock 300x1200mm --step 5mm",
    "--width 1m --focal 25cm --length 2.1m --rib-spacing 700mm --stock 900x300mm --dxf /dev/null",
    "--dish --width 2m --focal 0.8m --unit m --thickness 2mm --rib-depth 5cm --stock 1x2m --csv /dev/null",
};

TEST(DesignReport, JsonAgreesWithFiftyDigitArithmetic) {
  for (const char* args : kDesigns) {
    // Names the design in each failure below, since the paths expectAgrees prints, such as
    // .cut_parts[0], are the same for every design.
    SCOPED_TRACE(args);
    std::vector<std::string> argv = words(args);
    argv.push_back("--json");
    const session::Outcome outcome = design(argv);
    // Leaves the whole test, so the designs after a failed run are not tried.
    ASSERT_TRUE(outcome.exited && outcome.status == 0) << session::describe(outcome);
    EXPECT_EQ(outcome.err, "");
    expectAgrees(expectedFor(args), json::parse(outcome.out), "");
  }
}

// The shortest decimal that reads back as the same double, as a JSON number must be.
TEST(DesignReport, JsonNumbersCarryFullPrecisionInTheirShortestForm) {
  const session::Outcome outcome = design({"--dish", "--width", "47-1/2in", "--focal", "20in", "--petals", "7",
                                           "--error", "1.7", "--unit", "cm", "--json"});
  ASSERT_EQ(outcome.status, 0) << session::describe(outcome);
  // A number counts only when a comma or the end of the line follows it, as in indented JSON.
  // Digits that close a quoted string are followed by the quote and do not match.
  const std::regex number(R"((-?\d+(?:\.\d+)?(?:[eE][+-]?\d+)?)(?=[,\n]))");
  int numbers = 0;
  for (auto it = std::sregex_iterator(outcome.out.begin(), outcome.out.end(), number); it != std::sregex_iterator();
       ++it) {
    const std::string text = (*it)[1];
    const double value = std::strtod(text.c_str(), nullptr);
    // Tries 1, 2, 3 and more significant digits until the value reads back unchanged. If 16 are
    // not enough the loop ends at 17, which is enough for any double.
    int shortest = 1;
    for (; shortest < 17; ++shortest) {
      char candidate[40];
      std::snprintf(candidate, sizeof candidate, "%.*g", shortest, value);
      if (std::strtod(candidate, nullptr) == value) break;
    }
    // Reduces the printed number to its significant digits: the exponent goes first, then point
    // and sign, then leading zeros. 0.0050 becomes 00050, then 50, and the next step leaves 5.
    std::string digits = text.substr(0, text.find_first_of("eE"));
    std::erase_if(digits, [](char c) { return c == '.' || c == '-'; });
    // For zero nothing but zeros is found, and the minimum turns npos into the full length, so the
    // string ends up empty.
    digits.erase(0, std::min(digits.find_first_not_of('0'), digits.size()));
    // Zeros at the end are dropped only when there is a decimal point: 1200.0 leaves 12, but an
    // integer keeps all its digits.
    if (digits.size() > 1 && text.find('.') != std::string::npos) {
      while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
    }
    EXPECT_LE(static_cast<int>(digits.size()), std::max(shortest, 1)) << text;
    ++numbers;
  }
  // Without this the test would pass if the pattern matched nothing at all.
  EXPECT_GE(numbers, 18);
}

// The report a builder reads, for the design the README shows.
TEST(DesignReport, TextReportOfATrough) {
  const session::Outcome outcome = design({"--width", "1.2m", "--rim-angle", "90", "--length", "3m"});
  ASSERT_EQ(outcome.status, 0) << session::describe(outcome);
  // The whole text is compared, so spacing, order and rounding count too. The figures hang
  // together: the depth is 1200² / (16 x 300) = 300 mm, and the tube is 2 x 600 x sin(4.65 mrad) =
  // 5.58 mm. The flat strip has no width, as 90 degrees plus the half-angle passes the right
  // angle.
  EXPECT_EQ(outcome.out,
            "Parabolic trough\n"
            "  Aperture width                     1200.00 mm\n"
            "  Focal length                        300.00 mm\n"
            "  Depth                               300.00 mm\n"
            "  f-ratio (F/W)                       0.2500\n"
            "  Rim angle                           90.000 degrees\n"
            "  Focus to rim                        600.00 mm\n"
            "  Arc length, rim to rim             1377.35 mm (width of reflector sheet)\n"
            "  Length                             3000.00 mm\n"
            "  Aperture area                      3600000 mm²\n"
            "  Reflector area                     4132057 mm²\n"
            "Receiver, acceptance half-angle 4.65 mrad\n"
            "  Tube diameter                         5.58 mm\n"
            "  Flat strip width                         - (rim angle and half-angle reach 90 degrees)\n"
            "  Concentration, tube                  68.45\n"
            "  Concentration limit                 215.05\n"
            "Build list\n"
            "  Reflector sheet             1377.35 x 3000.00 mm (arc length x length)\n");
}

TEST(DesignReport, TextReportOfADishInInches) {
  const session::Outcome outcome =
      design({"--dish", "--width", "1m", "--f-ratio", "0.5", "--petals", "8", "--unit", "in"});
  ASSERT_EQ(outcome.status, 0) << session::describe(outcome);
  // Metres go in and inches come out: 1 m is 39.3701 in. With an f-ratio of 0.5 the rim angle is 2
  // x atan(0.5) = 53.130 degrees. A petal is half the arc long, 40.9539 / 2, and an eighth of the
  // rim's circumference wide, 15.4606 in.
  EXPECT_EQ(outcome.out,
            "Parabolic dish\n"
            "  Aperture width                     39.3701 in\n"
            "  Focal length                       19.6850 in\n"
            "  Depth                               4.9213 in\n"
            "  f-ratio (F/W)                       0.5000\n"
            "  Rim angle                           53.130 degrees\n"
            "  Focus to rim                       24.6063 in\n"
            "  Arc length, rim to rim             40.9539 in\n"
            "  Aperture area                      1217.37 in²\n"
            "  Reflector area                     1290.55 in²\n"
            "Receiver, acceptance half-angle 4.65 mrad\n"
            "  Sphere diameter                     0.2288 in\n"
            "  Flat disc diameter                  0.3838 in\n"
            "  Concentration, sphere              7399.75\n"
            "  Concentration, flat               10523.70\n"
            "  Concentration limit               46248.45\n"
            "Petals\n"
            "  Count                                    8\n"
            "  Length, vertex to rim              20.4769 in\n"
            "  Width at the rim                   15.4606 in\n"
            "Build list\n"
            "  Petal, overall              15.4606 x 20.4769 in, cut 8\n");
}

TEST(DesignReport, TroughWithoutLengthHasNoAreas) {
  const session::Outcome outcome = design({"--width", "1m", "--focal", "25cm", "--json"});
  ASSERT_EQ(outcome.status, 0) << session::describe(outcome);
  const json report = json::parse(outcome.out);
  // What does not apply is present as null, so a reader of the JSON finds the same keys for every
  // design.
  EXPECT_TRUE(report["length"].is_null());
  EXPECT_TRUE(report["aperture_area"].is_null());
  EXPECT_TRUE(report["surface_area"].is_null());
  EXPECT_TRUE(report["petals"].is_null());
  EXPECT_TRUE(report["pages"].is_null());
  const session::Outcome text = design({"--width", "1m", "--focal", "25cm"});
  // The text report tells the user which option would fill the gap.
  EXPECT_NE(text.out.find("give --length for the areas"), std::string::npos) << text.out;
}

}  // namespace
