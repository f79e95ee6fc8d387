// The 8 x 16 glyphs of code page 437 used to paint text in mode 12 and to
// show mode 0. Loaded once at start-up from the console font file.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace velquarin {

struct Font {
  // glyphs[code][row]: bit 7 is the leftmost pixel of the row.
  std::array<std::array<uint8_t, 16>, 256> glyphs{};
};

const Font& font();
void setFont(const Font& loaded);

// A glyph row is one byte, bit 7 its leftmost pixel. For each of the 256 bytes,
// its 8 pixels as all ones where the bit is set and 0 elsewhere, so a row is
// painted by masks rather than a test for each pixel.
template <typename Pixel>
inline constexpr auto kGlyphRowMasks = [] {
  std::array<std::array<Pixel, 8>, 256> masks{};
  for (std::size_t bits = 0; bits < 256; ++bits) {
    for (std::size_t x = 0; x < 8; ++x) masks[bits][x] = (bits & (0x80u >> x)) != 0 ? static_cast<Pixel>(~Pixel{0}) : Pixel{0};
  }
  return masks;
}();

}  // namespace velquarin
