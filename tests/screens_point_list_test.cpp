// The point list screen, driven through the real program: the columns of
// plotting points, the placement of their numbers, the small-width advice and
// the four-way menu.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "geometry/parabola.h"
#include "services/number_printing.h"
#include "screens/screens.h"
#include "services/display.h"
#include "session_support.h"

using namespace velquarin;

namespace {

using session::Session;
using session::Snapshot;
using session::expectText;

// Main menu, width, focal length, plot: the list's prompt is snapshot 5.
constexpr int kListPrompt = 5;

std::string listKeys(const std::string& width, const std::string& focal) {
  return "2\n" + width + "\n" + focal + "\n2\n4\n2\n";
}

// Entry i of a list: its column and row.
struct Place {
  int row = 0;
  int col = 0;
};
Place placeOf(int i) {
  if (i <= 28) return {i, 1};
  if (i <= 56) return {i - 28, 30};
  return {i - 56, 60};
}

// Every entry stands where it belongs: "x=", the number, "  y=" and the depth.
void expectEntries(const Snapshot& shot, int count, float p) {
  for (int i = 1; i <= count; ++i) {
    const Place at = placeOf(i);
    const std::string number = numberText(static_cast<int16_t>(i));
    SCOPED_TRACE("entry " + std::to_string(i));
    expectText(shot, at.row, at.col, "x=" + number, 15);
    expectText(shot, at.row, at.col + 7, "  y=", 15);
    expectText(shot, at.row, at.col + 11, numberText(pointDepth(static_cast<int16_t>(i), p)), 15);
  }
}

const char* const kAdvice[] = {
    "You have chosen a small number for width.",
    "This program plots the integers between one and your number for the x value.",
    "You may want to try dividing up your unit into smaller units.",
    "For instance, changing feet to half feet or inches, meters to decimeter etc.",
};

TEST(PointListScreen, Width48Focal12) {
  Session run(listKeys("48", "12"));
  ASSERT_EQ(run.status(), 0);
  const Snapshot shot = run.snapshot(kListPrompt);

  EXPECT_EQ(shot.text(1, 1, 25), "x= 1     y= 2.083333E-02 ");
  EXPECT_EQ(shot.text(1, 6, 2), "  ");
  EXPECT_EQ(shot.text(2, 12, 14), " 8.333334E-02 ");
  EXPECT_EQ(shot.text(3, 12, 7), " .1875 ");
  EXPECT_EQ(shot.text(4, 12, 10), " .3333333 ");
  EXPECT_EQ(shot.text(9, 12, 8), " 1.6875 ");
  EXPECT_EQ(shot.text(24, 1, 16), "x= 24    y= 12  ");
  expectEntries(shot, 24, 12.0f);
  for (int row = 25; row <= 29; ++row) EXPECT_EQ(shot.row(row), "") << "row " << row;
  for (int row = 1; row <= 24; ++row) EXPECT_EQ(shot.text(row, 30, 51), std::string(51, ' '));

  expectText(shot, 30, 1, "\u2191 HALF of the parabola", 15);
  expectText(shot, 30, 25, "1.)tips 2.)Plot another 3.)See parabola again 4.)Quit? ", 14);
  EXPECT_EQ(shot.text(30, 80, 1), " ");
}

TEST(PointListScreen, GoldenPicture) {
  Session run(listKeys("48", "12"));
  ASSERT_GE(run.snapshotCount(), kListPrompt);
  EXPECT_EQ(session::compareWithGolden(run.pngPath(kListPrompt), "point_list"), "");
}

TEST(PointListScreen, Width166FillsThreeColumns) {
  // p = 1 is reached through the main menu's Return and back.
  const session::KeyPath path = session::throughEntry("166", "1");
  Session run(path.keys + "2\n4\n2\n");
  ASSERT_EQ(run.status(), 0);
  const Snapshot shot = run.snapshot(path.prompts + 2);
  expectEntries(shot, 83, 1.0f);
  EXPECT_EQ(shot.text(1, 30, 6), "x= 29 ");
  EXPECT_EQ(shot.text(28, 30, 6), "x= 56 ");
  EXPECT_EQ(shot.text(1, 60, 21), "x= 57    y= 812.25   ");
  EXPECT_EQ(shot.text(27, 60, 21), "x= 83    y= 1722.25  ");
  EXPECT_EQ(shot.text(28, 60, 21), std::string(21, ' '));
  EXPECT_EQ(shot.row(29), "");
}

// A depth longer than the ten cells left in the third column is placed at
// column 1 of the next row, over the first column's entry there.
TEST(PointListScreen, ExponentFormInTheThirdColumnGoesToTheNextRow) {
  Session run(listKeys("166", "1000000"));
  ASSERT_EQ(run.status(), 0);
  const Snapshot shot = run.snapshot(kListPrompt);
  const std::string depth57 = numberText(pointDepth(57, 1000000.0f));
  ASSERT_EQ(depth57, " 8.1225E-04 ");
  EXPECT_EQ(shot.text(1, 60, 21), "x= 57    y=          ");
  expectText(shot, 2, 1, depth57, 15);
  EXPECT_EQ(shot.text(2, 60, 6), "x= 58 ");
  // The last entry, 83 on row 27, has its depth on row 28.
  expectText(shot, 28, 1, numberText(pointDepth(83, 1000000.0f)), 15);
  EXPECT_EQ(shot.row(29), "");
}

TEST(PointListScreen, SmallWidthsAndTheirAdvice) {
  struct Case {
    const char* width;
    int entries;
    int adviceRow;  // 0: no advice
  };
  const Case cases[] = {
      {"9", 4, 12},  // 4.5 rounds to the even 4
      {"7", 4, 10},
      {"11", 6, 0},
      {"6", 3, 9},
      {"1.5", 1, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("width ") + c.width);
    Session run(listKeys(c.width, "12"));
    ASSERT_EQ(run.status(), 0);
    const Snapshot shot = run.snapshot(kListPrompt);
    expectEntries(shot, c.entries, 12.0f);
    if (c.adviceRow == 0) {
      for (int row = c.entries + 1; row <= 29; ++row) EXPECT_EQ(shot.row(row), "") << "row " << row;
      continue;
    }
    for (int line = 0; line < 4; ++line) expectText(shot, c.adviceRow + line, 1, kAdvice[line], 11);
    for (int row = c.entries + 1; row < c.adviceRow; ++row) EXPECT_EQ(shot.row(row), "") << "row " << row;
    for (int row = c.adviceRow + 4; row <= 29; ++row) EXPECT_EQ(shot.row(row), "") << "row " << row;
  }
}

TEST(PointListScreen, ChoicesOpenTheirScreens) {
  {
    Session run("2\n48\n12\n2\n1\n4\n2\n");  // 1: tips
    ASSERT_EQ(run.status(), 0);
    EXPECT_EQ(run.snapshot(kListPrompt + 1).row(1), "*** TIPS ***");
  }
  {
    Session run("2\n48\n12\n2\n2\n2\n2\n");  // 2: a new parabola
    ASSERT_EQ(run.status(), 0);
    EXPECT_EQ(run.snapshot(kListPrompt + 1).row(1), "************** NOTES ****************");
  }
  {
    Session run("2\n48\n12\n2\n3\n4\n2\n");  // 3: the same parabola again, drawn the same
    ASSERT_EQ(run.status(), 0);
    EXPECT_EQ(run.snapshot(kListPrompt + 1).picture.rgb, run.snapshot(kListPrompt - 1).picture.rgb);
  }
  {
    Session run("2\n48\n12\n2\n4\n2\n");  // 4: the closing screen
    ASSERT_EQ(run.status(), 0);
    EXPECT_EQ(run.snapshot(kListPrompt + 1).text(2, 7, 10), "**********");
  }
}

}  // namespace

namespace {

// An answer outside 1 to 4 is answered once and the screen leaves at once; the
// screens behind it then unwind, so no later snapshot shows it: run in-process.
TEST(PointListScreen, InvalidAnswerLeavesWithoutAskingAgain) {
  for (const char* answer : {"0", "5", "-1"}) {
    SCOPED_TRACE(std::string("answer ") + answer);
    const ConcentratorSpec spec{48.0f, 12.0f};
    RunState run;
    ASSERT_TRUE(session::screenComesBack(run, std::string(answer) + "\n", [&] { pointListScreen(run, spec); }));
    const Snapshot shot = session::currentDisplay(run);
    // The answer's first character in column 80 of row 30 and its Enter scroll
    // the list twice; the message on row 29 ends its line and scrolls once more.
    EXPECT_EQ(shot.text(28, 55, 14), "Try again! 1-4") << shot.screen();
    EXPECT_EQ(shot.picture.textColours(28, 55, 14), std::set<int>{14});
    // Past the first character the answer went on at column 1 of row 29.
    EXPECT_EQ(shot.row(27), std::string(answer).substr(1));
    EXPECT_EQ(shot.row(29), "");
    EXPECT_EQ(shot.text(1, 1, 5), "x= 4 ");
    EXPECT_EQ(shot.text(21, 1, 6), "x= 24 ");
    EXPECT_EQ(run.display.cursorRow, 29);
    EXPECT_EQ(run.display.cursorCol, 1);
  }
}

}  // namespace
