// The emulated display: the 80 x 25 character cells of mode 0 and the
// 640 x 480 colour numbers of mode 12, with the text cursor and colour.
// The text screen and graphics services change it; the presenters only read it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace velquarin {

inline constexpr int kTextCols = 80;
inline constexpr int kMode0Rows = 25;
inline constexpr int kMode12Rows = 30;
inline constexpr int kWidthPx = 640;
inline constexpr int kHeightPx = 480;
inline constexpr int kCellWidthPx = 8;
inline constexpr int kCellHeightPx = 16;
inline constexpr int kMode0HeightPx = kMode0Rows * kCellHeightPx;  // 400

struct TextCell {
  uint8_t code = ' ';
  uint8_t foreground = 7;
  uint8_t background = 0;
};

// Where a cell (row and column counted from 0) and a pixel lie in the
// display's arrays.
constexpr std::size_t cellIndex(int row, int col) { return static_cast<std::size_t>(row * kTextCols + col); }
constexpr std::size_t pixelIndex(int x_px, int y_px) { return static_cast<std::size_t>(y_px * kWidthPx + x_px); }

// How the presenters draw the text cursor; it is never part of the cells or pixels.
enum class CursorShape { Hidden, Underline, LowerHalf, WholeCell };

struct Display {
  int16_t mode = 0;          // 0 or 12
  int16_t rows = kMode0Rows;  // 25 or 30
  int16_t cursorRow = 1;
  int16_t cursorCol = 1;      // 81 is the lineFull state
  int16_t foreground = 7;     // text colour; in mode 12 also the drawing colour
  int16_t background = 0;
  bool screenUsed = false;    // set by the first operation that touches the screen
  CursorShape cursorShape = CursorShape::Hidden;
  std::array<TextCell, kTextCols * kMode0Rows> cells{};
  std::array<uint8_t, kWidthPx * kHeightPx> pixels{};
};

}  // namespace velquarin
