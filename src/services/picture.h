// The one renderer of the display, as pure functions: the picture the window
// shows and the snapshots keep, in colour numbers or straight in 0xAARRGGBB,
// and where it goes in the window.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "services/display.h"
#include "services/font.h"
#include "services/palette.h"

namespace velquarin {

// Colour numbers 0 to 15, one byte a pixel, rows top down: 640 x 480 in mode 12,
// 640 x 400 (the 80 x 25 cells of 8 x 16 pixels) in mode 0.
struct Picture {
  int width_px = kWidthPx;
  int height_px = kHeightPx;
  std::vector<uint8_t> colours = std::vector<uint8_t>(kWidthPx * kHeightPx, 0);
};

// Whether the text cursor is painted: the window shows it, a snapshot leaves it out.
enum class TextCursor { Shown, Left };

// The display as it is to be seen. The text cursor is laid over the picture
// only: in mode 0 in the cell's foreground colour, in mode 12 by exclusive-or
// of the current colour into the cell's pixels.
void paintPicture(const Display& shown, const Font& glyphs, Picture& picture, TextCursor cursor = TextCursor::Shown);

// The colours a mode-0 picture (without the cursor) shows, bit c for colour
// c: a cell's foreground where its glyph has ink, its background where the
// glyph leaves any pixel blank.
uint32_t textColoursShown(const Display& shown, const Font& glyphs);

// 400 in mode 0, 480 in mode 12.
int pictureHeight_px(const Display& shown);

// Pixel row y_px of the same picture, 640 pixels as 0xAARRGGBB through `argb`.
void paintArgbRow(const Display& shown, const Font& glyphs, const std::array<uint32_t, 16>& argb, int y_px,
                  uint32_t* out);

// The pixel rows first_px up to end_px (exclusive) of the picture of `after`
// that can differ from the picture of `before`; none when first_px == end_px.
struct RowSpan {
  int first_px = 0;
  int end_px = 0;
};
RowSpan changedRows(const Display& before, const Display& after);

// The pixel rows of a text cell that a cursor shape covers; first > last when hidden.
struct CursorRows {
  int first_px = 0;
  int last_px = -1;
};
CursorRows cursorRows(CursorShape shape);

// How the 4:3 picture fills a window whose size is no whole multiple of it.
// Sharp: the largest 4:3 area that fits, the picture scaled up by the largest
// whole factor (each pixel repeated) and then smoothly into the area, with
// black bars on one axis only. Integer: the largest whole multiple of
// 640 x 480 that fits, with black around it (scaled smoothly to fit when the
// window is smaller than 640 x 480).
enum class WindowScale { Sharp, Integer };

// Where the picture goes in a window of the given size, centred. Both modes
// fill the same 4:3 area. Mode 0's 400 rows stretch to the 480 of that area
// as the monitors of the time showed them: first by whole factors,
// nearest-neighbour, to stretchWidth_px x stretchHeight_px (at least the
// area's height), then down smoothly into the area.
struct PictureLayout {
  int x_px = 0;
  int y_px = 0;
  int width_px = 0;
  int height_px = 0;
  bool smooth = false;      // the last step into the area is smooth, not nearest-neighbour
  int stretchWidth_px = 0;  // 0: the picture goes straight into the area
  int stretchHeight_px = 0;
};
PictureLayout layoutPicture(int windowWidth_px, int windowHeight_px, int pictureHeight_px, WindowScale scale);

// How a software renderer copies the texture into the window's area: in
// bands, each of textureRows_px rows of the texture into areaRows_px rows of
// the area on its own, so that a few changed rows can be copied again alone
// and land exactly as in a copy of every band. A smooth shrink and an
// enlargement by a whole factor of nearest pixels read no texture row outside
// a band; any other copy is a single band, the whole texture.
struct CopyBands {
  int textureRows_px = 0;
  int areaRows_px = 0;
  int count = 0;
};
enum class CopyScale { Nearest, Smooth };
CopyBands copyBands(int textureHeight_px, int areaHeight_px, CopyScale scale);

// The bands, first up to end (exclusive), that hold texture rows first_px up to end_px.
struct BandRange {
  int first = 0;
  int end = 0;
};
BandRange bandsHolding(const CopyBands& bands, RowSpan textureRows);

// 0xAARRGGBB for each colour number.
std::array<uint32_t, 16> argbColours(const std::array<Rgb, 16>& palette);

}  // namespace velquarin
