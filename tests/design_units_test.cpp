// Lengths with units as the design command reads them, and the unit names.
#include <gtest/gtest.h>

#include <string>

#include "design/model/units.h"

using namespace velquarin;

namespace velquarin::design {
namespace {

// Feeds tables of typed text to the parsers behind the design command's options and checks the
// millimetres, numbers, counts or messages that come back. A parser returns a Result, which is
// either a value or an error text, so the loops test it before they read either side. Lengths come
// first, then the unit names, the warning about an assumed unit, sizes made of two lengths, and
// plain numbers without units.
struct LengthCase {
  const char* text;
  // The unit for text that names none. It must not affect text that does: 1200mm with Unit::Inch
  // is still 1200 mm.
  Unit bare_unit;
  double expected_mm;
};

TEST(DesignLengths, ReadWithTheirUnitsIntoMillimetres) {
  // A hyphen after a whole number joins a fraction to it, so 47-1/2in is 47.5 x 25.4 = 1206.5 mm,
  // while a leading one is a sign. Zero and negative lengths are read like others; the parser does
  // not judge their range.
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
      // A space between the number and its unit, and the inch and foot as builders write them.
      {"1.2 m", Unit::Millimetre, 1200.0},
      {"47-1/2  in", Unit::Millimetre, 1206.5},
      {"12inch", Unit::Millimetre, 304.8},
      {"2 inches", Unit::Millimetre, 50.8},
      {"3/8\"", Unit::Millimetre, 9.525},
      {"1 foot", Unit::Millimetre, 304.8},
      {"1-1/2feet", Unit::Millimetre, 457.2},
      {"8'", Unit::Millimetre, 2438.4},
  };
  for (const LengthCase& c : cases) {
    Result<double> length = parseLengthMm(c.text, c.bare_unit);
    ASSERT_TRUE(length) << c.text << ": " << length.error();
    // Compares within a few units in the last place, since products with 25.4 or 304.8 are
    // rounded.
    EXPECT_DOUBLE_EQ(*length, c.expected_mm) << c.text;
  }
}

struct BadLengthCase {
  const char* text;
  // Only a part of the message, which may hold more around it.
  const char* message_part;
};

TEST(DesignLengths, RefuseWhatIsNotALength) {
  // Near misses that need different messages. 1e999 does not fit a double at all, while 1e308ft
  // does until it is multiplied by 304.8. 0x10 is the number 0 followed by an unknown unit.
  // 1,000mm is refused as a decimal comma and never taken for a thousand, and a comma with no
  // digit after it is simply not a length.
  const BadLengthCase cases[] = {
      {"", "not a length"},
      {"mm", "not a length"},
      {"-", "not a length"},
      {".", "not a length"},
      {"1.2.3m", "not a length"},
      {"12 ", "not a length"},
      {" 12mm", "not a length"},
      {"12mm ", "unknown unit"},
      {"12MM", "unknown unit"},
      {"12yd", "unknown unit"},
      {"12 yd", "unknown unit"},
      {"12inchs", "unknown unit"},
      {"12''", "not a length"},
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
      {"12,5mm", "decimal comma: write a point (12.5mm)"},
      {"1,2", "decimal comma: write a point (1.2)"},
      {",5m", "decimal comma"},
      {"1,000mm", "decimal comma"},
      {"12,mm", "not a length"},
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
    // Holds for the short names only: the longer spellings below are read as the same units, but
    // unitName gives back the short one.
    EXPECT_EQ(unitName(c.unit), c.name);
    EXPECT_EQ(mmPerUnit(c.unit), c.mm);
    EXPECT_EQ(isImperial(c.unit), c.imperial);
    EXPECT_DOUBLE_EQ(toUnit(c.mm * 3.0, c.unit), 3.0);
    // Areas divide by the factor twice: for inches, 5 x 25.4² mm² has to come back as 5.
    EXPECT_DOUBLE_EQ(toSquareUnit(c.mm * c.mm * 5.0, c.unit), 5.0);
  }
  // Names are matched exactly, with no folding of case and no trimming of spaces.
  for (const char* bad : {"", "MM", "Inch", "yd", "mm ", "feets"}) EXPECT_FALSE(parseUnit(bad)) << bad;
  for (const char* inch : {"inch", "inches", "\""}) EXPECT_EQ(*parseUnit(inch), Unit::Inch) << inch;
  for (const char* foot : {"foot", "feet", "'"}) EXPECT_EQ(*parseUnit(foot), Unit::Foot) << foot;
}

TEST(DesignLengths, ABareNumberIsToldFromOneWithItsUnit) {
  EXPECT_EQ(readLength("1.2", Unit::Metre)->source, UnitSource::Assumed);
  EXPECT_EQ(readLength("3/8", Unit::Inch)->source, UnitSource::Assumed);
  EXPECT_EQ(readLength("1.2m", Unit::Millimetre)->source, UnitSource::Written);
  // Written although it names the very unit that would have been assumed: what counts is whether
  // the text has a unit, not which one.
  EXPECT_EQ(readLength("1.2 mm", Unit::Millimetre)->source, UnitSource::Written);
}

TEST(DesignLengths, ABareDesignOutOfRangeIsWarnedOfTheUnitAssumed) {
  struct Case {
    const char* text;
    Unit assumed;
    double aperture_mm;
    const char* warning;  // nullptr: none
  };
  // An aperture from 20 mm to 100000 mm, ends included, passes without a warning. The aperture
  // decides, not the text: 1.2 is warned of at 19.99 mm too. Too small a value is offered a larger
  // unit and too large a value a smaller one, as 0.5 in becomes 0.5ft, or 152.4 mm. For 1e-9 even
  // metres would stay far below the range, so nothing is offered.
  const Case cases[] = {
      {"1.2", Unit::Millimetre, 1.2, "--width 1.2 read as mm; write 1.2m for metres"},
      {"1.2", Unit::Millimetre, 19.99, "--width 1.2 read as mm; write 1.2m for metres"},
      {"20", Unit::Millimetre, 20.0, nullptr},  // the boundaries are plausible
      {"1200", Unit::Millimetre, 1200.0, nullptr},
      {"100", Unit::Metre, 100000.0, nullptr},
      {"1200", Unit::Metre, 1.2e6, "--width 1200 read as m; write 1200mm for millimetres"},
      {"100.01", Unit::Metre, 100010.0, "--width 100.01 read as m; write 100.01mm for millimetres"},
      {"0.5", Unit::Inch, 12.7, "--width 0.5 read as in; write 0.5ft for feet"},
      {"3000", Unit::Foot, 3000 * 304.8, "--width 3000 read as ft; write 3000in for inches"},
      {"1e9", Unit::Millimetre, 1e9, "--width 1e9 read as mm"},  // no smaller unit to offer
      {"1e-9", Unit::Millimetre, 1e-9, "--width 1e-9 read as mm"},
  };
  for (const Case& c : cases) {
    const std::optional<std::string> warning = assumedUnitWarning("--width", c.text, c.assumed, c.aperture_mm);
    if (c.warning) {
      // value_or turns a missing warning into readable text, so the comparison fails without
      // reading an empty optional.
      EXPECT_EQ(warning.value_or("(none)"), c.warning) << c.text;
    } else {
      EXPECT_FALSE(warning) << c.text << ": " << *warning;
    }
  }
}

TEST(DesignSizes, TwoLengthsWithOneUnitOrTwo) {
  struct Case {
    const char* text;
    Unit bare_unit;
    double width_mm;
    double height_mm;
  };
  // A unit after the second number serves the first as well when that has none: 96x48in is 96 x
  // 25.4 = 2438.4 mm wide, not 96 mm. The assumed unit is used only when neither has one.
  const Case cases[] = {
      {"2440x1220mm", Unit::Inch, 2440.0, 1220.0},
      {"2440 x 1220 mm", Unit::Inch, 2440.0, 1220.0},
      {"96x48in", Unit::Millimetre, 2438.4, 1219.2},
      {"8'x4'", Unit::Millimetre, 2438.4, 1219.2},
      {"1mx50cm", Unit::Millimetre, 1000.0, 500.0},
      {"8-1/2X11in", Unit::Millimetre, 215.9, 279.4},
      {"600x400", Unit::Millimetre, 600.0, 400.0},
      {"2x1", Unit::Foot, 609.6, 304.8},
  };
  for (const Case& c : cases) {
    Result<SizeMm> size = parseSizeMm(c.text, c.bare_unit);
    ASSERT_TRUE(size) << c.text << ": " << size.error();
    EXPECT_DOUBLE_EQ(size->width_mm, c.width_mm) << c.text;
    EXPECT_DOUBLE_EQ(size->height_mm, c.height_mm) << c.text;
  }
  for (const char* bad : {"", "2440", "x1220mm", "2440x", "2440xx1220", "2440x1220yd", "2440mmx"}) {
    Result<SizeMm> size = parseSizeMm(bad, Unit::Millimetre);
    ASSERT_FALSE(size) << bad;
    // A fault in either half, even an unknown unit, is reported as a bad size.
    EXPECT_NE(size.error().find("not a size"), std::string::npos) << bad << ": " << size.error();
  }
  // The decimal comma keeps its own hint here too.
  EXPECT_NE(parseSizeMm("2440,5x1220mm", Unit::Millimetre).error().find("decimal comma"), std::string::npos);
}

TEST(DesignPlainNumbers, AnglesRatiosAndCounts) {
  EXPECT_EQ(*parseNumber("90"), 90.0);
  EXPECT_EQ(*parseNumber("-1.5"), -1.5);
  EXPECT_EQ(*parseNumber("0.25"), 0.25);
  // Stricter than a length: 1/2 is refused here, as are units, spaces and values that overflow to
  // infinity.
  for (const char* bad : {"", "90deg", "inf", "nan", "1e999", "1/2", "--1", " 1", "90,"}) {
    EXPECT_FALSE(parseNumber(bad)) << bad;
  }
  EXPECT_NE(parseNumber("0,25").error().find("decimal comma: write a point (0.25)"), std::string::npos);
  EXPECT_EQ(*parseCount("12"), 12);
  // The row of nines is too large for a 64-bit integer and must be refused, not cut down to fit.
  for (const char* bad : {"", "1.5", "3x", "99999999999999999999", " 3"}) EXPECT_FALSE(parseCount(bad)) << bad;
}

}  // namespace
}  // namespace velquarin::design
