/*
 * Checks how coordinates are rounded, how colours are mapped, and which pixels points, lines and
 * circles set on the mode 12 surface. Some tests call the pure functions that return pixel lists,
 * while the fixture tests draw into a run and read its pixel buffer back. Lines are checked
 * against hand-written sets and then, for random ends, against an independent formula. Shapes are
 * mostly compared as sets, so neither the drawing order nor a pixel named twice matters there.
 */
#include "services/graphics.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "app/run.h"
#include "services/display.h"
#include "services/text_screen.h"

using namespace velquarin;

namespace {

using Pixels = std::set<std::pair<int, int>>;

// Drops order and repeats, so two lists that name the same pixels in different orders compare
// equal.
Pixels asSet(const std::vector<PixelPos>& points) {
  Pixels set;
  for (PixelPos p : points) set.insert({p.x_px, p.y_px});
  return set;
}

bool onScreen(PixelPos p) { return p.x_px >= 0 && p.x_px < kWidthPx && p.y_px >= 0 && p.y_px < kHeightPx; }

// Each test gets its own run, already in mode 12, because the drawing calls end the program in
// text mode.
class GraphicsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    beginRun(run);
    setScreenMode(run, 12);
  }

  uint8_t pixelAt(int x, int y) { return run.display.pixels[pixelIndex(x, y)]; }

  // The pixels set on the surface, with their colours.
  std::vector<std::pair<PixelPos, int>> setPixels() {
    // Scans row by row from the top, left to right within a row, so expected lists must be written
    // in that order. A pixel drawn in colour 0 looks the same as one never drawn and is left out.
    std::vector<std::pair<PixelPos, int>> found;
    for (int y = 0; y < kHeightPx; ++y)
      for (int x = 0; x < kWidthPx; ++x)
        if (pixelAt(x, y) != 0) found.push_back({{x, y}, pixelAt(x, y)});
    return found;
  }

  Pixels setPixelSet() {
    Pixels set;
    for (const auto& [p, colour] : setPixels()) set.insert({p.x_px, p.y_px});
    return set;
  }

  RunState run;
};

TEST(Graphics, RoundCoordinateHalvesToEven) {
  // Exact halves go to the even neighbour: 320.5 gives 320, but 321.5 gives 322. Results outside
  // the 16-bit range are held at its ends, so 32767.5, which would round to 32768, gives 32767.
  // Infinities go to the end on their own side and NaN goes to the lowest value.
  const std::pair<float, int> cases[] = {
      {320.5f, 320}, {321.5f, 322}, {459.5f, 460}, {-0.5f, 0},  {639.5f, 640},  {-1.5f, -2},
      {401.2f, 401}, {639.4f, 639}, {-331.4f, -331}, {2.5f, 2}, {3.5f, 4},     {0.4f, 0},
      {-2.6f, -3},   {1e9f, 32767}, {-1e9f, -32768},
      // Around the ends of the 16-bit range, where the far values are held.
      {32766.5f, 32766}, {32767.0f, 32767}, {32767.5f, 32767}, {-32767.5f, -32768}, {-32768.0f, -32768},
      {-32768.25f, -32768}, {-32768.5f, -32768}, {-32769.0f, -32768},
      {std::numeric_limits<float>::infinity(), 32767}, {-std::numeric_limits<float>::infinity(), -32768},
      {std::numeric_limits<float>::quiet_NaN(), -32768},
      {3e9f, 32767}, {-3e9f, -32768}, {-2147483648.0f, -32768}, {std::numeric_limits<float>::max(), 32767},
  };
  for (const auto& [value, expected] : cases) EXPECT_EQ(roundCoordinate(value), expected) << value;
}

TEST(Graphics, PaletteAndDrawnColour) {
  const int expected[16][3] = {
      {0, 0, 0},     {0, 0, 170},    {0, 170, 0},    {0, 170, 170},  {170, 0, 0},    {170, 0, 170},
      {170, 85, 0},  {170, 170, 170}, {85, 85, 85},  {85, 85, 255},  {85, 255, 85},  {85, 255, 255},
      {255, 85, 85}, {255, 85, 255}, {255, 255, 85}, {255, 255, 255},
  };
  for (std::size_t i = 0; i < 16; ++i) {
    EXPECT_EQ(defaultPalette[i].r, expected[i][0]) << i;
    EXPECT_EQ(defaultPalette[i].g, expected[i][1]) << i;
    EXPECT_EQ(defaultPalette[i].b, expected[i][2]) << i;
  }
  for (int16_t colour = 0; colour <= 15; ++colour) EXPECT_EQ(drawnColour(colour), colour);
  // Colours above 15 are drawn as 15 rather than refused, unlike in setColor, which ends the
  // program for 16 in mode 12.
  for (int16_t colour : {int16_t{16}, int16_t{17}, int16_t{100}, int16_t{255}}) EXPECT_EQ(drawnColour(colour), 15) << colour;
}

TEST_F(GraphicsTest, PlotPointRoundsAndSkipsOffScreen) {
  struct Case {
    float x, y;
    int16_t colour;
    std::vector<std::pair<PixelPos, int>> expected;
  };
  // Rounding comes before the screen test, so the edges lie at halves. For x, 639.4 becomes 639
  // and is drawn, while 639.5 becomes 640 and is skipped. On the left, -0.5 rounds to 0 and is
  // drawn, but -0.6 becomes -1.
  const Case cases[] = {
      {505, 401.2f, 16, {{{505, 401}, 15}}},
      {639.4f, 10, 15, {{{639, 10}, 15}}},
      {639.5f, 10, 15, {}},
      {-0.5f, 10, 15, {{{0, 10}, 15}}},
      {-0.6f, 10, 15, {}},
      {100, -331.4f, 1, {}},
      {0, 479.4f, 6, {{{0, 479}, 6}}},
      {320.5f, 479.5f, 9, {}},
  };
  for (const Case& c : cases) {
    // Without this, points from earlier cases would still be found by setPixels.
    clearScreen(run);
    plotPoint(run, c.x, c.y, c.colour);
    EXPECT_EQ(setPixels(), c.expected) << c.x << "," << c.y;
  }
}

TEST_F(GraphicsTest, PlotPointReplacesTheOldColour) {
  plotPoint(run, 7, 7, 13);
  plotPoint(run, 7, 7, 2);
  EXPECT_EQ(pixelAt(7, 7), 2);
  plotPoint(run, 7, 7, 0);
  EXPECT_EQ(pixelAt(7, 7), 0);
}

// The ends are given as floats so that a case can also cover rounding; the expected pixels are
// whole positions.
struct LineCase {
  const char* name;
  float x1, y1, x2, y2;
  Pixels expected;
};

// GoogleTest finds this overload by the argument's type and uses it to print the parameter;
// otherwise a failure would show the struct's raw bytes.
void PrintTo(const LineCase& c, std::ostream* os) { *os << c.name; }

class LineTest : public GraphicsTest, public ::testing::WithParamInterface<LineCase> {};

TEST_P(LineTest, SetsExactlyThesePixelsBothWays) {
  const LineCase& c = GetParam();
  drawLine(run, c.x1, c.y1, c.x2, c.y2);
  EXPECT_EQ(setPixelSet(), c.expected);
  // The surface must be empty before the reversed line, or pixels left by the first one would hide
  // any that the second fails to set.
  clearScreen(run);
  drawLine(run, c.x2, c.y2, c.x1, c.y1);
  EXPECT_EQ(setPixelSet(), c.expected) << "reversed";
}

Pixels horizontalRun(int x1, int x2, int y) {
  Pixels run;
  for (int x = x1; x <= x2; ++x) run.insert({x, y});
  return run;
}

// In Flat4by1 the step down comes at the very first pixel after the left end, not halfway along,
// which a plain nearest-pixel line would not do. OnePixel has both ends rounding to (100, 201).
// The names become test names, so they must be unique and hold only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(
    Graphics, LineTest,
    ::testing::Values(
        LineCase{"Flat4by1", 0, 0, 4, 1, {{0, 0}, {1, 1}, {2, 1}, {3, 1}, {4, 1}}},
        LineCase{"Flat8by2", 0, 0, 8, 2, {{0, 0}, {1, 1}, {2, 1}, {3, 1}, {4, 1}, {5, 2}, {6, 2}, {7, 2}, {8, 2}}},
        LineCase{"Steep1by4", 0, 0, 1, 4, {{0, 0}, {1, 1}, {1, 2}, {1, 3}, {1, 4}}},
        LineCase{"Diagonal", 0, 0, 3, 3, {{0, 0}, {1, 1}, {2, 2}, {3, 3}}},
        LineCase{"RisingToTheRight", 10, 20, 14, 19, {{10, 20}, {11, 19}, {12, 19}, {13, 19}, {14, 19}}},
        LineCase{"Vertical", 5, 7, 5, 4, {{5, 4}, {5, 5}, {5, 6}, {5, 7}}},
        LineCase{"OnePixel", 100.4f, 200.6f, 99.6f, 201.4f, {{100, 201}}},
        LineCase{"HalvesRoundToEven", 0.5f, 1.5f, 2.5f, 1.5f, {{0, 2}, {1, 2}, {2, 2}}},
        LineCase{"BothLeft", -10, 5, -1, 300, {}},
        LineCase{"BothBelow", 10, 480, 600, 900, {}},
        LineCase{"CutAtRightEdge", 630, 10, 650, 10, horizontalRun(630, 639, 10)},
        LineCase{"AcrossTheWholeScreen", -100, 479, 900, 479, horizontalRun(0, 639, 479)},
        LineCase{"CutToTheCornerFromTwoSides", -10, 10, 10, -10, {{0, 0}}}),
    [](const auto& test) { return std::string(test.param.name); });

TEST(Graphics, LineCutAtTheLeftEdge) {
  // At x = 0 the line has covered 6 of its 326 columns and risen 6 * 200 / 326, about 3.7 rows, so
  // it enters the screen at row 296.
  const auto pixels = linePixels({-6, 300}, {320, 100});
  ASSERT_FALSE(pixels.empty());
  EXPECT_EQ(pixels.front(), (PixelPos{0, 296}));
  EXPECT_EQ(pixels.back(), (PixelPos{320, 100}));
}

// The pixels of a line between two on-screen ends, from the closed form.
Pixels closedForm(PixelPos a, PixelPos b) {
  // Sorting the ends by x makes the result independent of the direction in which the line is
  // given, and keeps dx from being negative.
  const PixelPos l = a.x_px <= b.x_px ? a : b;
  const PixelPos r = a.x_px <= b.x_px ? b : a;
  const long dx = r.x_px - l.x_px, dy = r.y_px - l.y_px, s = dy >= 0 ? 1 : -1, ady = std::labs(dy);
  Pixels set;
  if (ady < dx) {
    for (long i = 0; i <= dx; ++i) set.insert({l.x_px + i, l.y_px + s * ((4 * i * ady + 3 * dx) / (4 * dx))});
  } else if (dx == 0) {
    // Handled apart because a single point has ady = 0 as well, and the steep formula below would
    // divide by zero.
    for (long i = 0; i <= ady; ++i) set.insert({l.x_px, l.y_px + s * i});
  } else {
    for (long i = 0; i <= ady; ++i) set.insert({l.x_px + (4 * i * dx + 3 * ady) / (4 * ady), l.y_px + s * i});
  }
  return set;
}

// Measures to the endless line through a and b by the cross product over its length, not to the
// segment. When a and b coincide there is no direction, so the distance to the point itself is
// used.
double distanceToLine(PixelPos p, PixelPos a, PixelPos b) {
  const double dx = b.x_px - a.x_px, dy = b.y_px - a.y_px;
  const double length = std::hypot(dx, dy);
  if (length == 0) return std::hypot(p.x_px - a.x_px, p.y_px - a.y_px);
  return std::fabs(dx * (p.y_px - a.y_px) - dy * (p.x_px - a.x_px)) / length;
}

// Samples 2001 points along the segment and looks for one at least two pixels inside the border.
// The margin lets a line that merely grazes the edge or a corner come out empty without counting
// as an error.
bool segmentCrossesInside(PixelPos a, PixelPos b) {
  for (int k = 0; k <= 2000; ++k) {
    const double t = k / 2000.0;
    const double x = a.x_px + t * (b.x_px - a.x_px), y = a.y_px + t * (b.y_px - a.y_px);
    if (x >= 2 && x <= kWidthPx - 3 && y >= 2 && y <= kHeightPx - 3) return true;
  }
  return false;
}

TEST(Graphics, RandomLinesMatchClosedFormAndTheirReverse) {
  // The fixed seed makes a failing trial come back on the next run with the same standard library.
  std::mt19937 random(20240611);
  std::uniform_int_distribution<int> onX(0, kWidthPx - 1), onY(0, kHeightPx - 1);
  std::uniform_int_distribution<int> offX(-900, 1500), offY(-700, 1200);
  for (int trial = 0; trial < 6000; ++trial) {
    // The two remainders run through a cycle of 12 trials: four have both ends drawn from the
    // screen, six have one and two have neither. The wide ranges also include the screen, which is
    // why the checks below ask onScreen again instead of using these flags.
    const bool aOn = trial % 3 != 2, bOn = trial % 4 < 2;
    const PixelPos a = aOn ? PixelPos{onX(random), onY(random)} : PixelPos{offX(random), offY(random)};
    const PixelPos b = bOn ? PixelPos{onX(random), onY(random)} : PixelPos{offX(random), offY(random)};
    SCOPED_TRACE(testing::Message() << "(" << a.x_px << "," << a.y_px << ")-(" << b.x_px << "," << b.y_px << ")");

    const auto pixels = linePixels(a, b);
    const Pixels set = asSet(pixels);
    EXPECT_EQ(asSet(linePixels(b, a)), set);
    if (pixels.empty()) {
      ASSERT_FALSE(segmentCrossesInside(a, b));
      continue;
    }
    const PixelPos first = pixels.front(), last = pixels.back();
    ASSERT_TRUE(onScreen(first) && onScreen(last));
    // The pixels of a cut line must be those of a line drawn between its first and last visible
    // pixels, so the formula is applied to these and not to a and b.
    ASSERT_EQ(set, closedForm(first, last));
    if (onScreen(a)) {
      EXPECT_TRUE(set.count({a.x_px, a.y_px}));
    }
    if (onScreen(b)) {
      EXPECT_TRUE(set.count({b.x_px, b.y_px}));
    }
    // This ties the cut ends to the requested line; the comparison above would accept any line
    // that is consistent with its own ends.
    EXPECT_LE(distanceToLine(first, a, b), 1.5);
    EXPECT_LE(distanceToLine(last, a, b), 1.5);
  }
}

TEST_F(GraphicsTest, LineDrawsInTheCurrentColour) {
  drawLine(run, 1, 1, 3, 1);
  EXPECT_EQ(pixelAt(2, 1), 15);
  setColor(run, 14);
  drawLine(run, 1, 2, 3, 2);
  EXPECT_EQ(pixelAt(2, 2), 14);
  setScreenMode(run, 12);
  drawLine(run, 1, 3, 3, 3);
  EXPECT_EQ(pixelAt(2, 3), 15) << "the mode switch puts the colour back to 15";
}

// Reflects each point into all four quadrants. Points on an axis coincide with their own mirror
// image and the set keeps them once, so {2, 0} gives two pixels and {1, 2} gives four.
Pixels mirrored(std::initializer_list<std::pair<int, int>> quarter) {
  Pixels set;
  for (auto [x, y] : quarter)
    for (int sx : {-1, 1})
      for (int sy : {-1, 1}) set.insert({sx * x, sy * y});
  return set;
}

TEST(Graphics, CirclePointsForSmallRadii) {
  const std::pair<int, Pixels> cases[] = {
      {0, {{0, 0}}},
      {1, mirrored({{1, 0}, {0, 1}})},
      {2, mirrored({{2, 0}, {0, 2}, {1, 2}, {2, 1}})},
      {3, mirrored({{3, 0}, {0, 3}, {1, 3}, {3, 1}, {2, 2}})},
      {4, mirrored({{4, 0}, {0, 4}, {1, 4}, {4, 1}, {2, 3}, {3, 2}, {3, 3}})},
  };
  // Indexed by radius, so the cases above must stay numbered from 0 without gaps. For radius 2
  // that is 2 + 2 + 4 + 4 = 12 distinct pixels.
  const std::size_t counts[] = {1, 4, 12, 16, 24};
  for (const auto& [radius, expected] : cases) {
    const Pixels got = asSet(circlePoints({0, 0}, radius));
    EXPECT_EQ(got, expected) << "R=" << radius;
    EXPECT_EQ(got.size(), counts[radius]) << "R=" << radius;
  }
  EXPECT_EQ(circlePoints({0, 0}, 0).size(), 8u) << "the centre is named eight times";
}

TEST_F(GraphicsTest, DrawCircleRoundsRadiusAndClips) {
  drawCircle(run, 259, 339, 1, 14);
  EXPECT_EQ(setPixels(), (std::vector<std::pair<PixelPos, int>>{
                             {{259, 338}, 14}, {{258, 339}, 14}, {{260, 339}, 14}, {{259, 340}, 14}}));

  const std::pair<float, int> radii[] = {{0.4f, 0}, {2.5f, 2}, {3.5f, 4}};
  for (const auto& [radius, whole] : radii) {
    clearScreen(run);
    drawCircle(run, 100.5f, 50, radius, 3);  // the centre rounds to (100, 50)
    Pixels expected;
    for (PixelPos p : circlePoints({100, 50}, whole)) expected.insert({p.x_px, p.y_px});
    EXPECT_EQ(setPixelSet(), expected) << radius;
  }

  clearScreen(run);
  // The centre sits in the bottom left corner, so only the upper right quarter is visible: four of
  // the twelve pixels. Colour 300 is drawn as 15.
  drawCircle(run, 0, 479, 2, 300);
  Pixels expected;
  for (PixelPos p : circlePoints({0, 479}, 2))
    if (onScreen(p)) expected.insert({p.x_px, p.y_px});
  EXPECT_EQ(setPixelSet(), expected);
  EXPECT_EQ(expected, (Pixels{{0, 477}, {1, 477}, {2, 478}, {2, 479}}));
  EXPECT_EQ(pixelAt(2, 479), 15);
}

}  // namespace
