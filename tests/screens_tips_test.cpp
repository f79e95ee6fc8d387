// The tips screen, driven through the real program: its text over the point
// list's mode, and its four-way menu.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "screens/screens.h"
#include "services/display.h"
#include "services/text_screen.h"
#include "session_support.h"

using namespace velquarin;

namespace {

using session::Session;
using session::Snapshot;
using session::Scratch;
namespace fs = std::filesystem;

// Main menu, width, focal length, plot, point list: the tips prompt is snapshot 6.
constexpr int kTipsPrompt = 6;
const std::string kToTips = "2\n48\n12\n2\n1\n";

const char* const kTips[] = {
    "The plotting points are only half of the parabola. This means:",
    "Starting from a zero point on the x axis, you",
    "would count of your units to the right, then starting at the zero again,",
    "mark off the same units going left. 0 is omitted. The y value for 0 at",
    "the x axis is always going to 0.",
    "",
    "When laying out your points, if you have a LOT of them, You can just divide",
    "them up (for instance :use every other one) if you think you will get a",
    "nice fair curve with whatever you are using for a batten (aluminum flat",
    "stock or strait-grained wood). ",
    "",
    "DONT FORGET to include your OFFSET (width of your surface material)",
    "For instance: if you are using 1/8 inch aluminum sheet metal, ",
    "cut 1/8 inch more off your frames along the curve. This can sometimes",
    "be done by using a batten the width of you surface material.",
};

TEST(TipsScreen, TextAndPrompt) {
  Session run(kToTips + "4\n2\n");
  ASSERT_EQ(run.status(), 0);
  const Snapshot shot = run.snapshot(kTipsPrompt);
  EXPECT_EQ(shot.rows.size(), 30u) << "still mode 12";
  EXPECT_EQ(shot.text(1, 1, 80), "*** TIPS ***" + std::string(68, ' '));
  EXPECT_EQ(shot.picture.textColours(1, 1, 12), std::set<int>{14});
  EXPECT_EQ(shot.row(2), "");
  EXPECT_EQ(shot.row(3), "");
  for (int i = 0; i < 15; ++i) {
    const std::string tip = kTips[i];
    EXPECT_EQ(shot.text(4 + i, 1, 80), tip + std::string(80 - tip.size(), ' ')) << "row " << 4 + i;
    if (!tip.empty()) {
      EXPECT_EQ(shot.picture.textColours(4 + i, 1, 80), std::set<int>{15}) << "row " << 4 + i;
    }
  }
  for (int row = 19; row <= 29; ++row) EXPECT_EQ(shot.row(row), "") << "row " << row;
  const std::string prompt = "1.) Veiw last list of points  2.) Print last list  3.) Plot again  4.) Quit? ";
  EXPECT_EQ(shot.text(30, 1, 80), prompt + std::string(80 - prompt.size(), ' '));
  EXPECT_EQ(shot.picture.textColours(30, 1, 80), std::set<int>{14});
}

TEST(TipsScreen, GoldenPicture) {
  Session run(kToTips + "4\n2\n");
  ASSERT_GE(run.snapshotCount(), kTipsPrompt);
  EXPECT_EQ(session::compareWithGolden(run.pngPath(kTipsPrompt), "tips"), "");
}

// A picture unlike its golden one is left beside it, named in the report, for
// a look; the next match takes it away again.
TEST(TipsScreen, AMismatchLeavesTheActualPictureBesideTheGoldenOne) {
  Session run(kToTips + "4\n2\n");
  ASSERT_GE(run.snapshotCount(), kTipsPrompt);
  Scratch scratch;
  fs::copy_file(session::kGoldenFolder / "tips.png", scratch.dir() / "tips.png");
  const fs::path actual = scratch.dir() / "tips-ACTUAL.png";

  const std::string report = session::compareWithGolden(run.pngPath(kTipsPrompt - 1), "tips", scratch.dir());
  EXPECT_NE(report.find("pixels differ"), std::string::npos) << report;
  EXPECT_NE(report.find(actual.string()), std::string::npos) << report;
  EXPECT_EQ(session::readFile(actual), session::readFile(run.pngPath(kTipsPrompt - 1)));

  EXPECT_EQ(session::compareWithGolden(run.pngPath(kTipsPrompt), "tips", scratch.dir()), "");
  EXPECT_FALSE(fs::exists(actual));
}

TEST(TipsScreen, ChoicesOpenTheirScreens) {
  {
    Session run(kToTips + "1\n4\n2\n");  // 1: the list again, the same points
    ASSERT_EQ(run.status(), 0);
    EXPECT_EQ(run.snapshot(kTipsPrompt + 1).picture.rgb, run.snapshot(kTipsPrompt - 1).picture.rgb);
  }
  {
    Session run(kToTips + "2\n1\n2\n");  // 2: the points to the printer, asked on the tips' last row
    ASSERT_EQ(run.status(), 0);
    EXPECT_EQ(run.snapshot(kTipsPrompt + 1).row(30),
              "1.) Veiw last list of points  2.) Print last list  1.) Quit  2.) Plot another?");
    EXPECT_EQ(run.snapshot(kTipsPrompt + 1).row(3), kTips[0]) << "scrolled once by the Enter on row 30";
    EXPECT_NE(run.printed().find("      x= 1   y= 2.083333E-02 \r\n"), std::string::npos) << run.printed();
  }
  {
    Session run(kToTips + "3\n2\n2\n");  // 3: a new parabola
    ASSERT_EQ(run.status(), 0);
    EXPECT_EQ(run.snapshot(kTipsPrompt + 1).row(1), "************** NOTES ****************");
  }
  {
    Session run(kToTips + "4\n2\n");  // 4: the closing screen
    ASSERT_EQ(run.status(), 0);
    EXPECT_EQ(run.snapshot(kTipsPrompt + 1).text(2, 7, 10), "**********");
  }
  {
    // Any other answer opens nothing: the chain unwinds to the main menu, which opens the closing screen.
    Session run(kToTips + "9\n2\n");
    ASSERT_EQ(run.status(), 0);
    EXPECT_EQ(run.snapshot(kTipsPrompt + 1).text(2, 7, 10), "**********");
  }
}

}  // namespace

namespace {

// With an answer outside 1 to 4 nothing opens; the blank line printed before
// the screen leaves scrolls the tips once more. Run in-process, as the screens
// behind it unwind before any later snapshot.
TEST(TipsScreen, OtherAnswerPrintsTheBlankLineAndLeaves) {
  const ConcentratorSpec spec{48.0f, 12.0f};
  RunState run;
  ASSERT_TRUE(session::screenComesBack(run, "9\n", [&] {
    setScreenMode(run, 12);
    tipsScreen(run, spec);
  }));
  const Snapshot shot = session::currentDisplay(run);
  // Enter on the last row scrolled rows 1 to 29 once, the blank line once more.
  EXPECT_EQ(shot.row(2), kTips[0]) << shot.screen();
  EXPECT_EQ(shot.row(16), kTips[14]);
  for (int row = 17; row <= 29; ++row) EXPECT_EQ(shot.row(row), "") << "row " << row;
  EXPECT_EQ(shot.text(30, 76, 4), "? 9 ");
  EXPECT_EQ(run.display.cursorRow, 29);
  EXPECT_EQ(run.display.cursorCol, 1);
}

}  // namespace
