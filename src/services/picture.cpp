/*
 * Turns the state of a display, either a mode 12 bitmap or a grid of text cells, into rows of
 * pixels, and works out which rows changed and where the picture lands in a window. Whole pictures
 * of colour numbers and single ARGB rows go through one templated painter, so both follow the same
 * rules for glyphs and cursor. Comparing two displays gives a single span of picture rows, and the
 * band functions cut a scaled copy into strips that can be redone on their own. Nothing is kept
 * between calls: each result depends on the arguments alone.
 */
#include "services/picture.h"

#include <algorithm>
#include <cstring>
#include <numeric>
#include <type_traits>

namespace velquarin {

// Rows count from the top of the cell and both ends are included, unlike a RowSpan, whose end_px
// is one past the last row.
CursorRows cursorRows(CursorShape shape) {
  switch (shape) {
    case CursorShape::Underline: return {kCellHeightPx - 2, kCellHeightPx - 1};
    case CursorShape::LowerHalf: return {kCellHeightPx / 2, kCellHeightPx - 1};
    case CursorShape::WholeCell: return {0, kCellHeightPx - 1};
    case CursorShape::Hidden: break;
  }
  // paintRow has no test for Hidden, so a hidden cursor relies on the default CursorRows covering
  // no row, its first_px above its last_px.
  return {};
}

namespace {

// paintRow handles a cell's eight pixels as the eight bytes of one uint64_t, so another cell width
// needs other code there.
static_assert(kCellWidthPx == 8);

// One row of the picture, pixel row y_px, into `out` through `colours` (the
// colour numbers themselves, or their 0xAARRGGBB).
template <typename Pixel>
void paintRow(const Display& shown, const Font& glyphs, const std::array<Pixel, 16>& colours, int y_px,
              Pixel* out, TextCursor cursor) {
  const bool graphics = shown.mode == 12;
  if (graphics) {
    const uint8_t* in = &shown.pixels[static_cast<std::size_t>(y_px) * kWidthPx];
    if constexpr (std::is_same_v<Pixel, uint8_t>) {
      // Colour numbers are the colours themselves: eight pixels at a time.
      for (int x = 0; x < kWidthPx; x += 8) {
        uint64_t eight = 0;
        std::memcpy(&eight, in + x, sizeof eight);
        // Clears the high half of each byte, as the & 15 does in the other branch. Each byte is
        // treated alike, so byte order does not matter.
        eight &= 0x0F0F0F0F0F0F0F0Full;
        std::memcpy(out + x, &eight, sizeof eight);
      }
    } else {
      for (int x = 0; x < kWidthPx; ++x) out[x] = colours[in[x] & 15];
    }
  } else {
    const int row = y_px / kCellHeightPx;
    const int glyphRow = y_px % kCellHeightPx;
    const TextCell* cell = &shown.cells[cellIndex(row, 0)];
    for (int col = 0; col < kTextCols; ++col, out += kCellWidthPx) {
      // Foregrounds 16 to 31 would blink; they show steadily.
      const Pixel bg = colours[cell[col].background & 15];
      // Ink is the difference between foreground and background: background 1 and foreground 7
      // give 6, so a set mask yields 1 ^ 6 = 7 and a clear one 1. For ARGB the equal alpha bytes
      // cancel in the ink, and the background's alpha stays.
      const Pixel ink = static_cast<Pixel>(colours[cell[col].foreground & 15] ^ bg);
      const auto& mask = kGlyphRowMasks<Pixel>[glyphs.glyphs[cell[col].code][static_cast<std::size_t>(glyphRow)]];
      if constexpr (std::is_same_v<Pixel, uint8_t>) {
        // Colour numbers: the cell's eight pixels in one word.
        constexpr uint64_t kEveryByte = 0x0101010101010101ull;
        uint64_t eight = 0;
        std::memcpy(&eight, mask.data(), sizeof eight);
        eight = uint64_t{bg} * kEveryByte ^ (uint64_t{ink} * kEveryByte & eight);
        std::memcpy(out, &eight, sizeof eight);
      } else {
        for (std::size_t x = 0; x < kCellWidthPx; ++x) out[x] = static_cast<Pixel>(bg ^ (ink & mask[x]));
      }
    }
    // The loop has moved out past the row; the cursor code below indexes from the row's first
    // pixel.
    out -= kWidthPx;
  }

  if (cursor == TextCursor::Left) return;
  const CursorRows rows = cursorRows(shown.cursorShape);
  // Cursor positions count from 1. One outside the grid draws nothing, and these tests also keep
  // the cell and pixel lookups below in range.
  if (shown.cursorRow < 1 || shown.cursorRow > (graphics ? kMode12Rows : kMode0Rows)) return;
  if (shown.cursorCol < 1 || shown.cursorCol > kTextCols) return;
  const int top_px = (shown.cursorRow - 1) * kCellHeightPx;
  if (y_px < top_px + rows.first_px || y_px > top_px + rows.last_px) return;
  const int left_px = (shown.cursorCol - 1) * kCellWidthPx;
  // Mode 12 has no cells: its 30 rows are pixels only, the cursor an exclusive-or.
  if (graphics) {
    // The exclusive-or is on colour numbers, before the lookup, so both pixel types show the same
    // cursor: foreground 15 over pixel 3 gives colour 12. Foreground 0 changes nothing.
    const uint8_t colour = shown.foreground & 15;
    const uint8_t* in = &shown.pixels[pixelIndex(left_px, y_px)];
    for (int x = 0; x < kCellWidthPx; ++x) out[left_px + x] = colours[(in[x] & 15) ^ colour];
  } else {
    const Pixel colour = colours[shown.cells[cellIndex(shown.cursorRow - 1, shown.cursorCol - 1)].foreground & 15];
    for (int x = 0; x < kCellWidthPx; ++x) out[left_px + x] = colour;
  }
}

// Must stay the identity: for uint8_t pixels the mode 12 branch copies the numbers without looking
// at the table.
constexpr std::array<uint8_t, 16> kColourNumbers = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};

}  // namespace

int pictureHeight_px(const Display& shown) { return shown.mode == 12 ? kHeightPx : kMode0HeightPx; }

void paintPicture(const Display& shown, const Font& glyphs, Picture& picture, TextCursor cursor) {
  picture.width_px = kWidthPx;
  picture.height_px = pictureHeight_px(shown);
  picture.colours.resize(static_cast<std::size_t>(kWidthPx) * static_cast<std::size_t>(picture.height_px));
  for (int y = 0; y < picture.height_px; ++y) {
    paintRow(shown, glyphs, kColourNumbers, y, &picture.colours[static_cast<std::size_t>(y) * kWidthPx], cursor);
  }
}

// Reads text cells only and leaves the cursor out, so the set describes a text picture painted
// with TextCursor::Left. Bit c stands for colour c.
uint32_t textColoursShown(const Display& shown, const Font& glyphs) {
  // Whether each glyph has ink, and whether it leaves any of its cell blank.
  std::array<uint8_t, 256> inked{};
  std::array<uint8_t, 256> blank{};
  for (std::size_t code = 0; code < glyphs.glyphs.size(); ++code) {
    uint8_t any = 0;
    // A bit stays set only if every row has it, so 0xFF at the end means a solid glyph, whose
    // background never shows. A glyph with no ink adds only its background.
    uint8_t all = 0xFF;
    for (const uint8_t row : glyphs.glyphs[code]) {
      any |= row;
      all &= row;
    }
    inked[code] = any != 0;
    blank[code] = all != 0xFF;
  }
  uint32_t used = 0;
  for (int i = 0; i < kTextCols * kMode0Rows; ++i) {
    const TextCell& cell = shown.cells[static_cast<std::size_t>(i)];
    if (inked[cell.code]) used |= 1u << (cell.foreground & 15);
    if (blank[cell.code]) used |= 1u << (cell.background & 15);
  }
  return used;
}

void paintArgbRow(const Display& shown, const Font& glyphs, const std::array<uint32_t, 16>& argb, int y_px,
                  uint32_t* out) {
  paintRow(shown, glyphs, argb, y_px, out, TextCursor::Shown);
}

namespace {

// The rows of the cell the cursor stands on, whatever its shape.
RowSpan cursorCellRows(const Display& shown) {
  // A cursor row of 0 puts the cell above the picture; clamping both ends then leaves an empty
  // span, which widen ignores.
  const int top_px = (shown.cursorRow - 1) * kCellHeightPx;
  const int first_px = std::clamp(top_px, 0, pictureHeight_px(shown));
  const int end_px = std::clamp(top_px + kCellHeightPx, 0, pictureHeight_px(shown));
  return {first_px, end_px};
}

// Grows the span to one that holds both, with any rows between: {0, 16} and {48, 64} give {0, 64}.
// Empty spans are kept out of the min and max, since their position would stretch the result.
void widen(RowSpan& span, RowSpan more) {
  if (more.first_px >= more.end_px) return;
  if (span.first_px >= span.end_px) {
    span = more;
    return;
  }
  span.first_px = std::min(span.first_px, more.first_px);
  span.end_px = std::max(span.end_px, more.end_px);
}

}  // namespace

// Font and palette are not compared, so a change in either does not show in the span.
RowSpan changedRows(const Display& before, const Display& after) {
  const int height_px = pictureHeight_px(after);
  if (before.mode != after.mode) return {0, height_px};
  RowSpan changed;
  if (after.mode == 12) {
    auto rowDiffers = [&](int y) {
      const std::size_t at = static_cast<std::size_t>(y) * kWidthPx;
      return std::memcmp(&before.pixels[at], &after.pixels[at], kWidthPx) != 0;
    };
    // With no row different, first reaches the height and the span is empty there.
    int first = 0;
    while (first < height_px && !rowDiffers(first)) ++first;
    int end = height_px;
    while (end > first && !rowDiffers(end - 1)) --end;
    changed = {first, end};
  } else {
    for (int row = 0; row < kMode0Rows; ++row) {
      const std::size_t at = static_cast<std::size_t>(row) * kTextCols;
      if (std::memcmp(&before.cells[at], &after.cells[at], kTextCols * sizeof(TextCell)) != 0) {
        widen(changed, {row * kCellHeightPx, (row + 1) * kCellHeightPx});
      }
    }
  }
  // The mode 12 cursor takes its colour from the display's foreground; in text it comes from the
  // cell, which the comparison above covers.
  const bool cursorMoved = before.cursorRow != after.cursorRow || before.cursorCol != after.cursorCol ||
                           before.cursorShape != after.cursorShape ||
                           (after.mode == 12 && (before.foreground & 15) != (after.foreground & 15));
  if (cursorMoved) {
    widen(changed, cursorCellRows(before));
    widen(changed, cursorCellRows(after));
  }
  return changed;
}

// The parameter pictureHeight_px hides the function of that name here.
PictureLayout layoutPicture(int windowWidth_px, int windowHeight_px, int pictureHeight_px, WindowScale scale) {
  PictureLayout layout;
  // Zero when the window is smaller than the full picture either way; even Integer then falls back
  // to the fitted area.
  const int factor = std::min(windowWidth_px / kWidthPx, windowHeight_px / kHeightPx);
  if (scale == WindowScale::Integer && factor >= 1) {
    layout.width_px = kWidthPx * factor;
    layout.height_px = kHeightPx * factor;
  } else {
    // The largest 4:3 area that fits.
    layout.width_px = std::max(std::min(windowWidth_px, windowHeight_px * 4 / 3), 0);
    // When fitted, a 1000 x 600 window gives min(1000, 800) = 800 wide and 600 high.
    layout.height_px = layout.width_px * 3 / 4;
  }
  const int colFactor = std::max(factor, 1);
  if (pictureHeight_px != kHeightPx) {
    if (layout.height_px >= kHeightPx) {
      // The smallest whole factor that reaches the area's height, so the smooth
      // step only ever shrinks and every source row stays as thick as the next.
      const int rowFactor = (layout.height_px + pictureHeight_px - 1) / pictureHeight_px;
      // For a picture 400 high in an area 600 high, rowFactor is (600 + 399) / 400 = 2, so 800
      // rows shrink to 600.
      layout.stretchWidth_px = kWidthPx * colFactor;
      layout.stretchHeight_px = pictureHeight_px * rowFactor;
    }
    layout.smooth = true;
  } else if (layout.width_px != kWidthPx * colFactor) {
    // Pixels repeated by the whole factor, then smoothly the rest of the way.
    if (colFactor > 1) {
      layout.stretchWidth_px = kWidthPx * colFactor;
      layout.stretchHeight_px = kHeightPx * colFactor;
    }
    layout.smooth = true;
  }
  // An odd pixel left over goes to the right or bottom border.
  layout.x_px = (windowWidth_px - layout.width_px) / 2;
  layout.y_px = (windowHeight_px - layout.height_px) / 2;
  return layout;
}

CopyBands copyBands(int textureHeight_px, int areaHeight_px, CopyScale scale) {
  if (textureHeight_px <= 0 || areaHeight_px <= 0) return {};
  // A linear filter that shrinks samples inside each band, while one that enlarges blends rows
  // across band edges. Otherwise the area must be a whole multiple, so that each texture row fills
  // whole area rows.
  const bool separable = scale == CopyScale::Smooth ? areaHeight_px <= textureHeight_px
                                                    : areaHeight_px % textureHeight_px == 0;
  if (!separable) return {textureHeight_px, areaHeight_px, 1};
  // Smoothly copying 800 rows to 600 has a common divisor of 200: 200 bands, each taking 4 texture
  // rows to 3 area rows.
  const int common = std::gcd(textureHeight_px, areaHeight_px);
  return {textureHeight_px / common, areaHeight_px / common, common};
}

BandRange bandsHolding(const CopyBands& bands, RowSpan textureRows) {
  if (bands.count == 0 || textureRows.first_px >= textureRows.end_px) return {};
  // Rounds the start down and the end up, so bands touched in part count too: with 4 rows a band,
  // rows 5 to 9 (end excluded) give bands 1 and 2, returned as {1, 3}.
  const int first = std::clamp(textureRows.first_px / bands.textureRows_px, 0, bands.count);
  const int end =
      std::clamp((textureRows.end_px + bands.textureRows_px - 1) / bands.textureRows_px, first, bands.count);
  return {first, end};
}

std::array<uint32_t, 16> argbColours(const std::array<Rgb, 16>& palette) {
  std::array<uint32_t, 16> argb{};
  for (std::size_t i = 0; i < palette.size(); ++i) {
    // Opaque alpha on top: {170, 85, 0} becomes 0xFFAA5500.
    argb[i] = 0xFF000000u | static_cast<uint32_t>(palette[i].r) << 16 |
              static_cast<uint32_t>(palette[i].g) << 8 | palette[i].b;
  }
  return argb;
}

}  // namespace velquarin
