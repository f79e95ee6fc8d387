/*
 * Turns a display state into one colour number from 0 to 15 per pixel, and works out where such a
 * picture goes in a window. Painting fills the caller's Picture from text cells or graphics pixels
 * first and lays the cursor over the result, so the cursor step must stay last. The layout and
 * palette conversions are pure calculations that share no state with the painting.
 */
#include "platform/window_picture.h"

#include <algorithm>

// Both rows count from the top of the cell and are inclusive, so an underline is two rows thick.
CursorRows cursorRows(CursorShape shape) {
  switch (shape) {
    case CursorShape::Underline: return {kCellHeightPx - 2, kCellHeightPx - 1};
    case CursorShape::LowerHalf: return {kCellHeightPx / 2, kCellHeightPx - 1};
    case CursorShape::WholeCell: return {0, kCellHeightPx - 1};
    case CursorShape::Hidden: break;
  }
  return {};
}

namespace {

void paintText(const Display& shown, const Font& glyphs, Picture& picture) {
  for (int row = 0; row < kMode0Rows; ++row) {
    for (int col = 0; col < kTextCols; ++col) {
      const TextCell& cell = shown.cells[row * kTextCols + col];
      // Foregrounds 16 to 31 would blink; they show steadily.
      const uint8_t fg = cell.foreground & 15;
      const uint8_t bg = cell.background & 15;
      const auto& glyph = glyphs.glyphs[cell.code];
      for (int y = 0; y < kCellHeightPx; ++y) {
        uint8_t* out = &picture.colours[(row * kCellHeightPx + y) * kWidthPx + col * kCellWidthPx];
        for (int x = 0; x < kCellWidthPx; ++x) {
          // The top bit of a glyph row is its leftmost pixel: 0x80 >> 0 tests column 0 and 0x80 >>
          // 7 tests column 7.
          out[x] = (glyph[y] & (0x80 >> x)) != 0 ? fg : bg;
        }
      }
    }
  }
}

void paintCursor(const Display& shown, Picture& picture) {
  const CursorRows rows = cursorRows(shown.cursorShape);
  if (rows.first_px > rows.last_px) return;
  const bool graphics = shown.mode == 12;
  // Cursor positions count from 1. One outside the screen is not drawn, since it would index past
  // the cells or the picture.
  if (shown.cursorRow < 1 || shown.cursorRow > (graphics ? kMode12Rows : kMode0Rows)) return;
  if (shown.cursorCol < 1 || shown.cursorCol > kTextCols) return;
  const int left_px = (shown.cursorCol - 1) * kCellWidthPx;
  const int top_px = (shown.cursorRow - 1) * kCellHeightPx;
  // Mode 12 has no cells: its 30 rows are pixels only.
  const uint8_t colour = graphics ? shown.foreground & 15
                                  : shown.cells[(shown.cursorRow - 1) * kTextCols + shown.cursorCol - 1].foreground & 15;
  for (int y = rows.first_px; y <= rows.last_px; ++y) {
    uint8_t* out = &picture.colours[(top_px + y) * kWidthPx + left_px];
    // XOR keeps the graphics cursor visible over a drawing: colour 14 over 15 shows as 1. Both
    // operands are below 16, so the result is too.
    for (int x = 0; x < kCellWidthPx; ++x) out[x] = graphics ? static_cast<uint8_t>(out[x] ^ colour) : colour;
  }
}

}  // namespace

void paintPicture(const Display& shown, const Font& glyphs, Picture& picture) {
  picture.width_px = kWidthPx;
  if (shown.mode == 12) {
    picture.height_px = kHeightPx;
    picture.colours.resize(kWidthPx * kHeightPx);
    // This copies every entry of shown.pixels, which must therefore hold no more than the size
    // just set.
    std::transform(shown.pixels.begin(), shown.pixels.end(), picture.colours.begin(),
                   [](uint8_t colour) { return static_cast<uint8_t>(colour & 15); });
  } else {
    picture.height_px = kMode0HeightPx;
    picture.colours.resize(kWidthPx * kMode0HeightPx);
    paintText(shown, glyphs, picture);
  }
  paintCursor(shown, picture);
}

PictureLayout layoutPicture(int windowWidth_px, int windowHeight_px, int pictureHeight_px) {
  PictureLayout layout;
  const int factor = std::min(windowWidth_px / kWidthPx, windowHeight_px / kHeightPx);
  if (factor >= 1) {
    layout.width_px = kWidthPx * factor;
    layout.height_px = kHeightPx * factor;
    if (pictureHeight_px != kHeightPx) {
      // The smallest whole factor that reaches the area's height, so the smooth
      // step only ever shrinks and every source row stays as thick as the next.
      const int rowFactor = (layout.height_px + pictureHeight_px - 1) / pictureHeight_px;
      // A 1280 x 960 window and a 400-row picture give factor 2 and row factor (960 + 399) / 400 =
      // 3: the picture is stretched to 1280 x 1200, then shrunk to 960 rows.
      layout.stretchWidth_px = layout.width_px;
      layout.stretchHeight_px = pictureHeight_px * rowFactor;
      layout.smooth = true;
    }
  } else {
    // Smaller than 640 x 480: the largest 4:3 area that fits.
    layout.width_px = std::min(windowWidth_px, windowHeight_px * 4 / 3);
    // A 600 x 480 window gives width 600 and height 450, centred at y = 15.
    layout.height_px = layout.width_px * 3 / 4;
    layout.width_px = std::max(layout.width_px, 0);
    layout.height_px = std::max(layout.height_px, 0);
    layout.smooth = true;
  }
  layout.x_px = (windowWidth_px - layout.width_px) / 2;
  layout.y_px = (windowHeight_px - layout.height_px) / 2;
  return layout;
}

std::array<uint32_t, 16> argbColours(const std::array<Rgb, 16>& palette) {
  std::array<uint32_t, 16> argb{};
  for (std::size_t i = 0; i < palette.size(); ++i) {
    // The casts come before the shifts so that a red of 128 or more is not shifted into the sign
    // bit of an int.
    argb[i] = 0xFF000000u | static_cast<uint32_t>(palette[i].r) << 16 |
              static_cast<uint32_t>(palette[i].g) << 8 | palette[i].b;
  }
  return argb;
}
