// Lengths with units as the design command reads them, and the unit names.
#include <gtest/gtest.h>

#include <string>

#include "design/model/units.h"

using namespace velquarin;

namespace velquarin::design {
namespace {

struct LengthCase {
  const char* text;
  Unit bare_unit;
  double expected_mm;
};

TEST(DesignLengths, ReadWithTheirUnitsIntoMillimetres) {
  const LengthCase cases[] = {
      {"1200", Unit::Millimetre, 1200.0},
      {"1200mm", Unit::Inch, 1200.0},
      {"12.5cm", Unit::Millimetre, 125.0},
      {"1.2m", Unit::Millimetre, 1200.0},
      {"1.2", Unit::Metre, 1200.0},
      {"47.5in", Unit::Millimetre, 1206.5},
      {"47-1/2in", Unit::Millimetre, 1206.5},
      {"3/8in", Unit::Millimetre, 9.525},
      {"3/8", Unit::Inch, 9.525},
      {"1-1/2ft", Unit::Millimetre, 457.2},
      {"2ft", Unit::Millimetre, 609.6},
      {"4", Unit::Foot, 1219.2},
      {".5m", Unit::Millimetre, 500.0},
      {"5.", Unit::Millimetre, 5.0},
      {"1e3mm", Unit::Millimetre, 1000.0},
      {"1e+3mm", Unit::Millimetre, 1000.0},
      {"2.5E-1m", Unit::Millimetre, 250.0},
      {"+3cm", Unit::Millimetre, 30.0},
      {"-3cm", Unit::Millimetre, -30.0},
      {"0", Unit::Millimetre, 0.0},
      {"0007mm", Unit::Millimetre, 7.0},
  };
  for (const LengthCase& c : cases) {
    Result<double> length = parseLengthMm(c.text, c.bare_unit);
    ASSERT_TRUE(length) << c.text << ": " << length.error();
    EXPECT_DOUBLE_EQ(*length, c.expected_mm) << c.text;
  }
}

struct BadLengthCase {
  const char* text;
  const char* message_part;
};

TEST(DesignLengths, RefuseWhatIsNotALength) {
  const BadLengthCase cases[] = {
      {"", "not a length"},
      {"mm", "not a length"},
      {"-", "not a length"},
      {".", "not a length"},
      {"1.2.3m", "not a length"},
      {"12 mm", "not a length"},
      {" 12mm", "not a length"},
      {"12mm ", "unknown unit"},
      {"12MM", "unknown unit"},
      {"12yd", "unknown unit"},
      {"12inch", "unknown unit"},
      {"12m2", "unknown unit"},
      {"1/0in", "0 below the line"},
      {"1-/2in", "not a length"},
      {"1-2in", "not a length"},
      {"1/in", "not a length"},
      {"1.5/2in", "not a length"},
      {"47-1/2/3in", "not a length"},
      {"inf", "not a length"},
      {"nan", "not a length"},
      {"1e999m", "out of range"},
      {"1e308ft", "too large"},
      {"0x10", "unknown unit"},
      {"12,5mm", "not a length"},
  };
  for (const BadLengthCase& c : cases) {
    Result<double> length = parseLengthMm(c.text, Unit::Millimetre);
    ASSERT_FALSE(length) << "\"" << c.text << "\" read as " << *length;
    EXPECT_NE(length.error().find(c.message_part), std::string::npos) << c.text << ": " << length.error();
  }
}

TEST(DesignUnits, NamesAndSizes) {
  struct Case {
    const char* name;
    Unit unit;
    double mm;
    bool imperial;
  };
  const Case cases[] = {{"mm", Unit::Millimetre, 1.0, false},  {"cm", Unit::Centimetre, 10.0, false},
                        {"m", Unit::Metre, 1000.0, false},     {"in", Unit::Inch, 25.4, true},
                        {"ft", Unit::Foot, 304.8, true}};
  for (const Case& c : cases) {
    Result<Unit> unit = parseUnit(c.name);
    ASSERT_TRUE(unit) << c.name;
    EXPECT_EQ(*unit, c.unit);
    EXPECT_EQ(unitName(c.unit), c.name);
    EXPECT_EQ(mmPerUnit(c.unit), c.mm);
    EXPECT_EQ(isImperial(c.unit), c.imperial);
    EXPECT_DOUBLE_EQ(toUnit(c.mm * 3.0, c.unit), 3.0);
    EXPECT_DOUBLE_EQ(toSquareUnit(c.mm * c.mm * 5.0, c.unit), 5.0);
  }
  for (const char* bad : {"", "MM", "inch", "yd", "mm "}) EXPECT_FALSE(parseUnit(bad)) << bad;
}

TEST(DesignPlainNumbers, AnglesRatiosAndCounts) {
  EXPECT_EQ(*parseNumber("90"), 90.0);
  EXPECT_EQ(*parseNumber("-1.5"), -1.5);
  EXPECT_EQ(*parseNumber("0.25"), 0.25);
  for (const char* bad : {"", "90deg", "inf", "nan", "1e999", "1/2", "--1", " 1"}) {
    EXPECT_FALSE(parseNumber(bad)) << bad;
  }
  EXPECT_EQ(*parseCount("12"), 12);
  for (const char* bad : {"", "1.5", "3x", "99999999999999999999", " 3"}) EXPECT_FALSE(parseCount(bad)) << bad;
}

}  // namespace
}  // namespace velquarin::design
