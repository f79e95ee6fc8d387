// The text screen keeps all of its state in the one Display: mode, cursor,
// colour and content. Printing places an item (a new line first when it does
// not fit), writes it character by character with a deferred wrap (column 81 is
// the lineFull state), and ends lines by scrolling the scroll area, which is
// every row but the last. Standard output on the console (teletypeWrite) has
// its own line ends: they scroll the whole screen, the last row included.
// Nothing here presents the display; the keyboard does that when it waits.
#include "services/text_screen.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

#include "services/display.h"
#include "services/fatal_error.h"
#include "services/font.h"
#include "services/run.h"

namespace velquarin {

namespace {

// The operation numbers shown in an "Illegal function call" report.
constexpr uint16_t kSetScreenModeOp = 1;
constexpr uint16_t kSetColorOp = 2;
constexpr uint16_t kLocateOp = 3;
constexpr uint16_t kCharFromCodeOp = 4;

static_assert(kCellWidthPx == 8);

[[noreturn]] void illegalCall(RunState& run, uint16_t operation) {
  fatalError(run, FatalCode::IllegalFunctionCall, FailureLocation{failure_unit::kTextScreen, operation});
}

Display& touched(RunState& run) {
  Display& d = run.display;
  d.screenUsed = true;
  return d;
}

TextCell blankCell(const Display& d) {
  return TextCell{' ', static_cast<uint8_t>(d.foreground), static_cast<uint8_t>(d.background)};
}

// Moves text rows [2, lastRow] up by one; lastRow becomes blank.
void scrollRowsUp(Display& d, int lastRow) {
  if (d.mode == 0) {
    auto first = d.cells.begin();
    std::copy(first + kTextCols, first + lastRow * kTextCols, first);
    std::fill(first + (lastRow - 1) * kTextCols, first + lastRow * kTextCols, blankCell(d));
  } else {
    constexpr int kRowBytes = kWidthPx * kCellHeightPx;
    auto first = d.pixels.begin();
    std::copy(first + kRowBytes, first + lastRow * kRowBytes, first);
    std::fill(first + (lastRow - 1) * kRowBytes, first + lastRow * kRowBytes, uint8_t{0});
  }
}

// Teletype line end: next row, or the whole screen up when on the last row.
void teletypeLineEnd(Display& d) {
  d.cursorCol = 1;
  if (d.cursorRow < d.rows) {
    ++d.cursorRow;
  } else {
    scrollRowsUp(d, d.rows);
    d.cursorRow = d.rows;
  }
}

void teletypeChar(RunState& run, uint8_t code) {
  Display& d = run.display;
  if (d.cursorCol > kTextCols) teletypeLineEnd(d);
  putCell(run, d.cursorRow, d.cursorCol, code);
  ++d.cursorCol;
}

}  // namespace

void setScreenMode(RunState& run, int16_t mode) {
  if (mode != 0 && mode != 12) illegalCall(run, kSetScreenModeOp);
  Display& d = touched(run);
  if (mode == d.mode) {
    // The same mode again: mode 0 keeps everything; mode 12 only resets the colour.
    if (mode == 12) d.foreground = 15;
    return;
  }
  d.mode = mode;
  d.rows = mode == 0 ? kMode0Rows : kMode12Rows;
  d.foreground = mode == 0 ? 7 : 15;
  d.background = 0;
  d.cursorRow = 1;
  d.cursorCol = 1;
  d.cells.fill(TextCell{});
  // Nothing draws on the pixels in mode 0, so they are blank for all of it
  // once cleared on the way in; mode 12 then starts on them as they are.
  if (mode == 0) d.pixels.fill(0);
}

void clearScreen(RunState& run) {
  Display& d = touched(run);
  if (d.mode == 0) {
    d.cells.fill(blankCell(d));
  } else {
    d.pixels.fill(0);
  }
  d.cursorRow = 1;
  d.cursorCol = 1;
}

void setColor(RunState& run, int16_t colour) {
  Display& d = run.display;
  const int16_t highest = d.mode == 0 ? 31 : 15;
  if (colour < 0 || colour > highest) illegalCall(run, kSetColorOp);
  touched(run).foreground = colour;
}

void locate(RunState& run, int16_t row, int16_t column) {
  Display& d = run.display;
  if (row < 1 || row > d.rows || column < 1 || column > kTextCols) illegalCall(run, kLocateOp);
  touched(run);
  d.cursorRow = row;
  d.cursorCol = column;
}

void printString(RunState& run, std::string_view text, PrintEnd end) {
  Display& d = touched(run);
  const auto length = static_cast<long>(text.size());
  const int used = d.cursorCol - 1;
  if (used > 0 && length > kTextCols - used) endLine(run);
  for (char ch : text) writeChar(run, static_cast<uint8_t>(ch));
  if (end == PrintEnd::NewLine) endLine(run);
}

std::string charFromCode(RunState& run, int16_t code) {
  if (code < 0 || code > 255) illegalCall(run, kCharFromCodeOp);
  return std::string(1, static_cast<char>(static_cast<uint8_t>(code)));
}

void writeChar(RunState& run, uint8_t code) {
  Display& d = touched(run);
  if (d.cursorCol > kTextCols) endLine(run);
  putCell(run, d.cursorRow, d.cursorCol, code);
  ++d.cursorCol;
}

void endLine(RunState& run) {
  Display& d = touched(run);
  const int16_t areaBottom = d.rows - 1;
  d.cursorCol = 1;
  if (d.cursorRow < areaBottom) {
    ++d.cursorRow;
  } else {
    scrollRowsUp(d, areaBottom);
    d.cursorRow = areaBottom;
  }
}

void putCell(RunState& run, int16_t row, int16_t column, uint8_t code) {
  Display& d = touched(run);
  if (row < 1 || row > d.rows || column < 1 || column > kTextCols) return;
  if (d.mode == 0) {
    d.cells[cellIndex(row - 1, column - 1)] = TextCell{
        code, static_cast<uint8_t>(d.foreground), static_cast<uint8_t>(d.background)};
    return;
  }
  // The whole 8 x 16 cell is repainted: glyph pixels in the colour, the rest 0.
  const auto& glyph = font().glyphs[code];
  const auto colour = static_cast<uint8_t>(d.foreground);
  const int left_px = (column - 1) * kCellWidthPx;
  const int top_px = (row - 1) * kCellHeightPx;
  // Every byte of `ink` is the colour; a row's mask keeps it on the glyph's pixels.
  const uint64_t ink = colour * uint64_t{0x0101010101010101};
  for (int y = 0; y < kCellHeightPx; ++y) {
    const uint64_t pixels = std::bit_cast<uint64_t>(kGlyphRowMasks<uint8_t>[glyph[static_cast<std::size_t>(y)]]) & ink;
    std::memcpy(&d.pixels[pixelIndex(left_px, top_px + y)], &pixels, sizeof pixels);
  }
}

void teletypeWrite(RunState& run, std::string_view text) {
  Display& d = touched(run);
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char ch = text[i];
    if (ch == '\n') {
      teletypeLineEnd(d);
    } else if (ch == '\r') {
      if (i + 1 < text.size() && text[i + 1] == '\n') {
        ++i;
        teletypeLineEnd(d);
      } else {
        d.cursorCol = 1;
      }
    } else {
      teletypeChar(run, static_cast<uint8_t>(ch));
    }
  }
}

}  // namespace velquarin
