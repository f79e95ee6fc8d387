// The parabola plot screen, driven through the real program: texts, the angle
// layouts, the focus and rim lines, the options and the choice loop.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <set>
#include <string>

#include "geometry/parabola.h"
#include "session_support.h"

using namespace velquarin;

namespace {

using session::Session;
using session::Snapshot;
using session::expectText;

// Main menu, width, focal length: the plot screen's prompt is snapshot 4.
constexpr int kPlotPrompt = 4;

std::string plotKeys(const std::string& width, const std::string& focal) {
  return "2\n" + width + "\n" + focal + "\n4\n2\n";
}

TEST(PlotScreen, TextsForWidth48Focal12) {
  Session run(plotKeys("48", "12"));
  ASSERT_EQ(run.status(), 0);
  const Snapshot shot = run.snapshot(kPlotPrompt);

  expectText(shot, 1, 1, "Focal lenght is 12 units", 14);
  EXPECT_EQ(shot.text(1, 25, 31), std::string(31, ' '));
  EXPECT_EQ(shot.text(30, 1, 80), std::string(6, ' ') + "               Rim to Rim, (strait line), is 48  units" +
                                      std::string(20, ' '));
  EXPECT_EQ(shot.picture.textColours(30, 1, 80), std::set<int>{15});

  expectText(shot, 3, 1, "Max. angle of convergence ", 15);
  expectText(shot, 4, 1, "  1.5666 Radians", 15);
  expectText(shot, 5, 1, " 89.7620 Degrees", 15);

  expectText(shot, 1, 56, "* Opitons *", 14);
  expectText(shot, 3, 56, "1.) Plot Points-Printer", 14);
  expectText(shot, 4, 56, "2.) Plot points-Screen", 14);
  expectText(shot, 5, 56, "3.) Return", 14);
  expectText(shot, 6, 56, "4.) Quit", 14);
  expectText(shot, 8, 58, "1,2,3 or 4? ", 14);
  for (int row : {2, 7, 9, 10, 11, 12}) EXPECT_EQ(shot.row(row), "") << "row " << row;
}

TEST(PlotScreen, CurveRimLinesAndFocusForWidth48Focal12) {
  Session run(plotKeys("48", "12"));
  const session::Picture picture = run.snapshot(kPlotPrompt).picture;

  // S = 13.125: the vertex at (320, 460), the first sample x = -24 on the right rim.
  EXPECT_EQ(picture.colourAt(320, 460), 15);
  EXPECT_EQ(picture.colourAt(635, 302), 15);
  EXPECT_TRUE(picture.pixelsOf(15, 0, 144, 639, 298).empty()) << "the rims are the highest points drawn";

  // The focus at (320, 302.5) rounds to row 302; both rim lines end in its centre.
  EXPECT_EQ(picture.colourAt(320, 302), 14);
  std::set<std::pair<int, int>> white;
  for (auto [x, y] : picture.pixelsOf(15, 316, 298, 324, 306)) white.insert({x - 320, y - 302});
  const std::set<std::pair<int, int>> rings{
      {1, 0}, {-1, 0}, {0, 1}, {0, -1},                                                      // r = 1
      {2, 0}, {-2, 0}, {0, 2}, {0, -2}, {1, 2}, {-1, 2}, {1, -2}, {-1, -2}, {2, 1}, {-2, 1},  // r = 2
      {2, -1}, {-2, -1},
      {3, 0}, {-3, 0}, {0, 3}, {0, -3}, {1, 3}, {-1, 3}, {1, -3}, {-1, -3}, {3, 1}, {-3, 1},  // r = 3
      {3, -1}, {-3, -1}, {2, 2}, {-2, 2}, {2, -2}, {-2, -2}};
  EXPECT_EQ(white, rings);

  // The rim lines start one step beyond the rims (24.0001) at the last depth drawn (11.90032).
  EXPECT_EQ(picture.colourAt(5, 304), 14);
  EXPECT_EQ(picture.colourAt(635, 304), 14);
  EXPECT_TRUE(picture.pixelsOf(14, 0, 144, 639, 301).empty()) << "no yellow above the focus but the texts";
}

TEST(PlotScreen, GoldenPicture) {
  Session run(plotKeys("48", "12"));
  ASSERT_GE(run.snapshotCount(), kPlotPrompt);
  EXPECT_EQ(session::compareWithGolden(run.pngPath(kPlotPrompt), "parabola_plot"), "");
}

TEST(PlotScreen, AngleOfConvergenceLayouts) {
  struct Case {
    const char* width;
    const char* focal;
    const char* radians;  // row 4 from column 2
    const char* degrees;  // row 5 from column 2
    int focusY_px;        // the focus, 460 - p * S rounded
  };
  const Case cases[] = {
      {"48", "12", " 1.5666", "89.7620", 302},   // above: atan(h / dz)
      {"50", "10", "1.7874", "102.4083", 334},   // below: atan(-dz / h) + 1.5708
      {"6", "3", " 0.9273", "53.1301", 145},
      {"8", "2", " 1.5708", "90.0000", 302},    // level in exact arithmetic, dz 0.0000031
      {"10", "100", " 0.0500", " 2.8642", 10},  // S lowered to 450 / p
      {"166", "1", "3.0934", "177.2392", 460},  // S lowered to 450 / rim depth
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("W = ") + c.width + ", p = " + c.focal);
    // p = 1 and p = 2 open the main menu and the closing screen first.
    const session::KeyPath path = session::throughEntry(c.width, c.focal);
    Session run(path.keys + "4\n2\n");
    ASSERT_EQ(run.status(), 0);
    const Snapshot shot = run.snapshot(path.prompts + 1);
    expectText(shot, 4, 2, std::string(c.radians) + " Radians", 15);
    expectText(shot, 5, 2, std::string(c.degrees) + " Degrees", 15);
    EXPECT_EQ(shot.text(4, 2 + 8 + static_cast<int>(std::string(c.radians).size()), 5), "     ");
    EXPECT_EQ(shot.picture.colourAt(321, c.focusY_px), 15) << "focus ring";
  }
}

// The focus exactly level with the last sample drawn: p is half that sample,
// so its depth x * (x / (4p)) is p itself and the fixed texts are shown.
TEST(PlotScreen, FixedTextsWhenTheFocusIsExactlyLevel) {
  float lastSample = 0.0f;
  traceSamples(-4.0f, 4.0f, [&](float x) {
    lastSample = x;
    return 0.0f;
  });
  const float p = lastSample / 2;
  ASSERT_EQ(curveDepth(lastSample, p), p);
  char typed[32];
  std::snprintf(typed, sizeof typed, "%.9g", p);

  Session run(plotKeys("8", typed));
  ASSERT_EQ(run.status(), 0);
  const Snapshot shot = run.snapshot(kPlotPrompt);
  expectText(shot, 4, 1, "  1.5708 Radians", 15);
  expectText(shot, 5, 1, " 90.000 Degrees", 15);
  EXPECT_EQ(shot.text(5, 16, 2), "  ");
}

TEST(PlotScreen, InvalidChoicesAskAgain) {
  Session run("2\n48\n12\n7\n0\n-1\n4\n2\n");
  ASSERT_EQ(run.status(), 0);
  for (int i = 1; i <= 3; ++i) {
    const Snapshot shot = run.snapshot(kPlotPrompt + i);
    SCOPED_TRACE("invalid answer " + std::to_string(i));
    expectText(shot, 11, 60, "Do again!(1,2,3 or 4)", 15);
    EXPECT_EQ(shot.text(10, 60, 21), std::string(21, ' '));
    EXPECT_EQ(shot.text(8, 58, 12), "1,2,3 or 4? ");
    EXPECT_EQ(shot.picture.textColours(8, 58, 11), std::set<int>{14});
  }
  // The earlier answer stays behind the new prompt.
  EXPECT_EQ(run.snapshot(kPlotPrompt + 1).text(8, 58, 13), "1,2,3 or 4? 7");
  EXPECT_EQ(run.snapshot(kPlotPrompt + 3).text(8, 58, 14), "1,2,3 or 4? -1");
  // Then 4 opens the closing screen.
  EXPECT_EQ(run.snapshot(kPlotPrompt + 4).text(2, 7, 10), "**********");
}

TEST(PlotScreen, TheBlanksOnRow10PaintOverTheDrawing) {
  // W = 153, p = 10: the right half of the curve crosses row 10 at columns 64 to 66.
  Session run("2\n153\n10\n9\n4\n2\n");
  ASSERT_EQ(run.status(), 0);
  const session::Picture before = run.snapshot(kPlotPrompt).picture;
  const session::Picture after = run.snapshot(kPlotPrompt + 1).picture;
  int drawnBefore = 0;
  for (int col = 64; col <= 66; ++col) drawnBefore += static_cast<int>(before.cellColours(10, col).size());
  EXPECT_GT(drawnBefore, 0) << "the drawing reaches those cells";
  for (int col = 64; col <= 66; ++col) EXPECT_TRUE(after.cellColours(10, col).empty()) << "column " << col;
}

TEST(PlotScreen, ChoicesOpenTheirScreens) {
  {
    Session run("2\n48\n12\n3\n2\n2\n");  // 3: the entry screen again
    ASSERT_EQ(run.status(), 0);
    EXPECT_EQ(run.snapshot(kPlotPrompt + 1).row(1), "************** NOTES ****************");
    EXPECT_EQ(run.snapshot(kPlotPrompt + 2).text(2, 7, 10), "**********");
  }
  {
    Session run("2\n48\n12\n1\n1\n2\n");  // 1: the points to the printer, asked over the plot
    ASSERT_EQ(run.status(), 0);
    const Snapshot plot = run.snapshot(kPlotPrompt);
    const Snapshot printed = run.snapshot(kPlotPrompt + 1);
    EXPECT_EQ(printed.text(30, 52, 28), "1.) Quit  2.) Plot another? ");
    // The plot stays as it was, but for the answer 1 on row 8.
    const auto pixelRow = [](const Snapshot& shot, int y_px) { return shot.picture.rgb.begin() + 3 * 640 * y_px; };
    EXPECT_TRUE(std::equal(pixelRow(plot, 0), pixelRow(plot, 112), pixelRow(printed, 0)));
    EXPECT_TRUE(std::equal(pixelRow(plot, 128), pixelRow(plot, 464), pixelRow(printed, 128)));
    EXPECT_EQ(printed.text(8, 58, 13), "1,2,3 or 4? 1");
    EXPECT_NE(run.printed().find("      x= 24   y= 12 \r\n"), std::string::npos) << run.printed();
  }
  {
    Session run("2\n48\n12\n2\n4\n2\n");  // 2: the point list
    ASSERT_EQ(run.status(), 0);
    EXPECT_EQ(run.snapshot(kPlotPrompt + 1).text(30, 2, 21), " HALF of the parabola");
  }
  {
    Session run("2\n48\n12\n4\n1\n3\n2\n");  // 4: the closing screen; its Return opens a new main menu
    ASSERT_EQ(run.status(), 0);
    EXPECT_EQ(run.snapshot(kPlotPrompt + 2).row(2), "   ******** VELQUARIN ***********");
  }
}

}  // namespace
