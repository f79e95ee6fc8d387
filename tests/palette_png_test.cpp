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

// The colour sets of the cases below: one, two, three, four, five and all
// sixteen colours (one or two bits a pixel up to four colours, four bits from
// five on).
const std::vector<std::vector<uint8_t>> kColourSets = {
    {1}, {0, 15}, {3, 9, 14}, {0, 5, 10, 15}, {0, 1, 2, 3, 4}, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}};

// A picture of `width_px` x `height_px` drawn from `set`: first runs of
// eight pixels of one colour, then a pattern, some pixels with bits above the
// low four (which are not part of the colour).
std::vector<uint8_t> pictureOf(const std::vector<uint8_t>& set, int width_px, int height_px) {
  std::vector<uint8_t> colours(static_cast<std::size_t>(width_px * height_px));
  for (std::size_t i = 0; i < colours.size(); ++i) {
    const std::size_t pick = i < 1280 ? i / 8 : i * 7 + i / 640;
    colours[i] = static_cast<uint8_t>(set[pick % set.size()] | (i % 5 == 0 ? 0x30 : 0));
  }
  return colours;
}

// Every size the snapshots use, and odd widths where pixels share a byte,
// with every count of colours.
TEST(PalettePng, DecodesToThePaletteColourOfEveryPixel) {
  const struct {
    int width_px, height_px;
  } sizes[] = {{640, 480}, {640, 400}, {1, 1}, {3, 2}, {17, 5}, {21, 3}};
  for (const auto& set : kColourSets) {
    for (const auto& size : sizes) {
      const std::vector<uint8_t> colours = pictureOf(set, size.width_px, size.height_px);
      const auto png = encodePalettePng(colours, size.width_px, size.height_px, defaultPalette);
      ASSERT_TRUE(png) << png.error();
      const session::Picture picture = session::decodePng(*png);
      ASSERT_EQ(picture.width_px, size.width_px);
      ASSERT_EQ(picture.height_px, size.height_px);
      for (std::size_t i = 0; i < colours.size(); ++i) {
        const Rgb& want = defaultPalette[colours[i] & 15];
        ASSERT_EQ(picture.rgb[i * 3], want.r) << set.size() << " colours, " << size.width_px << "x" << size.height_px
                                              << " pixel " << i;
        ASSERT_EQ(picture.rgb[i * 3 + 1], want.g) << i;
        ASSERT_EQ(picture.rgb[i * 3 + 2], want.b) << i;
      }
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

// Runs of 32 and 40 pixels of one colour, as most of a screen is, with runs
// of eight and the pattern of `pictureOf` in every other band of rows.
std::vector<uint8_t> runsOf(const std::vector<uint8_t>& set, int width_px, int height_px) {
  std::vector<uint8_t> colours = pictureOf(set, width_px, height_px);
  for (std::size_t i = 0; i < colours.size(); ++i) {
    const std::size_t row = i / static_cast<std::size_t>(width_px);
    if (row % 24 < 8) colours[i] = static_cast<uint8_t>(set[i / 32 % set.size()] | (i % 7 == 0 ? 0x50 : 0));
    if (row % 24 >= 16) colours[i] = set[(i + row) / 40 % set.size()];
  }
  return colours;
}

// The PNG decodes to the palette colour of every pixel's colour number.
void expectColoursOf(const std::vector<uint8_t>& png, const std::vector<uint8_t>& colours) {
  const session::Picture picture = session::decodePng(png);
  ASSERT_EQ(picture.rgb.size(), colours.size() * 3);
  for (std::size_t i = 0; i < colours.size(); ++i) {
    const Rgb& want = defaultPalette[colours[i] & 15];
    ASSERT_EQ(picture.rgb[i * 3], want.r) << "pixel " << i;
    ASSERT_EQ(picture.rgb[i * 3 + 1], want.g) << "pixel " << i;
    ASSERT_EQ(picture.rgb[i * 3 + 2], want.b) << "pixel " << i;
  }
}

// An encoder tries the colours of the picture before first: whatever came
// before, a picture is encoded to the same bytes as by a new encoder, also
// when it lacks one of the colours before or has one more in its last pixel;
// and the pixels decode to their colours.
TEST(PalettePng, APictureIsTheSameBytesWhateverWasEncodedBefore) {
  struct Turn {
    std::vector<uint8_t> set;
    int strayLast = -1;  // a colour for the last pixel, or none
  };
  const Turn turns[] = {{{3, 9, 14}},      {{3, 9, 14}},    {{3, 9}},            {{3, 9, 14}, 2}, {{3, 9}, 14},
                        {{0, 5, 10, 15}},  {{0, 5, 10}, 1}, {kColourSets.back()}, {{1}},           {{1}, 0},
                        {{0, 1, 2, 3, 4}}, {{3, 9, 14}}};
  PalettePngEncoder encoder;
  for (const int width_px : {640, 21}) {
    for (std::size_t t = 0; t < std::size(turns); ++t) {
      SCOPED_TRACE("width " + std::to_string(width_px) + ", turn " + std::to_string(t));
      std::vector<uint8_t> colours = runsOf(turns[t].set, width_px, 480);
      if (turns[t].strayLast >= 0) colours.back() = static_cast<uint8_t>(turns[t].strayLast);
      const auto again = encoder.encode(colours, width_px, 480, defaultPalette);
      const auto fresh = encodePalettePng(colours, width_px, 480, defaultPalette);
      ASSERT_TRUE(again && fresh);
      const std::vector<uint8_t> bytes(again->begin(), again->end());
      EXPECT_EQ(bytes, *fresh);
      expectColoursOf(bytes, colours);
    }
  }
}

// The colours a caller says a picture may hold: given rightly, the picture
// is packed for them; given short of one the picture holds, its pixels still
// decode to their own colours.
TEST(PalettePng, ThePixelsAreRightWhateverColoursTheCallerSaid) {
  const struct {
    uint32_t said;
    int depth;
  } cases[] = {{1u << 3 | 1u << 9 | 1u << 14, 2}, {1u << 3 | 1u << 9, 4}, {1u << 3, 4}, {0xFFFF, 4}};
  const std::vector<uint8_t> colours = runsOf({3, 9, 14}, 640, 480);
  for (const auto& c : cases) {
    SCOPED_TRACE("said " + std::to_string(c.said));
    PalettePngEncoder encoder;
    const auto png = encoder.encode(colours, 640, 480, defaultPalette, c.said);
    ASSERT_TRUE(png) << png.error();
    const std::vector<uint8_t> bytes(png->begin(), png->end());
    EXPECT_EQ(bytes[24], c.depth);
    expectColoursOf(bytes, colours);
  }
}

// Indexed (colour type 3): up to four colours only those in the palette, in
// colour order, in one bit a pixel for two and two bits for four; from five
// on the sixteen colours in four bits, each pixel its colour number.
TEST(PalettePng, IsIndexedInAsFewBitsAsHoldTheColoursUsed) {
  const int depths[] = {1, 1, 2, 2, 4, 4};
  for (std::size_t c = 0; c < kColourSets.size(); ++c) {
    const std::vector<uint8_t>& set = kColourSets[c];
    SCOPED_TRACE(std::to_string(set.size()) + " colours");
    const auto png = encodePalettePng(pictureOf(set, 640, 480), 640, 480, defaultPalette);
    ASSERT_TRUE(png) << png.error();
    const std::vector<uint8_t>& bytes = *png;
    ASSERT_GT(bytes.size(), 33u);
    // IHDR, first: width, height, bit depth, colour type 3 (palette).
    EXPECT_EQ(bigEndian32(bytes, 16), 640u);
    EXPECT_EQ(bigEndian32(bytes, 20), 480u);
    EXPECT_EQ(bytes[24], depths[c]);
    EXPECT_EQ(bytes[25], 3);
    const Chunk palette = findChunk(bytes, "PLTE");
    std::vector<uint8_t> entries = set;
    if (set.size() > 4) entries = kColourSets.back();
    ASSERT_EQ(palette.length, 3 * entries.size()) << "entries of RGB";
    for (std::size_t i = 0; i < entries.size(); ++i) {
      EXPECT_EQ(bytes[palette.at + i * 3], defaultPalette[entries[i]].r) << i;
      EXPECT_EQ(bytes[palette.at + i * 3 + 1], defaultPalette[entries[i]].g) << i;
      EXPECT_EQ(bytes[palette.at + i * 3 + 2], defaultPalette[entries[i]].b) << i;
    }
  }
}

TEST(PalettePng, APictureOfTheWrongSizeIsRefused) {
  const std::vector<uint8_t> colours(640 * 400, 0);
  EXPECT_FALSE(encodePalettePng(colours, 640, 480, defaultPalette));
  EXPECT_FALSE(encodePalettePng(colours, 0, 0, defaultPalette));
  EXPECT_FALSE(encodePalettePng({}, 640, -1, defaultPalette));
}

}  // namespace
