// The parabola entry screen, driven through the real program: the notes after
// the scroll, the example drawing, and the two fields with their checks and
// their Return/Quit values.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "session_support.h"

namespace {

using session::Session;
using session::Snapshot;
using session::expectText;

// Main menu choice 2 opens the entry screen; its width prompt is snapshot 2.
constexpr int kWidthPrompt = 2;
// Row 2 of the closing screen.
const std::string kThanks = "      ********** Thanks for using my little program *********";

TEST(EntryScreen, NotesLabelsAndFieldsAfterTheScroll) {
  Session run("2\n48\n12\n4\n2\n");
  ASSERT_EQ(run.status(), 0);
  const Snapshot shot = run.snapshot(kWidthPrompt);

  expectText(shot, 1, 1, "************** NOTES ****************", 14);
  const char* notes[] = {
      "Any unit of measurement you chose is OK",
      "This program assumes the numbers you chose are the same unit. ",
      "You may want to use smaller units (and get more plotting points.)",
      "For example: use 96 (inches) or 16 (6 inch units) instead of 8 (feet)",
      "The Program will try to fill the screen with the rendering",
      "Really long focal points will not give very good representation of the parabola",
      "but the plotting points will be acurate",
      "This is only a scale representation of the shape for strucural visualization.",
      "This Program Uses the simple eqation x^2=4py for Its plotting",
      "and draws the parabola with the *curve* facing up, as shown below.              ",
      "The x and Y plotting points given relate to the curve this way up too!",
  };
  for (int i = 0; i < 11; ++i) {
    const std::string note = notes[i];
    EXPECT_EQ(shot.text(2 + i, 1, 80), note + std::string(80 - note.size(), ' ')) << "note row " << 2 + i;
  }
  EXPECT_EQ(shot.picture.textColours(2, 1, 39), std::set<int>{15});
  EXPECT_EQ(shot.row(13), "");

  expectText(shot, 14, 1, "Width of concentrator, rim to rim, Strait line (166 max,6 min)", 14);
  expectText(shot, 14, 65, "? ", 14);
  expectText(shot, 16, 1, std::string(41, ' ') + "Desired focal length", 14);
  expectText(shot, 24, 16, "Focal Lenght (p)-", 15);
  expectText(shot, 24, 68, "* Options *", 14);
  expectText(shot, 26, 69, "1.) Return", 14);
  expectText(shot, 27, 69, "2.) Quit", 14);
  expectText(shot, 30, 1, "  |_________________________Width (x)________________________|", 15);
  for (int row = 23; row <= 28; ++row) expectText(shot, row, 33, "|", 15);
}

TEST(EntryScreen, ExampleCurveAndFocusRings) {
  Session run("2\n48\n12\n4\n2\n");
  const session::Picture picture = run.snapshot(kWidthPrompt).picture;

  EXPECT_EQ(picture.colourAt(259, 460), 10) << "vertex";
  // x = -19 is the first sample, on the right; about 18.9 the last, on the left.
  EXPECT_EQ(picture.colourAt(487, 352), 10);
  EXPECT_EQ(picture.colourAt(32, 353), 10);
  EXPECT_TRUE(picture.pixelsOf(10, 488, 0, 639, 479).empty()) << "nothing right of the first sample";
  EXPECT_TRUE(picture.pixelsOf(10, 0, 0, 31, 479).empty()) << "nothing left of the last sample";
  EXPECT_TRUE(picture.pixelsOf(10, 0, 0, 639, 351).empty()) << "the rims are the highest points";

  // The focus from the loop's stopping value, about 10.106, puts the rings on row 339.
  const std::set<std::pair<int, int>> ring4{{4, 0}, {-4, 0}, {0, 4}, {0, -4}, {1, 4}, {-1, 4}, {1, -4},
                                            {-1, -4}, {4, 1}, {-4, 1}, {4, -1}, {-4, -1}, {2, 3}, {-2, 3},
                                            {2, -3}, {-2, -3}, {3, 2}, {-3, 2}, {3, -2}, {-3, -2}, {3, 3},
                                            {-3, 3}, {3, -3}, {-3, -3}};
  std::set<std::pair<int, int>> yellow;
  for (auto [x, y] : picture.pixelsOf(14, 249, 329, 269, 349)) yellow.insert({x - 259, y - 339});
  for (auto offset : ring4) EXPECT_TRUE(yellow.count(offset)) << offset.first << ", " << offset.second;
  for (auto offset : std::set<std::pair<int, int>>{{1, 0}, {-1, 0}, {0, 1}, {0, -1}, {2, 0}, {3, 0}, {2, 2}}) {
    EXPECT_TRUE(yellow.count(offset)) << offset.first << ", " << offset.second;
  }
  EXPECT_FALSE(yellow.count({0, 0})) << "the centre stays black";
  EXPECT_EQ(yellow.size(), 4u + 12 + 16 + 24) << "four rings, one pixel apart";
}

TEST(EntryScreen, GoldenPicture) {
  Session run("2\n48\n12\n4\n2\n");
  ASSERT_GE(run.snapshotCount(), kWidthPrompt);
  EXPECT_EQ(session::compareWithGolden(run.pngPath(kWidthPrompt), "parabola_entry"), "");
}

// Every rejected width gives the message on row 15 and the field again, its
// value blanked; an accepted width of 6 to 166 blanks the message.
TEST(EntryScreen, RejectedWidthsAskAgain) {
  const char* rejected[] = {"5.9", "166.5", "0.9", "2.5", "5", "-3", "0"};
  std::string keys = "2\n";
  for (const char* width : rejected) keys += std::string(width) + "\n";
  keys += "6\n12\n4\n2\n";
  Session run(keys);
  ASSERT_EQ(run.status(), 0);
  for (int i = 0; i < 7; ++i) {
    const Snapshot shot = run.snapshot(kWidthPrompt + 1 + i);
    SCOPED_TRACE(std::string("after width ") + rejected[i]);
    expectText(shot, 15, 29, "166 Maximum, 6 minimum, try again", 11);
    EXPECT_EQ(shot.text(14, 65, 10), "?         ") << shot.screen();
  }
  // After 6: the focal-length field, the message gone, the reminder shown.
  const Snapshot focal = run.snapshot(kWidthPrompt + 8);
  EXPECT_EQ(focal.text(15, 1, 80), std::string(80, ' '));
  EXPECT_EQ(focal.text(14, 65, 3), "? 6");
  expectText(focal, 17, 25, "Remember: use the same units! Minimum 3", 11);
  expectText(focal, 16, 65, "? ", 14);
  // The plot screen follows with width 6.
  EXPECT_EQ(run.snapshot(kWidthPrompt + 9).text(30, 51, 9), " 6  units");
}

TEST(EntryScreen, AcceptedWidthsGoOnToTheFocalLength) {
  for (const char* width : {"6", "166", "1.5", "2", "1"}) {
    SCOPED_TRACE(std::string("width ") + width);
    // 1 and 2 open the main menu and the closing screen; their 3/9 and 9 answers come back.
    const std::string menu = std::string(width) == "1" ? "3\n9\n" : std::string(width) == "2" ? "9\n" : "";
    Session run("2\n" + std::string(width) + "\n" + menu + "12\n4\n2\n");
    ASSERT_EQ(run.status(), 0);
    const int focalPrompt = kWidthPrompt + 1 + (menu.empty() ? 0 : std::string(width) == "1" ? 2 : 1);
    const Snapshot shot = run.snapshot(focalPrompt);
    EXPECT_EQ(shot.text(17, 25, 39), "Remember: use the same units! Minimum 3") << shot.screen();
    EXPECT_EQ(shot.text(16, 65, 2), "? ");
    // Whatever was typed goes to the plot screen.
    const Snapshot plot = run.snapshot(focalPrompt + 1);
    EXPECT_EQ(plot.text(30, 7, 44), "               Rim to Rim, (strait line), is") << plot.screen();
    EXPECT_EQ(plot.text(30, 51, static_cast<int>(std::string(width).size()) + 2), std::string(" ") + std::string(width) + " ");
  }
}

TEST(EntryScreen, WidthOneOpensTheMainMenuAtOnce) {
  Session run("2\n1\n3\n2\n");
  ASSERT_EQ(run.status(), 0);
  EXPECT_EQ(run.snapshot(kWidthPrompt + 1).row(2), "   ******** VELQUARIN ***********");
  EXPECT_EQ(run.snapshot(kWidthPrompt + 2).row(2), kThanks);
}

TEST(EntryScreen, WidthTwoOpensTheClosingScreen) {
  Session run("2\n2\n2\n");
  ASSERT_EQ(run.status(), 0);
  EXPECT_EQ(run.snapshot(kWidthPrompt + 1).row(2), kThanks);
}

TEST(EntryScreen, FocalLengthBelowOneIsRejected) {
  Session run("2\n48\n0.5\n0\n-2\n12\n4\n2\n");
  ASSERT_EQ(run.status(), 0);
  for (int i = 0; i < 3; ++i) {
    const Snapshot shot = run.snapshot(kWidthPrompt + 2 + i);
    SCOPED_TRACE("rejection " + std::to_string(i + 1));
    EXPECT_EQ(shot.text(17, 25, 15), std::string(15, ' ')) << shot.screen();
    expectText(shot, 17, 40, "Invalid entry. try again", 15);
    EXPECT_EQ(shot.text(17, 64, 17), std::string(17, ' '));
    EXPECT_EQ(shot.text(16, 65, 2), "? ");
  }
  // The earlier value stays on row 16 behind the new prompt.
  EXPECT_EQ(run.snapshot(kWidthPrompt + 2).text(16, 65, 5), "? 0.5");
  EXPECT_EQ(run.snapshot(kWidthPrompt + 4).text(16, 65, 4), "? -2");
  EXPECT_EQ(run.snapshot(kWidthPrompt + 5).text(1, 1, 24), "Focal lenght is 12 units");
}

TEST(EntryScreen, FocalLengthsFromOneUpAreAccepted) {
  struct Case {
    const char* focal;
    const char* menuKeys;  // the answers that bring the opened screen back
    int menuPrompts;
    const char* shown;     // row 1 of the plot screen
  };
  const Case cases[] = {
      {"1.5", "", 0, "Focal lenght is 1.5 units"},
      {"2.5", "", 0, "Focal lenght is 2.5 units"},
      {"1", "3\n9\n", 2, "Focal lenght is 1 units"},
      {"2", "9\n", 1, "Focal lenght is 2 units"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("focal length ") + c.focal);
    // Width 6 keeps the curve of every focal length here clear of row 1.
    Session run("2\n6\n" + std::string(c.focal) + "\n" + c.menuKeys + "4\n2\n");
    ASSERT_EQ(run.status(), 0);
    const int plotPrompt = kWidthPrompt + 2 + c.menuPrompts;
    if (c.menuPrompts == 2) {
      EXPECT_EQ(run.snapshot(kWidthPrompt + 2).row(2), "   ******** VELQUARIN ***********");
    }
    if (c.menuPrompts == 1) {
      EXPECT_EQ(run.snapshot(kWidthPrompt + 2).row(2), kThanks);
    }
    EXPECT_EQ(run.snapshot(plotPrompt).row(1).substr(0, std::string(c.shown).size()), c.shown);
  }
}

}  // namespace
