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

bool readAll(const std::filesystem::path& path, std::vector<uint8_t>& bytes, std::string& error) {
  errno = 0;
  std::unique_ptr<gzFile_s, GzCloser> file(gzopen(path.c_str(), "rb"));
  if (!file) {
    error = std::string("cannot open the file: ") + (errno != 0 ? std::strerror(errno) : "out of memory");
    return false;
  }
  std::array<uint8_t, 8192> chunk{};
  for (;;) {
    const int got = gzread(file.get(), chunk.data(), static_cast<unsigned>(chunk.size()));
    if (got < 0) {
      error = "the file cannot be read as plain or gzip data";
      return false;
    }
    if (got == 0) return true;
    bytes.insert(bytes.end(), chunk.begin(), chunk.begin() + got);
    if (bytes.size() > kMaxFileBytes) {
      error = "the file is too large for a font";
      return false;
    }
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

std::optional<Font> readPsfFont(const std::filesystem::path& path, std::string& error) {
  std::vector<uint8_t> bytes;
  if (!readAll(path, bytes, error)) return std::nullopt;

  std::size_t glyphOffset = 0;
  std::size_t glyphCount = 0;
  if (bytes.size() >= 4 && bytes[0] == 0x36 && bytes[1] == 0x04) {
    // PSF1: magic, mode (bit 0: 512 glyphs), bytes per glyph = height; width 8.
    if (bytes[3] != kGlyphBytes) {
      error = "its glyphs are not 8x16";
      return std::nullopt;
    }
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
    if (width != 8 || height != kGlyphBytes || charSize != kGlyphBytes) {
      error = "its glyphs are not 8x16";
      return std::nullopt;
    }
    if (headerSize < 32 || headerSize > bytes.size()) {
      error = "its PSF2 header is broken";
      return std::nullopt;
    }
    glyphOffset = headerSize;
    glyphCount = count;
  } else {
    error = "it is not a PSF font";
    return std::nullopt;
  }

  if (glyphCount < kGlyphCount || bytes.size() - glyphOffset < kGlyphCount * kGlyphBytes) {
    error = "it has fewer than 256 glyphs";
    return std::nullopt;
  }
  return glyphsFrom(bytes, glyphOffset);
}

}  // namespace velquarin
