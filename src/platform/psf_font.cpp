// Reads the console font: a PSF1 or PSF2 file, gzip-compressed or plain (zlib
// reads both). Only 8 x 16 glyphs are accepted; of a larger font the first 256
// glyphs, which are the code page 437 codes in order, are kept.
#include "platform/psf_font.h"

#include <zlib.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <cstdint>
#include <memory>
#include <vector>

namespace velquarin {

namespace {

constexpr std::size_t kGlyphCount = 256;
constexpr std::size_t kGlyphBytes = 16;
// Far above any console font; a bigger file is not a font.
constexpr std::size_t kMaxFileBytes = 1 << 22;

struct GzCloser {
  void operator()(gzFile_s* file) const { gzclose(file); }
};

Result<std::vector<uint8_t>> readAll(const std::filesystem::path& path) {
  errno = 0;
  std::unique_ptr<gzFile_s, GzCloser> file(gzopen(path.c_str(), "rb"));
  if (!file) {
    const int error = errno;
    return Failure{std::string("cannot open the file: ") + (error != 0 ? std::strerror(error) : "out of memory"), error};
  }
  std::vector<uint8_t> bytes;
  std::array<uint8_t, 8192> chunk{};
  for (;;) {
    const int got = gzread(file.get(), chunk.data(), static_cast<unsigned>(chunk.size()));
    if (got < 0) return Failure{"the file cannot be read as plain or gzip data"};
    if (got == 0) return bytes;
    bytes.insert(bytes.end(), chunk.begin(), chunk.begin() + got);
    if (bytes.size() > kMaxFileBytes) return Failure{"the file is too large for a font"};
  }
}

uint32_t le32(const std::vector<uint8_t>& bytes, std::size_t at) {
  return static_cast<uint32_t>(bytes[at]) | static_cast<uint32_t>(bytes[at + 1]) << 8 |
         static_cast<uint32_t>(bytes[at + 2]) << 16 | static_cast<uint32_t>(bytes[at + 3]) << 24;
}

Font glyphsFrom(const std::vector<uint8_t>& bytes, std::size_t offset) {
  Font loaded;
  for (std::size_t code = 0; code < kGlyphCount; ++code) {
    for (std::size_t row = 0; row < kGlyphBytes; ++row) {
      loaded.glyphs[code][row] = bytes[offset + code * kGlyphBytes + row];
    }
  }
  return loaded;
}

}  // namespace

Result<Font> readPsfFont(const std::filesystem::path& path) {
  auto read = readAll(path);
  if (!read) return read.failure();
  const std::vector<uint8_t>& bytes = *read;

  std::size_t glyphOffset = 0;
  std::size_t glyphCount = 0;
  if (bytes.size() >= 4 && bytes[0] == 0x36 && bytes[1] == 0x04) {
    // PSF1: magic, mode (bit 0: 512 glyphs), bytes per glyph = height; width 8.
    if (bytes[3] != kGlyphBytes) return Failure{"its glyphs are not 8x16"};
    glyphOffset = 4;
    glyphCount = (bytes[2] & 0x01) ? 512 : 256;
  } else if (bytes.size() >= 32 && bytes[0] == 0x72 && bytes[1] == 0xb5 && bytes[2] == 0x4a &&
             bytes[3] == 0x86) {
    // PSF2: magic, version, header size, flags, glyph count, bytes per glyph, height, width.
    const uint32_t headerSize = le32(bytes, 8);
    const uint32_t count = le32(bytes, 16);
    const uint32_t charSize = le32(bytes, 20);
    const uint32_t height = le32(bytes, 24);
    const uint32_t width = le32(bytes, 28);
    if (width != 8 || height != kGlyphBytes || charSize != kGlyphBytes) return Failure{"its glyphs are not 8x16"};
    if (headerSize < 32 || headerSize > bytes.size()) return Failure{"its PSF2 header is broken"};
    glyphOffset = headerSize;
    glyphCount = count;
  } else {
    return Failure{"it is not a PSF font"};
  }

  if (glyphCount < kGlyphCount || bytes.size() - glyphOffset < kGlyphCount * kGlyphBytes) {
    return Failure{"it has fewer than 256 glyphs"};
  }
  return glyphsFrom(bytes, glyphOffset);
}

}  // namespace velquarin
