// Every number of a design checked against a table worked out to 50 digits
// (tests/data/design_numbers_reference.py made it): for every pair of the
// parabola's dimensions, from 1e-300 to 1e300, each number agrees to one
// part in 10⁹, or the design is refused as too extreme; and a design whose
// numbers all lie well inside the range of doubles is never refused.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "design/model/numbers.h"

using namespace velquarin;
using namespace velquarin::design;

namespace {

constexpr double kAgreement = 1e-9;

struct Reference {
  Shape shape = Shape::Trough;
  std::string pair;
  double first = 0.0;
  double second = 0.0;
  std::vector<std::optional<double>> values;  // in the order the table has them
};

// Beyond the range of doubles, the value as strtod rounds it: 0 or infinity.
double number(const std::string& text) { return std::strtod(text.c_str(), nullptr); }

std::vector<Reference> readReference() {
  std::ifstream in(std::string(VELQUARIN_TEST_DATA) + "/design_numbers_reference.txt");
  std::vector<Reference> table;
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    Reference row;
    std::string shape;
    std::string first;
    std::string second;
    fields >> shape >> row.pair >> first >> second;
    row.shape = shape == "dish" ? Shape::Dish : Shape::Trough;
    row.first = number(first);
    row.second = number(second);
    for (std::string value; fields >> value;) {
      row.values.push_back(value == "-" ? std::nullopt : std::optional<double>(number(value)));
    }
    table.push_back(row);
  }
  return table;
}

void give(Dimensions& dimensions, char which, double value) {
  switch (which) {
    case 'W': dimensions.width_mm = value; break;
    case 'F': dimensions.focal_mm = value; break;
    case 'D': dimensions.depth_mm = value; break;
    case 'R': dimensions.rim_angle_deg = value; break;
    default: dimensions.f_ratio = value; break;
  }
}

std::vector<std::optional<double>> reported(const DesignNumbers& n) {
  const Receiver& r = n.receiver;
  return {n.width_mm,         n.focal_mm,        n.depth_mm,           n.f_ratio,
          n.rim_angle_deg,    n.focus_to_rim_mm, n.arc_length_mm,      r.round_diameter_mm,
          r.flat_width_mm,    r.concentration_round, r.concentration_flat, r.concentration_limit,
          n.aperture_area_mm2, n.surface_area_mm2};
}

const char* const kNames[] = {"width",        "focal",         "depth",     "f_ratio",
                              "rim_angle",    "focus_to_rim",  "arc_length", "round_diameter",
                              "flat_width",   "concentration_round", "concentration_flat", "concentration_limit",
                              "aperture_area", "surface_area"};

bool wellInsideDoubles(const Reference& row) {
  for (const std::optional<double>& value : row.values) {
    if (value && !(*value >= 1e-290 && *value <= 1e290)) return false;
  }
  return true;
}

TEST(DesignNumbers, EveryPairOverTheWholeRangeAgreesWithFiftyDigitsOrIsRefused) {
  const std::vector<Reference> table = readReference();
  ASSERT_EQ(table.size(), 2376u) << "the reference table";
  int answered = 0;
  for (const Reference& row : table) {
    DesignOptions options;
    options.shape = row.shape;
    give(options.dimensions, row.pair[0], row.first);
    give(options.dimensions, row.pair[2], row.second);
    std::ostringstream shown;
    shown.precision(17);
    shown << (row.shape == Shape::Dish ? "dish " : "trough ") << row.pair << " " << row.first << " " << row.second;
    SCOPED_TRACE(shown.str());
    const Result<DesignNumbers> numbers = designNumbers(options);
    if (!numbers) {
      EXPECT_FALSE(wellInsideDoubles(row)) << "refused: " << numbers.error();
      EXPECT_NE(numbers.error().find("too extreme"), std::string::npos) << numbers.error();
      continue;
    }
    ++answered;
    const std::vector<std::optional<double>> got = reported(*numbers);
    ASSERT_EQ(got.size(), row.values.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
      ASSERT_EQ(got[i].has_value(), row.values[i].has_value()) << kNames[i];
      if (!got[i]) continue;
      EXPECT_LE(std::abs(*got[i] - *row.values[i]), kAgreement * *row.values[i])
          << kNames[i] << ": " << *got[i] << " against " << *row.values[i];
    }
  }
  // Most of the sweep has numbers doubles hold.
  EXPECT_GT(answered, 1000);
}

}  // namespace
