// The 8 x 16 glyphs of code page 437 used to paint text in mode 12 and to
// show mode 0. Loaded once at start-up from the console font file.
#pragma once

#include <array>
#include <cstdint>

struct Font {
  // glyphs[code][row]: bit 7 is the leftmost pixel of the row.
  std::array<std::array<uint8_t, 16>, 256> glyphs{};
};

const Font& font();
void setFont(const Font& loaded);
