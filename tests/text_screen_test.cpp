/*
 * Drives the text screen through printString, teletypeWrite, locate, setColor, setScreenMode and
 * clearScreen, then reads the result back from the run's display. Mode 0 is checked by character
 * cells and mode 12 by pixels, which the glyphs of the loaded font must match. Every test starts
 * from a fresh run. The two output paths are held to different scrolling rules: printString leaves
 * the last row standing, while teletypeWrite scrolls the whole screen. A cursor in column 81
 * stands for a line that is full but not yet ended.
 */
#include "services/text_screen.h"

#include <gtest/gtest.h>

#include <string>

#include "app/run.h"
#include "services/display.h"
#include "services/font.h"
#include "test_support.h"

using namespace velquarin;

namespace {

// The helpers take rows and columns counted from 1, as locate does, and turn them into the
// zero-based indexes of the display's arrays.
class TextScreenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The tests rely on the state this leaves: mode 0, the cursor at 1,1 and screenUsed false.
    beginRun(run);
    // cellShows reads its glyphs from font(), so the font has to be in place before a test paints
    // in mode 12.
    loadTestFont();
  }

  // GoogleTest builds a new fixture object for each test, so nothing printed in one test reaches
  // the next.
  RunState run;

  const TextCell& cell(int row, int col) { return run.display.cells[cellIndex(row - 1, col - 1)]; }

  // Returns all the columns, trailing blanks included, so a leftover character at the far end of a
  // row fails a comparison.
  std::string rowText(int row) {
    std::string text;
    for (int col = 1; col <= kTextCols; ++col) text += static_cast<char>(cell(row, col).code);
    return text;
  }

  // The text must not be longer than a row: the subtraction is unsigned and would wrap round to a
  // huge count.
  std::string padded(const std::string& text) { return text + std::string(kTextCols - text.size(), ' '); }

  // Letters that tell each position of an item apart.
  std::string item(int length) {
    std::string text;
    // The letters repeat after 26, so item(85).substr(80) is "cdefg": position 80 gives 80 % 26 =
    // 2, a 'c'.
    for (int i = 0; i < length; ++i) text += static_cast<char>('a' + i % 26);
    return text;
  }

  // A column of 81 is a valid expectation: the row is full and the move to the next row is still
  // to come.
  void expectCursor(int row, int col) {
    EXPECT_EQ(run.display.cursorRow, row);
    EXPECT_EQ(run.display.cursorCol, col);
  }

  // Mode 12: whether the 8 x 16 cell shows exactly the glyph of `code` in `colour`.
  bool cellShows(int row, int col, uint8_t code, uint8_t colour) {
    const auto& glyph = font().glyphs[code];
    for (int y = 0; y < kCellHeightPx; ++y) {
      for (int x = 0; x < kCellWidthPx; ++x) {
        const uint8_t pixel =
            run.display.pixels[pixelIndex((col - 1) * kCellWidthPx + x, (row - 1) * kCellHeightPx + y)];
        // A glyph has one byte per pixel row with the leftmost pixel in the top bit, so x = 0
        // tests 0x80 and x = 7 tests 0x01. Unset bits must be colour 0, which makes leftovers of
        // an earlier drawing fail too.
        const uint8_t expected = (glyph[static_cast<std::size_t>(y)] & (0x80 >> x)) ? colour : 0;
        if (pixel != expected) return false;
      }
    }
    return true;
  }
};

// One printString call on row 5 and where it must end up. For an empty item firstRow and firstCol
// are not checked, as there is no character to look for.
struct Placement {
  const char* name;
  int usedCols;  // characters already on row 5 before the item
  int length;
  PrintEnd end;
  int firstRow, firstCol;    // where the item's first character lands
  int cursorRow, cursorCol;  // the cursor afterwards
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name instead of the raw
// bytes of the struct.
void PrintTo(const Placement& c, std::ostream* os) { *os << c.name; }

class PlacementTest : public TextScreenTest, public ::testing::WithParamInterface<Placement> {};

TEST_P(PlacementTest, ItemLandsAndCursorFollows) {
  const Placement& c = GetParam();
  locate(run, 5, 1);
  // KeepLine leaves the cursor right behind the dots. With 80 dots that is column 81, the
  // line-full state that several cases start from.
  printString(run, std::string(static_cast<std::size_t>(c.usedCols), '.'), PrintEnd::KeepLine);
  printString(run, item(c.length), c.end);

  const std::string text = item(c.length);
  int row = c.firstRow, col = c.firstCol;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // The step to the next row is taken only when another character follows. In Wraps84 character
    // 80 is expected at 6,1 and character 83 at 6,4, which leaves the cursor at 6,5.
    if (col > kTextCols) {
      ++row;
      col = 1;
    }
    EXPECT_EQ(cell(row, col).code, text[i]) << "character " << i;
    ++col;
  }
  expectCursor(c.cursorRow, c.cursorCol);
  // Nothing beyond the item: no empty row was skipped, nothing left on row 7.
  EXPECT_EQ(rowText(7), padded(""));
}

// An item that does not fit in the rest of the row moves to the next row whole: from column 74,
// seven characters end at column 80 and stay, eight would need column 81 and move. An item that
// starts in column 1 is never moved but wraps, so 81 characters put one on row 6 and NewLine then
// goes to row 7. After a full line, NewLine with an empty item ends that line once, giving row 6
// and not row 7.
INSTANTIATE_TEST_SUITE_P(
    TextScreen, PlacementTest,
    ::testing::Values(
        Placement{"Fills80ThenNewLine", 0, 80, PrintEnd::NewLine, 5, 1, 6, 1},
        Placement{"Fills80KeepsLineFull", 0, 80, PrintEnd::KeepLine, 5, 1, 5, 81},
        Placement{"Wraps84", 0, 84, PrintEnd::KeepLine, 5, 1, 6, 5},
        Placement{"LongItemFromColumn1NotMoved", 0, 81, PrintEnd::NewLine, 5, 1, 7, 1},
        Placement{"EightFromColumn74Moves", 73, 8, PrintEnd::KeepLine, 6, 1, 6, 9},
        Placement{"SevenFromColumn74Fits", 73, 7, PrintEnd::KeepLine, 5, 74, 5, 81},
        Placement{"SevenFromColumn74ThenNewLine", 73, 7, PrintEnd::NewLine, 5, 74, 6, 1},
        Placement{"ItemAfterLineFullStartsNextRow", 80, 2, PrintEnd::KeepLine, 6, 1, 6, 3},
        Placement{"EmptyNewLineOnlyEndsLine", 10, 0, PrintEnd::NewLine, 5, 11, 6, 1},
        Placement{"EmptyNewLineAfterLineFullEndsOnce", 80, 0, PrintEnd::NewLine, 5, 81, 6, 1},
        Placement{"EmptyKeepLineKeepsLineFull", 80, 0, PrintEnd::KeepLine, 5, 81, 5, 81}),
    [](const auto& test) { return std::string(test.param.name); });

TEST_F(TextScreenTest, Mode0NewLineOnRow24ScrollsRows1To24Only) {
  for (int16_t row = 1; row <= 25; ++row) {
    locate(run, row, 1);
    printString(run, "row " + std::to_string(row), PrintEnd::KeepLine);
  }
  // Set after the rows are filled, so a 14 in row 24 afterwards can only come from the blanks the
  // scroll put there.
  setColor(run, 14);
  locate(run, 24, 10);
  printString(run, "x", PrintEnd::NewLine);

  for (int row = 1; row <= 22; ++row) EXPECT_EQ(rowText(row), padded("row " + std::to_string(row + 1)));
  // "row 24" fills columns 1 to 6, columns 7 to 9 stay blank and the x stands in column 10; the
  // scroll then carries the row up by one.
  EXPECT_EQ(rowText(23), padded("row 24   x"));
  EXPECT_EQ(rowText(24), padded(""));
  EXPECT_EQ(cell(24, 1).foreground, 14) << "new blank cells take the current colour";
  EXPECT_EQ(rowText(25), padded("row 25"));
  expectCursor(24, 1);
}

// The line end is given on row 25, outside the scroll area. Rows 1 to 24 still move up, the label
// stays, and the cursor goes to row 24.
TEST_F(TextScreenTest, Mode0NewLineOnLastRowScrollsAboveIt) {
  for (int16_t row = 1; row <= 24; ++row) {
    locate(run, row, 1);
    printString(run, "row " + std::to_string(row), PrintEnd::KeepLine);
  }
  locate(run, 25, 1);
  printString(run, "label", PrintEnd::NewLine);
  EXPECT_EQ(rowText(1), padded("row 2"));
  EXPECT_EQ(rowText(23), padded("row 24"));
  EXPECT_EQ(rowText(24), padded(""));
  EXPECT_EQ(rowText(25), padded("label"));
  expectCursor(24, 1);
}

// The 81st character forces the scroll, not a line end: the full row moves to 23 and the last five
// characters land on row 24.
TEST_F(TextScreenTest, WrapOnBottomOfScrollAreaScrolls) {
  locate(run, 24, 1);
  printString(run, item(85), PrintEnd::KeepLine);
  EXPECT_EQ(rowText(23), item(80));
  EXPECT_EQ(rowText(24), padded(item(85).substr(80)));
  expectCursor(24, 6);
}

// Every pixel gets a colour from its position, so any move shows.
uint8_t pattern(int x, int y) { return static_cast<uint8_t>((x / 3 + y * 7) % 16); }

void fillPattern(RunState& run) {
  for (int y = 0; y < kHeightPx; ++y)
    for (int x = 0; x < kWidthPx; ++x) run.display.pixels[pixelIndex(x, y)] = pattern(x, y);
}

TEST_F(TextScreenTest, Mode12NewLineOnRow30MovesPixelRows0To463By16) {
  setScreenMode(run, 12);
  fillPattern(run);
  locate(run, 30, 1);
  printString(run, "x", PrintEnd::NewLine);

  const auto& px = run.display.pixels;
  // Rows 1 to 29 scroll, which is 29 * 16 = 464 pixel rows. The upper 448 are expected from 16
  // rows below, and the last 16 are blank.
  for (int y = 0; y < 448; ++y)
    for (int x = 0; x < kWidthPx; ++x) ASSERT_EQ(px[pixelIndex(x, y)], pattern(x, y + 16)) << x << "," << y;
  for (int y = 448; y < 464; ++y)
    for (int x = 0; x < kWidthPx; ++x) ASSERT_EQ(px[pixelIndex(x, y)], 0) << x << "," << y;
  EXPECT_TRUE(cellShows(30, 1, 'x', 15));
  // Starts at the second cell because the x has repainted the first one on row 30.
  for (int y = 464; y < kHeightPx; ++y)
    for (int x = kCellWidthPx; x < kWidthPx; ++x) ASSERT_EQ(px[pixelIndex(x, y)], pattern(x, y)) << x << "," << y;
  expectCursor(29, 1);
}

// A mode change leaves mode 12 with blank pixels however often it goes back
// and forth, and whatever mode 0 printed in between.
TEST_F(TextScreenTest, Mode12AfterMode0StartsBlank) {
  setScreenMode(run, 12);
  fillPattern(run);
  setScreenMode(run, 0);
  printString(run, item(200), PrintEnd::NewLine);
  setScreenMode(run, 12);
  for (int y = 0; y < kHeightPx; ++y)
    for (int x = 0; x < kWidthPx; ++x) ASSERT_EQ(run.display.pixels[pixelIndex(x, y)], 0) << x << "," << y;
}

TEST_F(TextScreenTest, Mode12TextRepaintsWholeCell) {
  setScreenMode(run, 12);
  fillPattern(run);
  setColor(run, 10);
  locate(run, 3, 7);
  printString(run, "A ", PrintEnd::KeepLine);
  EXPECT_TRUE(cellShows(3, 7, 'A', 10));
  EXPECT_TRUE(cellShows(3, 8, ' ', 10)) << "a blank erases the drawing in its cell";
  // Row 3 begins at y = 32 and column 9 at x = 64. The pattern there is (21 + 224) % 16 = 5, not
  // 0, so erasing one cell too many would show.
  EXPECT_EQ(run.display.pixels[(2 * 16) * kWidthPx + 8 * 8], pattern(8 * 8, 32)) << "the next cell is untouched";
}

TEST_F(TextScreenTest, TeletypeLineEndOnLastRowScrollsWholeScreen) {
  for (int16_t row = 1; row <= 25; ++row) {
    locate(run, row, 1);
    printString(run, "row " + std::to_string(row), PrintEnd::KeepLine);
  }
  locate(run, 25, 8);
  // Each of the three line feeds comes on row 25 and scrolls all 25 rows, so row 4 ends on row 1
  // and "ab", scrolled twice more, on row 23. The last line feed has no carriage return, yet the
  // cursor is expected in column 1.
  teletypeWrite(run, "\r\nab\r\ncd\n");
  EXPECT_EQ(rowText(1), padded("row 4"));
  EXPECT_EQ(rowText(22), padded("row 25"));
  EXPECT_EQ(rowText(23), padded("ab"));
  EXPECT_EQ(rowText(24), padded("cd"));
  EXPECT_EQ(rowText(25), padded(""));
  expectCursor(25, 1);
}

// Unlike printString, teletypeWrite includes the last text row, pixel rows 464 to 479, in the
// scroll and leaves the cursor on row 30.
TEST_F(TextScreenTest, TeletypeMode12ScrollsLastPixelRowsToo) {
  setScreenMode(run, 12);
  fillPattern(run);
  locate(run, 30, 1);
  teletypeWrite(run, "\r\n");
  const auto& px = run.display.pixels;
  for (int y = 0; y < 464; ++y)
    for (int x = 0; x < kWidthPx; ++x) ASSERT_EQ(px[pixelIndex(x, y)], pattern(x, y + 16)) << x << "," << y;
  for (int y = 464; y < kHeightPx; ++y)
    for (int x = 0; x < kWidthPx; ++x) ASSERT_EQ(px[pixelIndex(x, y)], 0) << x << "," << y;
  expectCursor(30, 1);
}

TEST_F(TextScreenTest, TeletypeLineEndsWrapAndCarriageReturn) {
  locate(run, 9, 5);
  printString(run, "abc", PrintEnd::KeepLine);
  teletypeWrite(run, "\r\nReport");
  EXPECT_EQ(rowText(10), padded("Report"));
  // The lone carriage return goes back to column 1 without erasing, so X replaces only the R of
  // "Report".
  teletypeWrite(run, "\rX\r\n" + item(85));
  EXPECT_EQ(rowText(10), padded("Xeport"));
  EXPECT_EQ(rowText(11), item(80));
  EXPECT_EQ(rowText(12), padded(item(85).substr(80)));
  expectCursor(12, 6);
  // Line ends scroll nothing above the last row, whatever the scroll area says.
  locate(run, 24, 1);
  teletypeWrite(run, "\n");
  expectCursor(25, 1);
  EXPECT_EQ(rowText(10), padded("Xeport"));
}

// Setting the current mode again keeps the picture and the cursor in both modes, but the colour
// differs: mode 0 keeps 14, mode 12 goes back to 15.
TEST_F(TextScreenTest, SameModeAgain) {
  setColor(run, 14);
  locate(run, 3, 4);
  printString(run, "kept", PrintEnd::KeepLine);
  setScreenMode(run, 0);
  EXPECT_EQ(run.display.foreground, 14);
  EXPECT_EQ(rowText(3), padded("   kept"));
  expectCursor(3, 8);

  setScreenMode(run, 12);
  setColor(run, 14);
  locate(run, 2, 2);
  printString(run, "kept", PrintEnd::KeepLine);
  const auto before = run.display.pixels;
  setScreenMode(run, 12);
  EXPECT_EQ(run.display.foreground, 15);
  EXPECT_EQ(run.display.pixels, before);
  expectCursor(2, 6);
}

TEST_F(TextScreenTest, SwitchingModeBlanksAndResets) {
  setColor(run, 14);
  printString(run, item(80), PrintEnd::KeepLine);
  setScreenMode(run, 12);
  EXPECT_EQ(run.display.mode, 12);
  EXPECT_EQ(run.display.rows, 30);
  EXPECT_EQ(run.display.foreground, 15);
  expectCursor(1, 1);
  for (uint8_t pixel : run.display.pixels) ASSERT_EQ(pixel, 0);

  // Leaves a state that mode 0 could not hold, a full line on row 30, so the switch has to reset
  // the cursor as well as the colour.
  setColor(run, 11);
  locate(run, 30, 1);
  printString(run, item(80), PrintEnd::KeepLine);
  setScreenMode(run, 0);
  EXPECT_EQ(run.display.rows, 25);
  EXPECT_EQ(run.display.foreground, 7);
  EXPECT_EQ(run.display.background, 0);
  expectCursor(1, 1);
  for (const TextCell& c : run.display.cells) {
    ASSERT_EQ(c.code, ' ');
    ASSERT_EQ(c.foreground, 7);
  }
}

TEST_F(TextScreenTest, ClearScreenBlanksEverythingKeepsModeAndColour) {
  printString(run, item(80), PrintEnd::KeepLine);
  locate(run, 25, 1);
  printString(run, "last", PrintEnd::KeepLine);
  setColor(run, 11);
  clearScreen(run);
  for (const TextCell& c : run.display.cells) {
    ASSERT_EQ(c.code, ' ');
    // Blanks take the colour set before the clear, 11, and not the 7 that a mode switch gives.
    ASSERT_EQ(c.foreground, 11);
    ASSERT_EQ(c.background, 0);
  }
  expectCursor(1, 1);
  EXPECT_EQ(run.display.foreground, 11);

  setScreenMode(run, 12);
  fillPattern(run);
  setColor(run, 10);
  locate(run, 30, 80);
  clearScreen(run);
  for (uint8_t pixel : run.display.pixels) ASSERT_EQ(pixel, 0);
  expectCursor(1, 1);
  EXPECT_EQ(run.display.mode, 12);
  EXPECT_EQ(run.display.foreground, 10);
}

TEST_F(TextScreenTest, ColourAppliesToLaterCharactersOnly) {
  setColor(run, 14);
  printString(run, "a", PrintEnd::KeepLine);
  setColor(run, 31);
  printString(run, "b", PrintEnd::KeepLine);
  EXPECT_EQ(cell(1, 1).foreground, 14);
  EXPECT_EQ(cell(1, 2).foreground, 31);
  EXPECT_EQ(cell(1, 2).background, 0);
}

// The first line is full when locate is called. If that state survived, the z would move on to
// another row instead of landing at 25,80.
TEST_F(TextScreenTest, LocateEndsLineFullAndReachesLastRow) {
  printString(run, item(80), PrintEnd::KeepLine);
  locate(run, 25, 80);
  printString(run, "z", PrintEnd::KeepLine);
  EXPECT_EQ(cell(25, 80).code, 'z');
  expectCursor(25, 81);
  setScreenMode(run, 12);
  locate(run, 30, 80);
  expectCursor(30, 80);
}

TEST_F(TextScreenTest, CharFromCodeAndScreenUsed) {
  EXPECT_EQ(charFromCode(run, 24), "\x18");
  // Built by count, since a literal "\0" would be read as an empty string and the character with
  // code 0 would go unchecked.
  EXPECT_EQ(charFromCode(run, 0), std::string(1, '\0'));
  EXPECT_EQ(charFromCode(run, 255), "\xff");
  EXPECT_FALSE(run.display.screenUsed) << "charFromCode does not touch the screen";
  clearScreen(run);
  EXPECT_TRUE(run.display.screenUsed);
}

}  // namespace
