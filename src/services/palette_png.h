// The picture of a 16-colour display as PNG bytes: an indexed PNG whose
// palette is the display's 16 colours, so a pixel is stored as its colour
// number (4 bits) and decodes to exactly that colour.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "result.h"
#include "services/graphics.h"

namespace velquarin {

// `colours` holds width_px x height_px colour numbers 0 to 15, one byte a
// pixel, rows top down; only the low 4 bits of each are used.
Result<std::vector<uint8_t>> encodePalettePng(std::span<const uint8_t> colours, int width_px, int height_px,
                                              const std::array<Rgb, 16>& palette);

}  // namespace velquarin
