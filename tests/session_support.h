// Whole-session test helpers: run the real program headless on a key script,
// read the snapshots it dumps (NNNN.txt rows, NNNN.png pictures) and compare a
// picture with a golden one kept under tests/data/golden/.
//
// Golden pictures are made once with VELQUARIN_UPDATE_GOLDEN=1 in the
// environment, looked at, and then checked in.
#pragma once

#include <gtest/gtest.h>
#include <png.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "app/run.h"
#include "platform/key_script.h"
#include "process_support.h"
#include "screens/frame.h"
#include "services/display.h"
#include "services/graphics.h"
#include "services/keyboard.h"
#include "services/snapshot.h"
#include "test_support.h"

using namespace velquarin;

namespace session {

namespace fs = std::filesystem;

// The sixteen colours of the display, as RGB on a scale of 255.
inline constexpr std::array<std::array<uint8_t, 3>, 16> kPalette{{
    {0, 0, 0}, {0, 0, 170}, {0, 170, 0}, {0, 170, 170},
    {170, 0, 0}, {170, 0, 170}, {170, 85, 0}, {170, 170, 170},
    {85, 85, 85}, {85, 85, 255}, {85, 255, 85}, {85, 255, 255},
    {255, 85, 85}, {255, 85, 255}, {255, 255, 85}, {255, 255, 255},
}};

// A decoded snapshot picture, RGB by rows.
struct Picture {
  int width_px = 0;
  int height_px = 0;
  std::vector<uint8_t> rgb;

  // The colour number whose RGB the pixel shows, or -1 for any other RGB.
  int colourAt(int x_px, int y_px) const {
    const uint8_t* p = &rgb[static_cast<std::size_t>((y_px * width_px + x_px) * 3)];
    for (std::size_t c = 0; c < 16; ++c) {
      if (kPalette[c][0] == p[0] && kPalette[c][1] == p[1] && kPalette[c][2] == p[2]) return static_cast<int>(c);
    }
    return -1;
  }
  // The colours other than black in a text cell (1-based row and column).
  std::set<int> cellColours(int row, int col) const {
    std::set<int> colours;
    for (int y = (row - 1) * 16; y < row * 16; ++y) {
      for (int x = (col - 1) * 8; x < col * 8; ++x) {
        if (int c = colourAt(x, y); c != 0) colours.insert(c);
      }
    }
    return colours;
  }
  // The colours other than black in a run of cells on one row.
  std::set<int> textColours(int row, int col, int length) const {
    std::set<int> colours;
    for (int c = col; c < col + length; ++c) colours.merge(cellColours(row, c));
    return colours;
  }
  // The pixels of one colour inside a rectangle, in reading order.
  std::vector<std::pair<int, int>> pixelsOf(int colour, int x0, int y0, int x1, int y1) const {
    std::vector<std::pair<int, int>> found;
    for (int y = y0; y <= y1; ++y) {
      for (int x = x0; x <= x1; ++x) {
        if (colourAt(x, y) == colour) found.emplace_back(x, y);
      }
    }
    return found;
  }
};

// `what` names the picture in a failure.
inline Picture decodePng(const std::vector<uint8_t>& bytes, const std::string& what = "the picture") {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) {
    throw std::runtime_error("cannot read " + what + ": " + image.message);
  }
  image.format = PNG_FORMAT_RGB;
  Picture picture;
  picture.width_px = static_cast<int>(image.width);
  picture.height_px = static_cast<int>(image.height);
  picture.rgb.resize(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, picture.rgb.data(), 0, nullptr)) {
    std::string message = image.message;
    png_image_free(&image);
    throw std::runtime_error("cannot decode " + what + ": " + message);
  }
  return picture;
}

inline Picture readPng(const fs::path& path) {
  const std::string text = readFile(path);
  return decodePng(std::vector<uint8_t>(text.begin(), text.end()), path.string());
}

// One text row decoded from UTF-8 into code points, so columns can be counted.
inline std::u32string decodeUtf8(std::string_view text) {
  std::u32string out;
  for (std::size_t i = 0; i < text.size();) {
    const auto byte = static_cast<unsigned char>(text[i]);
    const std::size_t extra = byte < 0x80 ? 0 : byte < 0xE0 ? 1 : byte < 0xF0 ? 2 : 3;
    char32_t ch = extra == 0 ? byte : byte & (0x3Fu >> extra);
    for (std::size_t k = 1; k <= extra && i + k < text.size(); ++k) ch = (ch << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3Fu);
    out.push_back(ch);
    i += 1 + extra;
  }
  return out;
}

inline std::string encodeUtf8(std::u32string_view text) {
  std::string out;
  for (char32_t ch : text) {
    if (ch < 0x80) {
      out.push_back(static_cast<char>(ch));
    } else if (ch < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (ch >> 6)));
      out.push_back(static_cast<char>(0x80 | (ch & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xE0 | (ch >> 12)));
      out.push_back(static_cast<char>(0x80 | ((ch >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (ch & 0x3F)));
    }
  }
  return out;
}

// One dumped snapshot: its text rows and its picture.
struct Snapshot {
  std::vector<std::u32string> rows;  // rows[0] is screen row 1
  Picture picture;

  // Screen row `row`, counted from 1.
  const std::u32string& line(int row) const { return rows.at(static_cast<std::size_t>(row - 1)); }
  // The text of `length` cells from (row, col), 1-based, as UTF-8.
  std::string text(int row, int col, int length) const {
    return encodeUtf8(std::u32string_view(line(row)).substr(static_cast<std::size_t>(col - 1), static_cast<std::size_t>(length)));
  }
  // The whole row, trailing blanks removed.
  std::string row(int row) const {
    std::u32string text = line(row);
    while (!text.empty() && text.back() == U' ') text.pop_back();
    return encodeUtf8(text);
  }
  // The column where `needle` first starts on the row, 0 when absent.
  int find(int row, std::string_view needle) const {
    auto at = line(row).find(decodeUtf8(needle));
    return at == std::u32string::npos ? 0 : static_cast<int>(at) + 1;
  }
  // Whether the cells from (row, col) show `expected` where a drawing does not
  // cross them: a cell that no longer reads as a character (U+FFFD) is let
  // through, but at most a quarter of them.
  bool showsUnderDrawing(int row, int col, std::string_view expected) const {
    const std::u32string want = decodeUtf8(expected);
    const std::u32string got = line(row).substr(static_cast<std::size_t>(col - 1), want.size());
    if (got.size() != want.size()) return false;
    std::size_t crossed = 0;
    for (std::size_t i = 0; i < want.size(); ++i) {
      if (got[i] == U'\uFFFD') {
        ++crossed;
      } else if (got[i] != want[i]) {
        return false;
      }
    }
    return crossed * 4 <= want.size();
  }
  // Every row as one text, for failure messages.
  std::string screen() const {
    std::string all;
    for (std::size_t r = 0; r < rows.size(); ++r) {
      if (r < 9) all += ' ';
      all += std::to_string(r + 1);
      all += '|';
      all += encodeUtf8(rows[r]);
      all += "|\n";
    }
    return all;
  }
};

// A finished run of the program: its exit status, output and snapshots.
class Session {
 public:
  Session(std::string_view keys, std::vector<std::string> extraArgs = {}) {
    writeFile(scratch_ / "keys.txt", keys);
    ProcessRun run;
    run.args = {"--headless", "--keys", (scratch_ / "keys.txt").string(), "--dump", (scratch_ / "dump").string(),
                "--printer", printerPath().string()};
    run.args.insert(run.args.end(), extraArgs.begin(), extraArgs.end());
    run.output = Output::File;
    const Outcome outcome = runProcess(run);
    status_ = outcome.exited ? outcome.status : 128 + outcome.signal;
    stdout_ = outcome.out;
    shots_ = snapshotFiles(scratch_ / "dump");
  }

  int status() const { return status_; }
  const std::string& standardOutput() const { return stdout_; }
  fs::path printerPath() const { return scratch_ / "printer.out"; }
  std::string printed() const { return readFile(printerPath()); }
  int snapshotCount() const { return static_cast<int>(shots_.size()); }
  fs::path pngPath(int n) const { return fs::path(shots_.at(static_cast<std::size_t>(n - 1))).replace_extension(".png"); }

  // Snapshot n, counted from 1; 0 or less counts back from the last one.
  Snapshot snapshot(int n) const {
    if (n <= 0) n += snapshotCount();
    Snapshot shot;
    const std::vector<std::string> rows = snapshotRows(shots_.at(static_cast<std::size_t>(n - 1)));
    for (auto row = rows.begin() + 1; row != rows.end(); ++row) shot.rows.push_back(decodeUtf8(*row));
    shot.picture = readPng(pngPath(n));
    return shot;
  }

 private:
  Scratch scratch_;
  int status_ = -1;
  std::string stdout_;
  std::vector<fs::path> shots_;
};

// The keys from the main menu through the entry screen, and the number of
// prompts (snapshots) up to the last one they answer. A width or focal length
// of 1 or 2 opens the main menu or the closing screen; the answers 3 and 9, or
// 9, bring them back to the entry screen.
struct KeyPath {
  std::string keys;
  int prompts = 0;
};
inline KeyPath throughEntry(const std::string& width, const std::string& focal) {
  KeyPath path{"2\n", 1};
  for (const std::string& value : {width, focal}) {
    path.keys += value + "\n";
    path.prompts += 1;
    if (value == "1") {
      path.keys += "3\n9\n";
      path.prompts += 2;
    } else if (value == "2") {
      path.keys += "9\n";
      path.prompts += 1;
    }
  }
  return path;
}

// The run's display as a snapshot shows it.
inline Snapshot currentDisplay(const RunState& run) {
  Snapshot shot;
  std::istringstream lines(displayText(run.display));
  for (std::string line; std::getline(lines, line);) shot.rows.push_back(decodeUtf8(line));
  const Display& shown = run.display;
  shot.picture.width_px = kWidthPx;
  shot.picture.height_px = shown.mode == 12 ? kHeightPx : kMode0HeightPx;
  for (uint8_t colour : displayColours(shown)) {
    const Rgb& c = defaultPalette[colour];
    shot.picture.rgb.insert(shot.picture.rgb.end(), {c.r, c.g, c.b});
  }
  return shot;
}

// Runs one screen procedure in this process on `run`, begun anew, on a key
// script. True when the screen came back by itself; false when the program
// ended instead (for one, because the screen asked for more keys than given).
template <typename Screen>
bool screenComesBack(RunState& run, std::string_view keys, Screen screen) {
  beginRun(run);
  loadTestFont();
  auto parsed = parseKeyScript(keys);
  if (!parsed) throw std::runtime_error(parsed.error());
  startKeyboard(run, KeySource::Script, std::move(*parsed), nullptr);
  try {
    screen();
  } catch (const ProgramEnd&) {
    return false;
  }
  return true;
}

// Compares a dumped picture with tests/data/golden/<name>.png; returns "" when
// every pixel matches, else the size of the difference and the first pixels
// that differ. With VELQUARIN_UPDATE_GOLDEN set the golden is written instead.
inline const fs::path kGoldenFolder = fs::path(VELQUARIN_TEST_DATA) / "golden";

// Compares a dumped picture with the golden NAME.png; empty when they are the
// same. On a difference the dumped picture is left beside the golden one as
// NAME-ACTUAL.png, and the report names it.
inline std::string compareWithGolden(const fs::path& dumped, const std::string& name,
                                     const fs::path& folder = kGoldenFolder) {
  const fs::path golden = folder / (name + ".png");
  const fs::path actual = folder / (name + "-ACTUAL.png");
  std::error_code ignored;
  fs::remove(actual, ignored);
  if (std::getenv("VELQUARIN_UPDATE_GOLDEN")) {
    fs::create_directories(golden.parent_path());
    fs::copy_file(dumped, golden, fs::copy_options::overwrite_existing);
    return "";
  }
  if (!fs::exists(golden)) return "no golden picture " + golden.string();
  auto leaveActual = [&](const std::string& difference) {
    fs::copy_file(dumped, actual, fs::copy_options::overwrite_existing);
    return difference + "\n  the picture shown is " + actual.string();
  };
  const Picture want = readPng(golden);
  const Picture got = readPng(dumped);
  if (want.width_px != got.width_px || want.height_px != got.height_px) {
    return leaveActual("size " + std::to_string(got.width_px) + "x" + std::to_string(got.height_px) + ", golden " +
                       std::to_string(want.width_px) + "x" + std::to_string(want.height_px));
  }
  std::ostringstream report;
  int differing = 0;
  for (int y = 0; y < got.height_px; ++y) {
    for (int x = 0; x < got.width_px; ++x) {
      const int g = got.colourAt(x, y);
      const int w = want.colourAt(x, y);
      const auto at = static_cast<std::size_t>((y * got.width_px + x) * 3);
      if (g == w && got.rgb[at] == want.rgb[at] && got.rgb[at + 1] == want.rgb[at + 1] &&
          got.rgb[at + 2] == want.rgb[at + 2]) {
        continue;
      }
      if (++differing <= 40) report << "  (" << x << ", " << y << "): colour " << g << ", golden " << w << "\n";
    }
  }
  if (differing == 0) return "";
  return leaveActual(std::to_string(differing) + " pixels differ from " + golden.string() + ":\n" + report.str() +
                     (differing > 40 ? "  ..." : ""));
}

// Expects `text` (UTF-8) at (row, col) of the snapshot, all of it in `colour`.
inline void expectText(const Snapshot& shot, int row, int col, const std::string& text, int colour) {
  const int length = static_cast<int>(decodeUtf8(text).size());
  EXPECT_EQ(shot.text(row, col, length), text) << "row " << row << ", column " << col << "\n" << shot.screen();
  EXPECT_EQ(shot.picture.textColours(row, col, length), std::set<int>{colour})
      << "colour of \"" << text << "\" at row " << row << ", column " << col;
}

}  // namespace session
