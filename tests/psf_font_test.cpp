/*
 * Checks readPsfFont from two sides: on the font that VELQUARIN_DEFAULT_FONT names, and on gzip
 * files built byte by byte. The first test reads shapes out of the glyph bitmaps, where a row is
 * one byte and a set bit is ink. The fixture's tests build a header, append glyph rows, write the
 * result to one path and read that path back. The last of them feeds in inputs that must come back
 * as an error.
 */
#include "platform/psf_font.h"

#include <gtest/gtest.h>
#include <unistd.h>
#include <zlib.h>

#include <array>
#include <bit>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

using namespace velquarin;

namespace {

namespace fs = std::filesystem;

TEST(PsfFont, ConsoleFontHasTheUpArrowAndDistinctAscii) {
  const auto loaded = readPsfFont(VELQUARIN_DEFAULT_FONT);
  ASSERT_TRUE(loaded) << loaded.error();

  // Code 24: a stem through the middle columns and a head that is widest near the top.
  const auto& arrow = loaded->glyphs[24];
  int firstInk = -1, lastInk = -1, widestRow = -1, widest = 0;
  for (int row = 0; row < 16; ++row) {
    if (arrow[static_cast<std::size_t>(row)] == 0) continue;
    if (firstInk < 0) firstInk = row;
    lastInk = row;
    const int width = std::popcount(arrow[static_cast<std::size_t>(row)]);
    // The strict comparison keeps the topmost of several equally wide rows, which is what the head
    // check below relies on.
    if (width > widest) {
      widest = width;
      widestRow = row;
    }
  }
  ASSERT_GE(firstInk, 0);
  EXPECT_GE(lastInk - firstInk, 6) << "a tall glyph";
  EXPECT_GE(widest, 4);
  EXPECT_LT(widestRow, (firstInk + lastInk) / 2) << "the head is in the upper half";
  for (int row = widestRow + 1; row <= lastInk; ++row) {
    // 0x18 selects the two middle columns of eight. A blank row gives 0 here, so a gap in the stem
    // fails too.
    EXPECT_NE(arrow[static_cast<std::size_t>(row)] & 0x18, 0) << "stem in the middle columns, row " << row;
    EXPECT_LE(std::popcount(arrow[static_cast<std::size_t>(row)]), 2) << "only the stem below the head, row " << row;
  }

  std::set<std::array<uint8_t, 16>> shapes;
  for (std::size_t code = 32; code <= 126; ++code) shapes.insert(loaded->glyphs[code]);
  // Codes 32 to 126 are 95 glyphs, and the set drops duplicates, so two codes sharing one bitmap
  // would leave 94 or fewer.
  EXPECT_EQ(shapes.size(), 95u);
}

// A font file written by the test: every glyph row holds its code, so the
// glyphs read back show which part of the file they came from.
class SyntheticFont : public ::testing::Test {
 protected:
  fs::path path = fs::temp_directory_path() / ("velquarin_font_" + std::to_string(::getpid()) + ".psf.gz");
  void TearDown() override { fs::remove(path); }

  // Replaces the file's earlier content, so one test can call it repeatedly. A failed ASSERT
  // leaves only this function, not the calling test. gzclose flushes what zlib still buffers, so
  // the file is complete only after it.
  void write(const std::vector<uint8_t>& bytes) {
    gzFile file = gzopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    ASSERT_EQ(gzwrite(file, bytes.data(), static_cast<unsigned>(bytes.size())), static_cast<int>(bytes.size()));
    gzclose(file);
  }

  // Codes from 256 up are complemented because their low byte alone would repeat the first half:
  // 256 would give 0, like glyph 0, but ~256 gives 0xFF.
  static void addGlyphs(std::vector<uint8_t>& bytes, int count) {
    for (int code = 0; code < count; ++code)
      for (int row = 0; row < 16; ++row) bytes.push_back(static_cast<uint8_t>(code < 256 ? code : ~code));
  }

  static void addLe32(std::vector<uint8_t>& bytes, uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<uint8_t>(value >> (8 * i)));
  }

  // The magic and seven fields take 32 bytes, but the header size field says 36, so glyph data
  // starts after the 4 padding bytes. Rows are whole bytes: width 8 gives 1 byte, width 9 gives 2.
  static std::vector<uint8_t> psf2(uint32_t count, uint32_t height, uint32_t width) {
    std::vector<uint8_t> bytes = {0x72, 0xb5, 0x4a, 0x86};
    for (uint32_t value : {0u, 32u + 4u, 0u, count, height * ((width + 7) / 8), height, width}) addLe32(bytes, value);
    bytes.insert(bytes.end(), 4, 0);  // header padding
    return bytes;
  }

  // Row 15 would show glyph data taken even one byte too late: glyph 0 would then read 1.
  void expectRowsHoldCodes(const Font& loaded) {
    for (std::size_t code = 0; code < 256; ++code) ASSERT_EQ(loaded.glyphs[code][15], code) << code;
  }
};

TEST_F(SyntheticFont, Psf1With512GlyphsKeepsTheFirst256) {
  // Mode byte 0x01 announces 512 glyphs, and 16 is the bytes per glyph.
  std::vector<uint8_t> bytes = {0x36, 0x04, 0x01, 16};
  addGlyphs(bytes, 512);
  write(bytes);
  const auto loaded = readPsfFont(path);
  ASSERT_TRUE(loaded) << loaded.error();
  expectRowsHoldCodes(*loaded);
}

TEST_F(SyntheticFont, Psf2WithHeaderPadding) {
  auto bytes = psf2(256, 16, 8);
  addGlyphs(bytes, 256);
  write(bytes);
  const auto loaded = readPsfFont(path);
  ASSERT_TRUE(loaded) << loaded.error();
  expectRowsHoldCodes(*loaded);
}

TEST_F(SyntheticFont, RejectsWhatIsNotAFullEightBySixteenFont) {
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
  };
  std::vector<uint8_t> truncated = {0x36, 0x04, 0x00, 16};
  // One glyph short of the 256 that mode 0 promises.
  addGlyphs(truncated, 255);
  std::vector<uint8_t> few = psf2(128, 16, 8);
  addGlyphs(few, 128);
  std::vector<uint8_t> wide = psf2(256, 16, 9);
  // Supplies all the data the header announces, 16 rows of 2 bytes for each of 256 glyphs, so the
  // width is the only thing wrong.
  wide.resize(wide.size() + 256 * 32);
  const Case cases[] = {
      {"empty", {}},
      {"not psf", {'h', 'e', 'l', 'l', 'o'}},
      {"psf1 8x14", {0x36, 0x04, 0x00, 14}},
      {"psf1 truncated", truncated},
      {"psf2 128 glyphs", few},
      {"psf2 9 wide", wide},
  };
  for (const Case& c : cases) {
    write(c.bytes);
    const auto read = readPsfFont(path);
    ASSERT_FALSE(read) << c.name;
    EXPECT_FALSE(read.error().empty()) << c.name;
  }
  const auto missing = readPsfFont(path.string() + ".missing");
  ASSERT_FALSE(missing);
  EXPECT_NE(missing.error().find("No such file"), std::string::npos) << missing.error();
  EXPECT_EQ(missing.failure().system_error, ENOENT);
}

}  // namespace
