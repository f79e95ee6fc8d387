// The picture of a 16-colour display as PNG bytes: an indexed PNG whose
// palette is the display's 16 colours, so a pixel is stored as its colour
// number (4 bits) and decodes to exactly that colour; a picture of up to four
// colours has only those in its palette, in one or two bits a pixel.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "result.h"
#include "services/palette.h"

namespace velquarin {

// An encoder kept from one picture to the next: its row buffer, its output
// and the memory libpng and zlib ask for (the compressor's window and tables)
// are taken once and used again, so a run of snapshots neither faults in nor
// gives back pages for every picture.
class PalettePngEncoder {
 public:
  PalettePngEncoder();
  PalettePngEncoder(PalettePngEncoder&&) noexcept;
  PalettePngEncoder& operator=(PalettePngEncoder&&) noexcept;
  ~PalettePngEncoder();

  // `colours` holds width_px x height_px colour numbers 0 to 15, one byte a
  // pixel, rows top down; only the low 4 bits of each are used. A caller that
  // knows the colours the picture may hold (bit c for colour c, every colour
  // it holds among them) can give them in `mayHold`, else they are found. The
  // bytes returned stay valid until the next call.
  Result<std::span<const uint8_t>> encode(std::span<const uint8_t> colours, int width_px, int height_px,
                                          const std::array<Rgb, 16>& palette,
                                          std::optional<uint32_t> mayHold = std::nullopt);

  struct Buffers;  // the encoder's own

 private:
  std::unique_ptr<Buffers> buffers_;
};

// One picture with an encoder of its own.
Result<std::vector<uint8_t>> encodePalettePng(std::span<const uint8_t> colours, int width_px, int height_px,
                                              const std::array<Rgb, 16>& palette);

}  // namespace velquarin
