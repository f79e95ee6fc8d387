/*
 * Checks how numbers become text and where that text lands on the text screen. The table tests
 * compare the returned strings directly and need no screen. The screen tests share a fixture whose
 * run state is started and cleared before each test. They place the cursor, print, then read back
 * both the cells and the cursor, because the cursor decides where the next item goes.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "app/run.h"
#include "geometry/real.h"
#include "services/display.h"
#include "services/number_printing.h"
#include "services/text_screen.h"

using namespace velquarin;

namespace {

// Divides as Real and narrows once at the end, so the tables hold computed singles: 83 * 83 / 6 is
// 6889 / 6, printed as 1148.167.
float quotient(Real numerator, Real denominator) { return toSingle(numerator / denominator); }

TEST(NumberText, Singles) {
  struct Case {
    float value;
    const char* text;
  };
  // The first character is a minus or a blank, and a blank closes the text. Plain notation lasts
  // while seven digits suffice: 1234567 stays plain, 12345678 gets an exponent. Below one the
  // decimals count: .0000123 needs seven, but 1/48 as .02083333 would need eight and becomes
  // 2.083333E-02.
  const Case cases[] = {
      {1, " 1 "},
      {-2, "-2 "},
      {10, " 10 "},
      {166, " 166 "},
      {3.6f, " 3.6 "},
      {0.025f, " .025 "},
      {0.0001f, " .0001 "},
      {-0.5f, "-.5 "},
      {quotient(1, 3), " .3333333 "},
      {quotient(2, 3), " .6666667 "},
      {0, " 0 "},
      {-0.0f, " 0 "},
      {1234567, " 1234567 "},
      {12345678, " 1.234568E+07 "},
      {10000000, " 1E+07 "},
      {0.0000001f, " .0000001 "},
      {0.00000015f, " 1.5E-07 "},
      {0.0000123f, " .0000123 "},
      {quotient(1, 48), " 2.083333E-02 "},  // k - n = -8
      {quotient(4, 48), " 8.333334E-02 "},
      {quotient(9, 48), " .1875 "},
      {0.0625f, " .0625 "},
      {quotient(83 * 83, 6), " 1148.167 "},
      // 1.29999995: the carry runs through the nines and the zeros go.
      {1.3f, " 1.3 "},
      // 0.00999999978 and 99999997952: all seven kept digits are nines.
      {0.01f, " .01 "},
      {1.0e11f, " 1E+11 "},
      {-1.0e-20f, "-1E-20 "},
      {12, " 12 "},
      {48, " 48 "},
  };
  for (const Case& c : cases) EXPECT_EQ(numberText(c.value), c.text) << c.value;
}

TEST(NumberText, Integers) {
  struct Case {
    int16_t value;
    const char* text;
  };
  // Both ends of the 16-bit range are covered; -32768 has no positive counterpart in that type.
  const Case cases[] = {{1, " 1 "}, {-2, "-2 "}, {0, " 0 "}, {166, " 166 "}, {32767, " 32767 "}, {-32768, "-32768 "}};
  for (const Case& c : cases) EXPECT_EQ(numberText(c.value), c.text) << c.value;
}

TEST(PictureText, RoundsToTheDecimalsAndFillsOnTheLeft) {
  struct Case {
    const char* picture;
    float value;
    const char* text;
  };
  // A minus sign uses up a place before the point. With "#.####", -0.5 therefore loses its leading
  // zero, and -1.5 no longer fits and gets a leading %. No blank is added after the text.
  const Case cases[] = {
      {"#.####", 2.0344f, "2.0344"},
      {"#.####", 3.14159f, "3.1416"},
      {"#.####", 0.5f, "0.5000"},
      {"#.####", -0.5f, "-.5000"},
      {"#.####", 12.5f, "%12.5000"},
      {"#.####", -1.5f, "%-1.5000"},
      {"#.####", 9.99996f, "%10.0000"},  // the rounding carries into a second digit
      {"#.####", 123456, "%0.1235E+06"},
      {"##.####", 0.7854f, " 0.7854"},
      {"##.####", 1.2f, " 1.2000"},
      {"##.####", 5.3f, " 5.3000"},
      {"##.####", 45, "45.0000"},
      {"##.####", 89.99999f, "90.0000"},
      {"##.####", 0.00004f, " 0.0000"},
      {"##.####", 0.00006f, " 0.0001"},  // 0.00005 is just below half a place
      {"##.####", -0.5f, "-0.5000"},
      {"##.####", 0, " 0.0000"},
      {"###.####", 95.5f, " 95.5000"},
      {"###.####", 135, "135.0000"},
      {"###.####", 179.99999f, "180.0000"},
  };
  for (const Case& c : cases) EXPECT_EQ(pictureText(c.picture, c.value), c.text) << c.picture << " " << c.value;
}

class NumberOnScreen : public ::testing::Test {
 protected:
  void SetUp() override {
    beginRun(run);
    clearScreen(run);
  }

  // Reading back what the text screen shows in mode 0.
  std::string rowText(int row, int firstColumn, int lastColumn) {
    std::string text;
    for (int column = firstColumn; column <= lastColumn; ++column) {
      // Callers count rows and columns from 1, both ends included, while the cell index counts
      // from 0.
      text += static_cast<char>(run.display.cells[cellIndex(row - 1, column - 1)].code);
    }
    return text;
  }

  RunState run;
};

TEST_F(NumberOnScreen, PlacedLikeAStringOfTheSameLength) {
  const float value = quotient(83 * 83, 6);  // " 1148.167 ", 10 characters
  // Columns 71 to 80 hold the ten characters exactly, so the cursor rests at 81 and the row does
  // not change yet.
  locate(run, 1, 71);
  printSingle(run, value, PrintEnd::KeepLine);
  EXPECT_EQ(rowText(1, 71, 80), " 1148.167 ");
  EXPECT_EQ(run.display.cursorRow, 1);
  EXPECT_EQ(run.display.cursorCol, 81);

  // One column further right only nine remain, so the whole item moves to row 4 and the rest of
  // row 3 stays blank.
  locate(run, 3, 72);
  printSingle(run, value, PrintEnd::KeepLine);
  EXPECT_EQ(rowText(3, 72, 80), std::string(9, ' '));
  EXPECT_EQ(rowText(4, 1, 10), " 1148.167 ");
  EXPECT_EQ(run.display.cursorRow, 4);
  EXPECT_EQ(run.display.cursorCol, 11);
}

TEST_F(NumberOnScreen, KeepLineLeavesTheCursorBehindTheBlank) {
  locate(run, 1, 1);
  printString(run, "Focal lenght is", PrintEnd::KeepLine);
  // The string fills columns 1 to 15 and the number 16 to 19, its own blanks separating it from
  // its neighbours.
  printSingle(run, 12, PrintEnd::KeepLine);
  EXPECT_EQ(rowText(1, 1, 19), "Focal lenght is 12 ");
  EXPECT_EQ(run.display.cursorCol, 20);
  printInteger(run, -32768, PrintEnd::NewLine);
  EXPECT_EQ(rowText(1, 20, 26), "-32768 ");
  EXPECT_EQ(run.display.cursorRow, 2);
  EXPECT_EQ(run.display.cursorCol, 1);
}

TEST_F(NumberOnScreen, PrintUsingContinuesOnTheSameRow) {
  locate(run, 4, 2);
  // Seven characters from column 2 end at column 8, with no closing blank as printSingle would
  // leave.
  printUsing(run, "##.####", 0.7854f);
  EXPECT_EQ(run.display.cursorCol, 9);
  printString(run, " Radians", PrintEnd::NewLine);
  EXPECT_EQ(rowText(4, 1, 17), "  0.7854 Radians ");
  EXPECT_EQ(run.display.cursorRow, 5);
}

TEST_F(NumberOnScreen, PrintUsingWrapsWithoutMovingTheItemFirst) {
  locate(run, 6, 76);
  // Five characters fit in columns 76 to 80 and the other two continue on row 7, unlike
  // printSingle, which moves the item whole.
  printUsing(run, "##.####", 0.7854f);
  EXPECT_EQ(rowText(6, 76, 80), " 0.78");
  EXPECT_EQ(rowText(7, 1, 2), "54");
  EXPECT_EQ(run.display.cursorRow, 7);
  EXPECT_EQ(run.display.cursorCol, 3);
}

}  // namespace
