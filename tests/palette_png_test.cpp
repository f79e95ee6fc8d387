#include "services/palette_png.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "services/graphics.h"
#include "session_support.h"

using namespace velquarin;

namespace {

using velquarin::encodePalettePng;

uint32_t bigEndian32(const std::vector<uint8_t>& bytes, std::size_t at) {
  return uint32_t{bytes[at]} << 24 | uint32_t{bytes[at + 1]} << 16 | uint32_t{bytes[at + 2]} << 8 | bytes[at + 3];
}

// Where the data of the first chunk of this type starts, and its length.
struct Chunk {
  std::size_t at = 0;
  uint32_t length = 0;
};
Chunk findChunk(const std::vector<uint8_t>& bytes, const std::string& type) {
  for (std::size_t at = 8; at + 12 <= bytes.size();) {
    const uint32_t length = bigEndian32(bytes, at);
    if (std::string(bytes.begin() + static_cast<std::ptrdiff_t>(at) + 4, bytes.begin() + static_cast<std::ptrdiff_t>(at) + 8) == type) {
      return {at + 8, length};
    }
    at += 12 + length;
  }
  ADD_FAILURE() << "no " << type << " chunk";
  return {};
}

// Every size the snapshots use, and odd widths where two pixels share a byte.
TEST(PalettePng, DecodesToThePaletteColourOfEveryPixel) {
  const struct {
    int width_px, height_px;
  } sizes[] = {{640, 480}, {640, 400}, {1, 1}, {3, 2}, {17, 5}};
  for (const auto& size : sizes) {
    std::vector<uint8_t> colours(static_cast<std::size_t>(size.width_px * size.height_px));
    for (std::size_t i = 0; i < colours.size(); ++i) colours[i] = static_cast<uint8_t>((i * 7 + i / 640) % 16);
    const auto png = encodePalettePng(colours, size.width_px, size.height_px, defaultPalette);
    ASSERT_TRUE(png) << png.error();
    const session::Picture picture = session::decodePng(*png);
    ASSERT_EQ(picture.width_px, size.width_px);
    ASSERT_EQ(picture.height_px, size.height_px);
    for (std::size_t i = 0; i < colours.size(); ++i) {
      const Rgb& want = defaultPalette[colours[i]];
      ASSERT_EQ(picture.rgb[i * 3], want.r) << size.width_px << "x" << size.height_px << " pixel " << i;
      ASSERT_EQ(picture.rgb[i * 3 + 1], want.g) << i;
      ASSERT_EQ(picture.rgb[i * 3 + 2], want.b) << i;
    }
  }
}

// The memory kept from one picture must not leak into the next: pictures of
// both heights, in turn, through one encoder.
TEST(PalettePng, AnEncoderUsedAgainGivesEachPictureItsOwnPixels) {
  PalettePngEncoder encoder;
  const int heights_px[] = {480, 400, 480, 400};
  for (int turn = 0; turn < 4; ++turn) {
    const int height_px = heights_px[turn];
    std::vector<uint8_t> colours(static_cast<std::size_t>(640 * height_px));
    for (std::size_t i = 0; i < colours.size(); ++i) {
      colours[i] = static_cast<uint8_t>((i / 640 / 16 + i / 8 + static_cast<std::size_t>(turn) * 5) % 16);
    }
    const auto png = encoder.encode(colours, 640, height_px, defaultPalette);
    ASSERT_TRUE(png) << png.error();
    const session::Picture picture = session::decodePng(std::vector<uint8_t>(png->begin(), png->end()));
    ASSERT_EQ(picture.height_px, height_px) << "turn " << turn;
    for (std::size_t i = 0; i < colours.size(); ++i) {
      ASSERT_EQ(picture.rgb[i * 3], defaultPalette[colours[i]].r) << "turn " << turn << " pixel " << i;
      ASSERT_EQ(picture.rgb[i * 3 + 1], defaultPalette[colours[i]].g) << "turn " << turn << " pixel " << i;
      ASSERT_EQ(picture.rgb[i * 3 + 2], defaultPalette[colours[i]].b) << "turn " << turn << " pixel " << i;
    }
  }
}

TEST(PalettePng, IsIndexedFourBitsAPixelWithTheSixteenColours) {
  const std::vector<uint8_t> colours(640 * 480, 1);
  const auto png = encodePalettePng(colours, 640, 480, defaultPalette);
  ASSERT_TRUE(png) << png.error();
  const std::vector<uint8_t>& bytes = *png;
  ASSERT_GT(bytes.size(), 33u);
  // IHDR, first: width, height, bit depth 4, colour type 3 (palette).
  EXPECT_EQ(bigEndian32(bytes, 16), 640u);
  EXPECT_EQ(bigEndian32(bytes, 20), 480u);
  EXPECT_EQ(bytes[24], 4);
  EXPECT_EQ(bytes[25], 3);
  const Chunk palette = findChunk(bytes, "PLTE");
  ASSERT_EQ(palette.length, 48u) << "16 entries of RGB";
  for (std::size_t i = 0; i < 16; ++i) {
    EXPECT_EQ(bytes[palette.at + i * 3], defaultPalette[i].r) << i;
    EXPECT_EQ(bytes[palette.at + i * 3 + 1], defaultPalette[i].g) << i;
    EXPECT_EQ(bytes[palette.at + i * 3 + 2], defaultPalette[i].b) << i;
  }
}

TEST(PalettePng, APictureOfTheWrongSizeIsRefused) {
  const std::vector<uint8_t> colours(640 * 400, 0);
  EXPECT_FALSE(encodePalettePng(colours, 640, 480, defaultPalette));
  EXPECT_FALSE(encodePalettePng(colours, 0, 0, defaultPalette));
  EXPECT_FALSE(encodePalettePng({}, 640, -1, defaultPalette));
}

}  // namespace
