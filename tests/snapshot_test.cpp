#include "services/snapshot.h"

#include <gtest/gtest.h>
#include <png.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/run.h"
#include "platform/dump_folder.h"
#include "process_support.h"
#include "services/display.h"
#include "services/font.h"
#include "services/graphics.h"
#include "services/text_screen.h"
#include "test_support.h"

using namespace velquarin;

namespace {

namespace fs = std::filesystem;
using session::readFile;

std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  std::size_t start = 0;
  for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
    out.push_back(text.substr(start, end - start));
  }
  EXPECT_EQ(start, text.size()) << "every line ends with LF";
  return out;
}

std::string padded(const std::string& text, std::size_t width = kTextCols) {
  return text + std::string(width - text.size(), ' ');
}

struct Png {
  unsigned width = 0, height = 0;
  std::vector<uint8_t> rgb;
  Rgb at(unsigned x, unsigned y) const {
    const uint8_t* p = &rgb[(y * width + x) * 3];
    return {p[0], p[1], p[2]};
  }
};

Png readPng(const fs::path& path) {
  Png png;
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) {
    ADD_FAILURE() << "cannot read " << path << ": " << image.message;
    return png;
  }
  image.format = PNG_FORMAT_RGB;
  png.width = image.width;
  png.height = image.height;
  png.rgb.resize(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, png.rgb.data(), 0, nullptr)) ADD_FAILURE() << image.message;
  return png;
}

bool sameColour(Rgb a, Rgb b) { return a.r == b.r && a.g == b.g && a.b == b.b; }

class SnapshotTest : public ::testing::Test {
 protected:
  fs::path dir = fs::temp_directory_path() / ("velquarin_snapshots_" + std::to_string(::getpid())) / "nested";
  void SetUp() override {
    beginRun();
    loadTestFont();
    fs::remove_all(dir.parent_path());
  }
  void TearDown() override {
    stopSnapshots();
    fs::remove_all(dir.parent_path());
  }
  void startIn(const fs::path& folder) {
    auto opened = velquarin::DumpFolder::open(folder);
    ASSERT_TRUE(opened) << opened.error();
    startSnapshots(velquarin::snapshotWriterInto(std::move(*opened)));
  }
};

TEST_F(SnapshotTest, Mode12TextIsReadBackFromThePixels) {
  setScreenMode(12);
  locate(3, 5);
  printString("Hello, world! {~}", PrintEnd::KeepLine);
  setColor(9);
  locate(30, 1);
  printString(charFromCode(24) + " more", PrintEnd::KeepLine);
  locate(30, 75);
  printString("ending", PrintEnd::KeepLine);

  const auto rows = lines(displayText(display()));
  ASSERT_EQ(rows.size(), 30u);
  EXPECT_EQ(rows[0], padded(""));
  EXPECT_EQ(rows[2], padded("    Hello, world! {~}"));
  EXPECT_EQ(rows[29], "\u2191" + padded(" more", 73) + "ending");
}

TEST_F(SnapshotTest, Mode12CellsThatAreNoGlyphInOneColour) {
  setScreenMode(12);
  locate(1, 1);
  printString("ABCD", PrintEnd::KeepLine);
  plotPoint(8 + 7, 15, 15);        // B: an extra pixel in the text colour
  plotPoint(16 + 7, 15, 4);        // C: a pixel in another colour
  drawLine(100, 40, 119, 40);      // a drawing alone, no text
  setColor(12);
  locate(10, 1);
  printString("E", PrintEnd::KeepLine);
  drawCircle(4, 152, 3, 12);       // over E, in E's colour
  setScreenMode(12);
  locate(10, 3);
  drawLine(16, 146, 23, 146);
  printString("F", PrintEnd::KeepLine);  // text over the drawing repaints the cell

  const auto rows = lines(displayText(display()));
  ASSERT_EQ(rows.size(), 30u);
  EXPECT_EQ(rows[0], "A\uFFFD\uFFFDD" + padded("", 76));
  EXPECT_EQ(rows[2], padded("", 12) + "\uFFFD\uFFFD\uFFFD" + padded("", 65));
  EXPECT_EQ(rows[9], "\uFFFD F" + padded("", 77));
}

TEST_F(SnapshotTest, Mode0TextKeepsTrailingBlanksAndMapsTheCodePage) {
  locate(1, 1);
  printString("Menu", PrintEnd::KeepLine);
  locate(25, 1);
  printString(charFromCode(24) + charFromCode(0x82) + charFromCode(0), PrintEnd::KeepLine);
  const auto rows = lines(displayText(display()));
  ASSERT_EQ(rows.size(), 25u);
  EXPECT_EQ(rows[0], padded("Menu"));
  EXPECT_EQ(rows[24], "\u2191\u00e9" + padded("", 78));
}

TEST_F(SnapshotTest, FilesAreNumberedInAFolderMadeOnStart) {
  snapshotDisplay();
  EXPECT_FALSE(fs::exists(dir)) << "nothing is written before snapshots start";

  startIn(dir);
  setColor(14);
  locate(2, 3);
  printString("A", PrintEnd::KeepLine);
  snapshotDisplay();
  setScreenMode(12);
  plotPoint(639, 479, 6);
  snapshotDisplay();
  stopSnapshots();
  snapshotDisplay();

  EXPECT_TRUE(fs::exists(dir / "0001.png"));
  EXPECT_TRUE(fs::exists(dir / "0002.txt"));
  EXPECT_FALSE(fs::exists(dir / "0003.png"));
  EXPECT_EQ(readFile(dir / "0001.txt"), displayText([] {
              Display d;
              d.cells[kTextCols + 2] = TextCell{'A', 14, 0};
              return d;
            }()));

  const Png text = readPng(dir / "0001.png");
  ASSERT_EQ(text.width, 640u);
  ASSERT_EQ(text.height, 400u);
  const auto& glyph = font().glyphs['A'];
  int inked = 0;
  for (unsigned y = 0; y < 16; ++y) {
    for (unsigned x = 0; x < 8; ++x) {
      const bool on = glyph[y] & (0x80 >> x);
      inked += on;
      EXPECT_TRUE(sameColour(text.at(16 + x, 16 + y), on ? defaultPalette[14] : defaultPalette[0])) << x << "," << y;
    }
  }
  EXPECT_GT(inked, 10);
  for (unsigned y = 0; y < text.height; y += 7)
    for (unsigned x = 0; x < text.width; x += 5)
      if (x < 16 || x >= 24 || y < 16 || y >= 32) {
        ASSERT_TRUE(sameColour(text.at(x, y), defaultPalette[0])) << x << "," << y;
      }

  const Png graphics = readPng(dir / "0002.png");
  ASSERT_EQ(graphics.width, 640u);
  ASSERT_EQ(graphics.height, 480u);
  const Rgb brown = graphics.at(639, 479);
  EXPECT_EQ(brown.r, 170);
  EXPECT_EQ(brown.g, 85);
  EXPECT_EQ(brown.b, 0);
  EXPECT_TRUE(sameColour(graphics.at(638, 479), defaultPalette[0]));
}

TEST_F(SnapshotTest, EachRunNumbersFromOneInAFolderOfItsOwn) {
  startIn(dir);
  snapshotDisplay();
  snapshotDisplay();
  beginRun();
  EXPECT_FALSE(velquarin::DumpFolder::open(dir)) << "the folder of an earlier run is not empty";
  startIn(dir.parent_path() / "again");
  printString("again", PrintEnd::KeepLine);
  snapshotDisplay();
  EXPECT_EQ(lines(readFile(dir.parent_path() / "again" / "0001.txt"))[0], padded("again"));
  EXPECT_FALSE(snapshotsFailed());
}

}  // namespace
