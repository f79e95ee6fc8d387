/*
 * Checks the display's text read back as rows of characters, and the numbered PNG and text files
 * written from it. Each test draws into the fixture's RunState through the screen calls, then
 * compares what displayText returns, or what the files hold, with expected rows or pixels. Files
 * appear only for snapshotDisplay calls made between startSnapshots and stopSnapshots, and a new
 * run numbers from 0001 again.
 */
#include "services/snapshot.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/run.h"
#include "platform/dump_folder.h"
#include "process_support.h"
#include "session_support.h"
#include "services/display.h"
#include "services/font.h"
#include "services/graphics.h"
#include "services/text_screen.h"
#include "test_support.h"

using namespace velquarin;

namespace {

namespace fs = std::filesystem;
using session::readFile;
using session::readPng;

// A tail without its LF is left out of the result and fails the expectation, since start then
// stops short of the text's size.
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

class SnapshotTest : public ::testing::Test {
 protected:
  // The process id keeps test processes running at once apart; the extra level leaves a parent
  // that must be made too, and that one removal clears with everything beside it.
  fs::path dir = fs::temp_directory_path() / ("velquarin_snapshots_" + std::to_string(::getpid())) / "nested";
  void SetUp() override {
    beginRun(run);
    loadTestFont();
    fs::remove_all(dir.parent_path());
  }
  void TearDown() override {
    stopSnapshots(run);
    fs::remove_all(dir.parent_path());
  }
  void startIn(const fs::path& folder) {
    auto opened = velquarin::DumpFolder::open(folder);
    ASSERT_TRUE(opened) << opened.error();
    startSnapshots(run, velquarin::snapshotWriterInto(std::move(*opened)));
  }

  RunState run;
};

TEST_F(SnapshotTest, Mode12TextIsReadBackFromThePixels) {
  setScreenMode(run, 12);
  locate(run, 3, 5);
  printString(run, "Hello, world! {~}", PrintEnd::KeepLine);
  setColor(run, 9);
  locate(run, 30, 1);
  printString(run, charFromCode(run, 24) + " more", PrintEnd::KeepLine);
  locate(run, 30, 75);
  // Fills columns 75 to 80, up to the last cell of the bottom row; had that scrolled the screen,
  // the rows checked below would have moved up.
  printString(run, "ending", PrintEnd::KeepLine);

  const auto rows = lines(displayText(run.display));
  ASSERT_EQ(rows.size(), 30u);
  EXPECT_EQ(rows[0], padded(""));
  EXPECT_EQ(rows[2], padded("    Hello, world! {~}"));
  EXPECT_EQ(rows[29], "\u2191" + padded(" more", 73) + "ending");
}

TEST_F(SnapshotTest, Mode12CellsThatAreNoGlyphInOneColour) {
  setScreenMode(run, 12);
  locate(run, 1, 1);
  printString(run, "ABCD", PrintEnd::KeepLine);
  plotPoint(run, 8 + 7, 15, 15);        // B: an extra pixel in the text colour
  plotPoint(run, 16 + 7, 15, 4);        // C: a pixel in another colour
  // y = 40 lies in row 40 / 16 = 2, and x = 100 to 119 touches cells 12, 13 and 14, hence three
  // marks after 12 blanks.
  drawLine(run, 100, 40, 119, 40);      // a drawing alone, no text
  setColor(run, 12);
  locate(run, 10, 1);
  printString(run, "E", PrintEnd::KeepLine);
  drawCircle(run, 4, 152, 3, 12);       // over E, in E's colour
  // Setting the mode already in force keeps the pixels: the rows drawn above are still expected
  // below.
  setScreenMode(run, 12);
  locate(run, 10, 3);
  drawLine(run, 16, 146, 23, 146);
  printString(run, "F", PrintEnd::KeepLine);  // text over the drawing repaints the cell

  const auto rows = lines(displayText(run.display));
  ASSERT_EQ(rows.size(), 30u);
  EXPECT_EQ(rows[0], "A\uFFFD\uFFFDD" + padded("", 76));
  EXPECT_EQ(rows[2], padded("", 12) + "\uFFFD\uFFFD\uFFFD" + padded("", 65));
  EXPECT_EQ(rows[9], "\uFFFD F" + padded("", 77));
}

// A cell of a glyph's own shape is that glyph only in one colour.
TEST_F(SnapshotTest, Mode12GlyphWithOneOfItsPixelsInAnotherColourIsNoCharacter) {
  setScreenMode(run, 12);
  locate(run, 1, 1);
  printString(run, "GG", PrintEnd::KeepLine);
  // Scans the second G's cell row by row for its first lit pixel; lit = 18, say, would be x = 10,
  // y = 2. Recolouring a pixel the glyph already has keeps the shape, so only the colour can rule
  // the character out.
  int lit = 0;
  while (run.display.pixels[pixelIndex(8 + lit % 8, lit / 8)] == 0) ++lit;
  plotPoint(run, static_cast<float>(8 + lit % 8), static_cast<float>(lit / 8), 4);

  const auto rows = lines(displayText(run.display));
  EXPECT_EQ(rows[0], "G\uFFFD" + padded("", 78));
}

TEST_F(SnapshotTest, Mode0TextKeepsTrailingBlanksAndMapsTheCodePage) {
  locate(run, 1, 1);
  printString(run, "Menu", PrintEnd::KeepLine);
  locate(run, 25, 1);
  // Code 0 reads back as a blank, so it is the first of the 78 expected after the two characters.
  printString(run, charFromCode(run, 24) + charFromCode(run, 0x82) + charFromCode(run, 0), PrintEnd::KeepLine);
  const auto rows = lines(displayText(run.display));
  ASSERT_EQ(rows.size(), 25u);
  EXPECT_EQ(rows[0], padded("Menu"));
  EXPECT_EQ(rows[24], "\u2191\u00e9" + padded("", 78));
}

TEST_F(SnapshotTest, FilesAreNumberedInAFolderMadeOnStart) {
  snapshotDisplay(run);
  EXPECT_FALSE(fs::exists(dir)) << "nothing is written before snapshots start";

  startIn(dir);
  setColor(run, 14);
  locate(run, 2, 3);
  printString(run, "A", PrintEnd::KeepLine);
  snapshotDisplay(run);
  setScreenMode(run, 12);
  plotPoint(run, 639, 479, 6);
  snapshotDisplay(run);
  stopSnapshots(run);
  snapshotDisplay(run);

  EXPECT_TRUE(fs::exists(dir / "0001.png"));
  EXPECT_TRUE(fs::exists(dir / "0002.txt"));
  EXPECT_FALSE(fs::exists(dir / "0003.png"));
  EXPECT_EQ(readFile(dir / "0001.txt"), displayText([] {
              Display d;
              d.cells[kTextCols + 2] = TextCell{'A', 14, 0};
              return d;
            }()));

  const session::Picture text = readPng(dir / "0001.png");
  ASSERT_EQ(text.width_px, 640);
  ASSERT_EQ(text.height_px, 400);
  const auto& glyph = font().glyphs['A'];
  int inked = 0;
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 8; ++x) {
      const bool on = glyph[static_cast<std::size_t>(y)] & (0x80 >> x);
      inked += on;
      EXPECT_EQ(text.colourAt(16 + x, 16 + y), on ? 14 : 0) << x << "," << y;
    }
  }
  // A blank glyph would match an empty picture in the loop above, so the letter must have ink.
  EXPECT_GT(inked, 10);
  // Steps of 5 and 7 are smaller than the 8 by 16 cell, so every other cell is sampled at least
  // once.
  for (int y = 0; y < text.height_px; y += 7)
    for (int x = 0; x < text.width_px; x += 5)
      if (x < 16 || x >= 24 || y < 16 || y >= 32) {
        ASSERT_EQ(text.colourAt(x, y), 0) << x << "," << y;
      }

  const session::Picture graphics = readPng(dir / "0002.png");
  ASSERT_EQ(graphics.width_px, 640);
  ASSERT_EQ(graphics.height_px, 480);
  // The picture's last pixel, three bytes from offset 921,597 of 921,600, so a row or column lost
  // at the edge would show.
  const uint8_t* brown = &graphics.rgb[(479 * 640 + 639) * 3];
  EXPECT_EQ(brown[0], 170);
  EXPECT_EQ(brown[1], 85);
  EXPECT_EQ(brown[2], 0);
  EXPECT_EQ(graphics.colourAt(638, 479), 0);
}

TEST_F(SnapshotTest, EachRunNumbersFromOneInAFolderOfItsOwn) {
  startIn(dir);
  snapshotDisplay(run);
  snapshotDisplay(run);
  beginRun(run);
  EXPECT_FALSE(velquarin::DumpFolder::open(dir)) << "the folder of an earlier run is not empty";
  startIn(dir.parent_path() / "again");
  printString(run, "again", PrintEnd::KeepLine);
  snapshotDisplay(run);
  // Printed without a locate, the text lands in the first row, so beginRun has also put the cursor
  // back at the top.
  EXPECT_EQ(lines(readFile(dir.parent_path() / "again" / "0001.txt"))[0], padded("again"));
  EXPECT_FALSE(snapshotsFailed(run));
}

}  // namespace
