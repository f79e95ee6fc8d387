// The quick-study screen, driven through the real program: the labels after
// the scroll, the 22 parabolas in their colours, the focus dashes and the
// Return/Quit choice.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>

#include "session_support.h"

namespace {

using session::Session;
using session::Snapshot;

// Main menu choice 1: the quick-study prompt is snapshot 2.
constexpr int kQuickPrompt = 2;

// The colour counter for each focal length p = 2, 4, ..., 44 after its first
// sample: 1 to 15, then 16 once (drawn as 15) and back to 1, then 2 to 7.
int firstSampleColour(int p) { return p <= 32 ? (p / 2 == 16 ? 15 : p / 2) : p / 2 - 15; }
int dashColour(int p) { return p <= 30 ? p / 2 : p / 2 - 15; }

TEST(QuickStudyScreen, LabelsAfterTheScroll) {
  Session run("1\n2\n2\n");
  ASSERT_EQ(run.status(), 0);
  const Snapshot shot = run.snapshot(kQuickPrompt);
  // The curves leave the top of the screen through row 1, and the dash of
  // p = 34 crosses "Focal points": those cells no longer read as characters.
  EXPECT_TRUE(shot.showsUnderDrawing(1, 1, " --------------------Rim to Rim is 50 units-------------------- "))
      << shot.screen();
  EXPECT_EQ(shot.picture.textColours(1, 2, 7), std::set<int>{11});
  EXPECT_TRUE(shot.showsUnderDrawing(7, 28, " Focal points ")) << shot.screen();
  EXPECT_EQ(shot.text(7, 34, 8), " points ");
  EXPECT_EQ(shot.picture.textColours(7, 29, 3), std::set<int>{11});
  EXPECT_EQ(shot.text(8, 29, 12), std::string(12, ' '));
  EXPECT_EQ(shot.text(30, 1, 80),
            "    Focal points are even numbered between 2 AND 44 units" + std::string(23, ' '));
  EXPECT_EQ(shot.picture.textColours(30, 5, 53), std::set<int>{11});

  EXPECT_EQ(shot.text(23, 68, 11), "* Opitons *");
  EXPECT_EQ(shot.text(25, 68, 10), "1.) Return");
  EXPECT_EQ(shot.text(26, 68, 8), "2.) Quit");
  EXPECT_EQ(shot.text(28, 69, 12), "1 or 2?     ");
  for (int row : {23, 25, 26, 28}) EXPECT_EQ(shot.picture.textColours(row, 68, 13), std::set<int>{14});
}

TEST(QuickStudyScreen, TwentyTwoParabolasInTheirColours) {
  Session run("1\n2\n2\n");
  const session::Picture picture = run.snapshot(kQuickPrompt).picture;

  // Each curve's first sample, x = -25, lands alone on pixel column 505 at 450 - 1562.5 / p.
  EXPECT_EQ(480 - picture.pixelsOf(0, 505, 0, 505, 479).size(), 21u) << "p = 2 starts above the screen";
  for (int p = 4; p <= 44; p += 2) {
    const double y = 450 - 1562.5 / p;
    const int y_px = static_cast<int>(std::nearbyint(y));
    EXPECT_EQ(picture.colourAt(505, y_px), firstSampleColour(p)) << "p = " << p;
  }
  // The colour value 16 comes out bright white; the rest of p = 32 is blue.
  EXPECT_EQ(picture.colourAt(505, 401), 15);
  EXPECT_EQ(picture.colourAt(504, 402), 1) << "the second sample of p = 32";

  // The dashes: columns 255 to 257 at 450 - 10 p, in their parabola's colour.
  for (int p = 2; p <= 44; p += 2) {
    for (int x = 255; x <= 257; ++x) EXPECT_EQ(picture.colourAt(x, 450 - 10 * p), dashColour(p)) << "p = " << p;
    EXPECT_NE(picture.colourAt(254, 450 - 10 * p), dashColour(p)) << "p = " << p;
    EXPECT_NE(picture.colourAt(258, 450 - 10 * p), dashColour(p)) << "p = " << p;
  }
  // All curves share the vertex; the last one drawn, p = 44 in light grey, covers it.
  EXPECT_EQ(picture.colourAt(255, 450), 7);
  // The last samples, near x = 24.9, end at column 6.
  EXPECT_EQ(picture.pixelsOf(0, 0, 0, 5, 479).size(), 6u * 480);
  EXPECT_EQ(picture.colourAt(6, static_cast<int>(std::nearbyint(450 - 10 * 24.90007 * 24.90007 / 176))), 7);
}

TEST(QuickStudyScreen, GoldenPicture) {
  Session run("1\n2\n2\n");
  ASSERT_GE(run.snapshotCount(), kQuickPrompt);
  EXPECT_EQ(session::compareWithGolden(run.pngPath(kQuickPrompt), "quick_study"), "");
}

TEST(QuickStudyScreen, InvalidAnswersAskAgain) {
  Session run("1\n3\n0\n2\n2\n");
  ASSERT_EQ(run.status(), 0);
  for (int i = 1; i <= 2; ++i) {
    const Snapshot shot = run.snapshot(kQuickPrompt + i);
    SCOPED_TRACE("invalid answer " + std::to_string(i));
    EXPECT_EQ(shot.text(22, 62, 16), "Do again! 1 or 2") << shot.screen();
    EXPECT_EQ(shot.picture.textColours(22, 62, 16), std::set<int>{15});
    EXPECT_EQ(shot.text(28, 69, 12), "1 or 2?     ");
  }
  EXPECT_EQ(run.snapshot(kQuickPrompt + 3).text(2, 7, 10), "**********");
}

TEST(QuickStudyScreen, ReturnOpensTheMainMenu) {
  Session run("1\n1\n3\n2\n");
  ASSERT_EQ(run.status(), 0);
  EXPECT_EQ(run.snapshot(kQuickPrompt + 1).row(2), "   ******** VELQUARIN ***********");
}

}  // namespace
