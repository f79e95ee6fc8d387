/*
 * Checks how a text or graphics display becomes a picture of colour numbers, which pixel rows a
 * change affects, and where that picture lands in a window. The picture tests fill in a display,
 * paint it and read single pixels back; the painted picture then serves as the reference for the
 * colour mask and for the rows painted straight to ARGB. The row and layout tests are tables of
 * inputs with expected results. Cursor rows and columns count from 1, while cell and pixel indices
 * count from 0.
 */
#include "services/picture.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace velquarin;

namespace {

// Pixels lie row after row, so the index is y times the width plus x. Nothing is range-checked: an
// x past the right edge would read from the next row.
uint8_t at(const Picture& picture, int x_px, int y_px) {
  return picture.colours[static_cast<std::size_t>(y_px * picture.width_px + x_px)];
}

// A font whose glyph 'A' has its leftmost and rightmost pixel set on every row.
Font frameFont() {
  Font f;
  f.glyphs['A'].fill(0x81);
  return f;
}

// The display sits behind a pointer so that a test can swap in a fresh one between cases. The
// picture stays the same object from paint to paint, so each paint has to replace what the last
// one left.
class WindowPicture : public ::testing::Test {
 protected:
  std::unique_ptr<Display> shown = std::make_unique<Display>();
  Font glyphs = frameFont();
  Picture picture;
};

TEST_F(WindowPicture, Mode0CellsShowGlyphBitsInTheirColours) {
  // Row 3, column 4, a blinking yellow (30) on blue: shown steadily in yellow.
  shown->cells[2 * kTextCols + 3] = TextCell{'A', 30, 1};
  // Colour 30 is 16 + 14: the 16 marks blinking and 14 is the steady colour expected below.
  paintPicture(*shown, glyphs, picture);
  ASSERT_EQ(picture.height_px, kMode0HeightPx);
  const int left = 3 * kCellWidthPx;
  const int top = 2 * kCellHeightPx;
  for (int y = top; y < top + kCellHeightPx; ++y) {
    EXPECT_EQ(at(picture, left, y), 14);
    // The six middle bits of 0x81 are clear, so these pixels show the background.
    for (int x = left + 1; x < left + 7; ++x) EXPECT_EQ(at(picture, x, y), 1);
    EXPECT_EQ(at(picture, left + 7, y), 14);
  }
  EXPECT_EQ(at(picture, left - 1, top), 0);  // the blank cell before it
}

// The colours a text picture shows, found from its cells, are those its
// painted pixels hold: a glyph without ink shows no foreground, one without a
// blank pixel no background, and a blinking foreground is its steady colour.
TEST_F(WindowPicture, Mode0ColoursShownAreThoseOfThePaintedPixels) {
  glyphs.glyphs[219].fill(0xFF);  // a whole block
  // The first cell goes to the top left, the second to the bottom right, and the third fills the
  // rest of the screen.
  const struct {
    TextCell cells[3];
  } cases[] = {
      {{{' ', 14, 1}, {' ', 9, 1}, {' ', 3, 1}}},
      {{{219, 4, 2}, {219, 4, 5}, {' ', 7, 4}}},
      {{{'A', 30, 1}, {219, 12, 6}, {' ', 11, 6}}},
      {{{'A', 15, 15}, {'A', 8, 0}, {219, 2, 0}}},
  };
  for (const auto& c : cases) {
    shown = std::make_unique<Display>();
    for (TextCell& cell : shown->cells) cell = c.cells[2];
    shown->cells[0] = c.cells[0];
    shown->cells[kTextCols * kMode0Rows - 1] = c.cells[1];
    paintPicture(*shown, glyphs, picture, TextCursor::Left);
    // One bit for each colour number found. In the second case the blocks show only their
    // foreground 4 and the blanks only their background 4, so the mask is 1 << 4 = 16.
    uint32_t painted = 0;
    for (const uint8_t colour : picture.colours) painted |= 1u << colour;
    EXPECT_EQ(textColoursShown(*shown, glyphs), painted) << int{c.cells[0].foreground};
  }
}

TEST_F(WindowPicture, Mode0CursorTakesTheCellsForeground) {
  struct Case {
    CursorShape shape;
    // The cursor covers the cell from this row down to row 15, so 14 means a bar two pixels high.
    int firstRow_px;  // 16: no cursor row at all
  };
  for (const Case& c : {Case{CursorShape::Underline, 14}, Case{CursorShape::LowerHalf, 8},
                        Case{CursorShape::WholeCell, 0}, Case{CursorShape::Hidden, 16}}) {
    shown = std::make_unique<Display>();
    shown->cells[4 * kTextCols + 9] = TextCell{' ', 10, 0};
    shown->cursorRow = 5;
    shown->cursorCol = 10;
    shown->cursorShape = c.shape;
    paintPicture(*shown, glyphs, picture);
    for (int y = 0; y < kCellHeightPx; ++y) {
      const int expected = y >= c.firstRow_px ? 10 : 0;
      EXPECT_EQ(at(picture, 9 * kCellWidthPx, 4 * kCellHeightPx + y), expected)
          << static_cast<int>(c.shape) << " row " << y;
      EXPECT_EQ(at(picture, 9 * kCellWidthPx + 7, 4 * kCellHeightPx + y), expected);
    }
    EXPECT_EQ(at(picture, 10 * kCellWidthPx, 4 * kCellHeightPx + 15), 0);  // the next cell
  }
}

// The cell is the bottom right one, x 632 to 639 and y 464 to 479, so a cursor drawn too far would
// leave the picture.
TEST_F(WindowPicture, Mode12CursorIsExclusiveOrOfTheCurrentColourOnTheCopyOnly) {
  shown->mode = 12;
  shown->rows = kMode12Rows;
  shown->foreground = 14;
  // The last text row, 30, last column: pixels of colours 0, 14 and 3.
  const int left = 79 * kCellWidthPx;
  const int top = 29 * kCellHeightPx;
  shown->pixels[(top + 0) * kWidthPx + left] = 14;
  shown->pixels[(top + 15) * kWidthPx + left + 1] = 3;
  shown->cursorRow = 30;
  shown->cursorCol = 80;

  shown->cursorShape = CursorShape::WholeCell;
  paintPicture(*shown, glyphs, picture);
  ASSERT_EQ(picture.height_px, kHeightPx);
  EXPECT_EQ(at(picture, left, top), 0);           // 14 ^ 14
  EXPECT_EQ(at(picture, left + 1, top + 15), 13);  // 3 ^ 14
  EXPECT_EQ(at(picture, left + 7, top + 7), 14);   // 0 ^ 14
  EXPECT_EQ(at(picture, left - 1, top), 0);        // outside the cell
  // The display keeps its 14 although the picture shows 0 there; an exclusive or applied to the
  // display itself would change with every repaint.
  EXPECT_EQ(shown->pixels[top * kWidthPx + left], 14);

  // Painting again must start from the display's pixels: the first paint left 0 at the top left,
  // and only a new copy brings back 14. Row 7 is the last one above the half cursor, row 8 its
  // first.
  shown->cursorShape = CursorShape::LowerHalf;
  paintPicture(*shown, glyphs, picture);
  EXPECT_EQ(at(picture, left, top), 14);  // upper half untouched
  EXPECT_EQ(at(picture, left + 7, top + 7), 0);
  EXPECT_EQ(at(picture, left + 7, top + 8), 14);
  EXPECT_EQ(at(picture, left + 1, top + 15), 13);
}

TEST_F(WindowPicture, CursorOutsideTheGridDrawsNothing) {
  // A space has no ink and the background is 0, so a 15 in the picture could only come from a
  // cursor wrongly drawn in this cell.
  shown->cells[0] = TextCell{' ', 15, 0};
  shown->cursorShape = CursorShape::WholeCell;
  shown->cursorRow = 1;
  shown->cursorCol = 81;  // a full line: there is no cell to mark
  paintPicture(*shown, glyphs, picture);
  for (uint8_t colour : picture.colours) ASSERT_EQ(colour, 0);
}

TEST_F(WindowPicture, ArgbRowsAreThePictureThroughTheColours) {
  const auto argb = argbColours(defaultPalette);
  auto mode12 = std::make_unique<Display>();
  mode12->mode = 12;
  mode12->rows = kMode12Rows;
  mode12->foreground = 9;
  // 7 and 32 share no factor, so the pixels take every value from 0 to 31, including those above
  // the sixteen colours.
  for (std::size_t i = 0; i < mode12->pixels.size(); ++i) mode12->pixels[i] = static_cast<uint8_t>(i * 7 % 32);
  mode12->cursorRow = 3;
  mode12->cursorCol = 5;
  mode12->cursorShape = CursorShape::LowerHalf;
  auto mode0 = std::make_unique<Display>();
  for (std::size_t i = 0; i < mode0->cells.size(); ++i) {
    mode0->cells[i] = TextCell{static_cast<uint8_t>(i % 3 == 0 ? 'A' : ' '), static_cast<uint8_t>(i % 32),
                               static_cast<uint8_t>(i / 3 % 8)};
  }
  mode0->cursorRow = 25;
  mode0->cursorCol = 80;
  mode0->cursorShape = CursorShape::Underline;
  for (const Display* d : {mode0.get(), mode12.get()}) {
    paintPicture(*d, glyphs, picture);
    ASSERT_EQ(picture.height_px, pictureHeight_px(*d));
    // One buffer serves all rows of a display, so a pixel that paintArgbRow failed to write would
    // still hold the row before and show up as a mismatch.
    std::vector<uint32_t> row(kWidthPx);
    for (int y = 0; y < picture.height_px; ++y) {
      paintArgbRow(*d, glyphs, argb, y, row.data());
      for (int x = 0; x < kWidthPx; ++x) {
        ASSERT_EQ(row[static_cast<std::size_t>(x)], argb[at(picture, x, y)]) << "mode " << d->mode << " at " << x << "," << y;
      }
    }
  }
}

// A span runs from its first row up to, but not including, its end, and {0, 0} means no change.
// There is one span only, so it also takes in untouched rows between two changes: cells in text
// rows 1 and 4 give 0 to 64. A moved cursor counts in both places, from row 2 (16 to 32) to row 5
// (64 to 80), giving 16 to 80. The foreground colour matters only in mode 12, since in mode 0 the
// cursor takes its cell's colour.
TEST(WindowChangedRows, OnlyTheRowsThatCanLookDifferent) {
  struct Case {
    const char* what;
    void (*change)(Display&);
    int mode;
    RowSpan expected;
  };
  const std::vector<Case> cases = {
      {"nothing", [](Display&) {}, 0, {0, 0}},
      {"a cell's glyph", [](Display& d) { d.cells[2 * kTextCols + 7].code = 'x'; }, 0, {32, 48}},
      {"a cell's colour", [](Display& d) { d.cells[24 * kTextCols].background = 4; }, 0, {384, 400}},
      {"two cells", [](Display& d) { d.cells[0].code = 'a'; d.cells[3 * kTextCols].code = 'b'; }, 0, {0, 64}},
      {"the cursor moved", [](Display& d) { d.cursorRow = 5; }, 0, {16, 80}},
      {"the cursor's shape", [](Display& d) { d.cursorShape = CursorShape::WholeCell; }, 0, {16, 32}},
      {"the colour, no cells", [](Display& d) { d.foreground = 3; }, 0, {0, 0}},
      {"a new mode", [](Display& d) { d.mode = 12; }, 0, {0, 480}},
      {"a pixel", [](Display& d) { d.pixels[100 * kWidthPx + 639] = 2; }, 12, {100, 101}},
      {"two pixels", [](Display& d) { d.pixels[5] = 2; d.pixels[479 * kWidthPx] = 1; }, 12, {0, 480}},
      {"the colour the cursor is drawn in", [](Display& d) { d.foreground = 3; }, 12, {16, 32}},
      {"the cursor off the screen", [](Display& d) { d.cursorRow = 31; }, 12, {16, 32}},
      {"back to mode 0", [](Display& d) { d.mode = 0; }, 12, {0, 400}},
  };
  for (const Case& c : cases) {
    auto before = std::make_unique<Display>();
    before->mode = static_cast<int16_t>(c.mode);
    before->cursorRow = 2;
    before->cursorShape = CursorShape::Underline;
    // Copied from the first display, so the case's change is the only difference. The cursor
    // starts in text row 2, which is why cursor cases begin at pixel row 16.
    auto after = std::make_unique<Display>(*before);
    c.change(*after);
    const RowSpan got = changedRows(*before, *after);
    EXPECT_EQ(got.first_px, c.expected.first_px) << c.what << " in mode " << c.mode;
    EXPECT_EQ(got.end_px, c.expected.end_px) << c.what << " in mode " << c.mode;
  }
}

// Each key holds the window's width, its height and the picture's height. A stretch size of 0 x 0
// means there is no intermediate whole-factor step.
void expectLayouts(WindowScale scale, const std::vector<std::pair<std::array<int, 3>, PictureLayout>>& cases) {
  for (const auto& [window, expected] : cases) {
    const PictureLayout got = layoutPicture(window[0], window[1], window[2], scale);
    SCOPED_TRACE(testing::Message() << window[0] << "x" << window[1] << " picture " << window[2]);
    EXPECT_EQ(got.x_px, expected.x_px);
    EXPECT_EQ(got.y_px, expected.y_px);
    EXPECT_EQ(got.width_px, expected.width_px);
    EXPECT_EQ(got.height_px, expected.height_px);
    EXPECT_EQ(got.smooth, expected.smooth);
    EXPECT_EQ(got.stretchWidth_px, expected.stretchWidth_px);
    EXPECT_EQ(got.stretchHeight_px, expected.stretchHeight_px);
  }
}

// The factor is the largest that fits both ways, and the rest is split evenly, rounding down: 1279
// x 959 allows only 1, so x is (1279 - 640) / 2 = 319. For 400 rows in a 960-high area, twice
// gives 800, which is too few, so the rows go up three times to 1200 and then down to 960.
TEST(WindowLayout, IntegerScaleWholeFactorsAndMode0RowStretch) {
  expectLayouts(WindowScale::Integer, {
      {{1280, 960, 480}, {0, 0, 1280, 960, false, 0, 0}},
      {{1280, 1024, 480}, {0, 32, 1280, 960, false, 0, 0}},
      {{2000, 1000, 480}, {360, 20, 1280, 960, false, 0, 0}},
      {{1279, 959, 480}, {319, 239, 640, 480, false, 0, 0}},
      {{1000, 900, 480}, {180, 210, 640, 480, false, 0, 0}},
      // Mode 0: 400 rows up by a whole factor to at least the area's height, then down smoothly.
      {{640, 480, 400}, {0, 0, 640, 480, true, 640, 800}},
      {{1280, 960, 400}, {0, 0, 1280, 960, true, 1280, 1200}},
      {{1920, 1440, 400}, {0, 0, 1920, 1440, true, 1920, 1600}},
      {{3200, 2400, 400}, {0, 0, 3200, 2400, true, 3200, 2400}},
      // Smaller than 640 x 480: the largest 4:3 area, smoothly.
      {{500, 300, 480}, {50, 0, 400, 300, true, 0, 0}},
      {{400, 400, 400}, {0, 50, 400, 300, true, 0, 0}},
  });
}

// The largest 4:3 area, black bars on one axis only: whole multiples as
// before, anything between them by the whole factor and then smoothly.
TEST(WindowLayout, SharpScaleFillsTheLargest4By3Area) {
  // Rounding can cost a pixel: at 1280 x 700 the width is 700 * 4 / 3 = 933, and the height that
  // goes with it is 933 * 3 / 4 = 699. A 1440 x 1080 area is 2.25 times the picture, so 480 rows
  // are doubled to 1280 x 960 first. At 1000 x 750 the whole factor is 1, so there is no such
  // step, while 400 rows still double to 800 to reach 750.
  expectLayouts(WindowScale::Sharp, {
      {{1280, 960, 480}, {0, 0, 1280, 960, false, 0, 0}},
      {{1280, 1024, 480}, {0, 32, 1280, 960, false, 0, 0}},
      {{1000, 900, 480}, {0, 75, 1000, 750, true, 0, 0}},
      {{1280, 700, 480}, {173, 0, 933, 699, true, 0, 0}},
      {{1920, 1080, 480}, {240, 0, 1440, 1080, true, 1280, 960}},
      {{2000, 1000, 480}, {333, 0, 1333, 999, true, 1280, 960}},
      {{500, 300, 480}, {50, 0, 400, 300, true, 0, 0}},
      {{1280, 960, 400}, {0, 0, 1280, 960, true, 1280, 1200}},
      {{1000, 900, 400}, {0, 75, 1000, 750, true, 640, 800}},
      {{1920, 1080, 400}, {240, 0, 1440, 1080, true, 1280, 1200}},
      {{400, 400, 400}, {0, 50, 400, 300, true, 0, 0}},
  });
}

}  // namespace
