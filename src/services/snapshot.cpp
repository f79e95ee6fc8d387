// Snapshots of the display: a PNG of what the window shows (painted by the one
// renderer, without the text cursor) and a UTF-8 text of
// its character rows. Mode 0 text comes straight from the cells; in mode 12 a
// cell is read back from its pixels by matching it against the font's glyphs.
#include "services/snapshot.h"

#include <array>
#include <bit>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <optional>
#include <span>
#include <string_view>
#include <unordered_map>

#include "services/code_page.h"
#include "services/font.h"
#include "services/graphics.h"
#include "services/palette_png.h"
#include "services/picture.h"
#include "services/run.h"

namespace velquarin {

namespace {

using GlyphRows = std::array<uint8_t, kCellHeightPx>;

}  // namespace

// Each glyph shape once, with the code it reads back as: codes 32 to 126 win
// over 24, which wins over the rest in code order.
struct SnapshotState::GlyphCodes {
  struct ShapeHash {
    std::size_t operator()(const GlyphRows& rows) const {
      uint64_t halves[2];
      std::memcpy(halves, rows.data(), sizeof halves);
      return std::hash<uint64_t>{}(halves[0] * 0x9E3779B97F4A7C15ull ^ halves[1]);
    }
  };
  Font shapes;
  std::unordered_map<GlyphRows, uint8_t, ShapeHash> codes;

  explicit GlyphCodes(const Font& from) : shapes(from) {
    auto add = [&](int code) { codes.emplace(shapes.glyphs[static_cast<std::size_t>(code)], static_cast<uint8_t>(code)); };
    for (int code = 32; code <= 126; ++code) add(code);
    add(24);
    for (int code = 0; code < 256; ++code) add(code);
  }
};

namespace {

// Each code's character as UTF-8.
const std::array<std::string, 256>& utf8Characters() {
  static const std::array<std::string, 256> characters = [] {
    std::array<std::string, 256> made;
    for (int code = 0; code < 256; ++code) made[static_cast<std::size_t>(code)] = cp437ToUtf8(static_cast<uint8_t>(code));
    return made;
  }();
  return characters;
}

constexpr std::string_view kNoCharacter = "\uFFFD";

constexpr uint64_t kEveryByte = 0x0101010101010101ull;

// Eight pixels, the first in the lowest byte.
uint64_t eightPixels(const uint8_t* at) {
  uint64_t eight = 0;
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(&eight, at, sizeof eight);
  } else {
    for (int x = 7; x >= 0; --x) eight = eight << 8 | at[x];
  }
  return eight;
}

// The character a mode-12 cell that is not all black shows, as UTF-8;
// `inked` is its pixel rows ORed together. Each row is read eight pixels at a
// time: its lit pixels as the bits of a glyph row, the first the highest.
std::string_view cellText(const Display& shown, int row, int col, uint64_t inked,
                          const SnapshotState::GlyphCodes& glyphs, const std::array<std::string, 256>& characters) {
  // With one colour in the cell, every lit pixel is the OR of them all.
  inked |= inked >> 32;
  inked |= inked >> 16;
  inked |= inked >> 8;
  const uint64_t ink = (inked & 0xFF) * kEveryByte;
  GlyphRows rows{};
  for (int y = 0; y < kCellHeightPx; ++y) {
    const uint64_t eight = eightPixels(&shown.pixels[pixelIndex(col * kCellWidthPx, row * kCellHeightPx + y)]);
    // The high bit of each byte that is not 0, then those bits one to a byte.
    const uint64_t lit = (((eight & 0x7F * kEveryByte) + 0x7F * kEveryByte) | eight) >> 7 & kEveryByte;
    if (eight != (lit * 0xFF & ink)) return kNoCharacter;  // more than one colour
    // Byte k's bit to bit 7 - k of the top byte.
    rows[static_cast<std::size_t>(y)] = static_cast<uint8_t>(lit * 0x8040201008040201ull >> 56);
  }
  const auto found = glyphs.codes.find(rows);
  return found == glyphs.codes.end() ? kNoCharacter : std::string_view(characters[found->second]);
}

// A fresh state swapped in rather than assigned: GCC 12 at -O3 takes the
// assigned temporary's vectors for uninitialised (-Wmaybe-uninitialized).
void resetSnapshots(SnapshotState& state) {
  SnapshotState fresh;
  std::swap(state, fresh);
}

}  // namespace

void startSnapshots(RunState& run, SnapshotWriter writer) {
  resetSnapshots(run.snapshots);
  run.snapshots.writer = std::move(writer);
}

void stopSnapshots(RunState& run) { resetSnapshots(run.snapshots); }

bool snapshotsFailed(const RunState& run) { return run.snapshots.failed; }

void snapshotDisplay(RunState& run) { snapshotDisplay(run.snapshots, run.display); }

void snapshotDisplay(SnapshotState& state, const Display& shown) {
  if (!state.writer || state.failed) return;
  ++state.written;
  char stem[16];
  std::snprintf(stem, sizeof stem, "%04d", state.written);
  // Without the cursor a mode-12 picture is the pixels' colour numbers, their
  // low four bits, which are all the encoder reads: no picture is painted.
  std::span<const uint8_t> colours(shown.pixels);
  std::optional<uint32_t> shownColours;
  if (shown.mode != 12) {
    paintPicture(shown, font(), state.picture, TextCursor::Left);
    colours = state.picture.colours;
    shownColours = textColoursShown(shown, font());
  }
  const auto png = state.encoder.encode(colours, kWidthPx, pictureHeight_px(shown), defaultPalette, shownColours);
  displayText(shown, state.text, state.glyphCodes);
  // Paint and encode, then write: the pair goes in whole or not at all.
  velquarin::Status written = velquarin::Done{};
  if (png) {
    const std::string_view pngBytes(reinterpret_cast<const char*>(png->data()), png->size());
    written = state.writer({{std::string(stem) + ".png", pngBytes}, {std::string(stem) + ".txt", state.text}});
  } else {
    written = velquarin::Failure{std::string(stem) + ".png: " + png.error()};
  }
  if (!written) {
    state.failed = true;
    std::cerr << "velquarin: cannot write the snapshot " << written.error() << "\n";
  }
}

std::string displayText(const Display& shown) {
  std::string text;
  std::shared_ptr<const SnapshotState::GlyphCodes> codes;
  displayText(shown, text, codes);
  return text;
}

void displayText(const Display& shown, std::string& text, std::shared_ptr<const SnapshotState::GlyphCodes>& codes) {
  const bool graphics = shown.mode == 12;
  const int rows = graphics ? kMode12Rows : kMode0Rows;
  if (graphics && (!codes || codes->shapes.glyphs != font().glyphs)) {
    codes = std::make_shared<const SnapshotState::GlyphCodes>(font());
  }
  const std::array<std::string, 256>& characters = utf8Characters();
  text.clear();
  for (int row = 0; row < rows; ++row) {
    if (graphics) {
      // Most cells are all black: the cells' eight-pixel rows, ORed together, find them at once.
      std::array<uint64_t, kTextCols> inked{};
      for (int y = 0; y < kCellHeightPx; ++y) {
        const uint8_t* line = &shown.pixels[pixelIndex(0, row * kCellHeightPx + y)];
        for (std::size_t col = 0; col < kTextCols; ++col) {
          uint64_t eight = 0;
          std::memcpy(&eight, line + col * kCellWidthPx, sizeof eight);
          inked[col] |= eight;
        }
      }
      for (int col = 0; col < kTextCols; ++col) {
        if (inked[static_cast<std::size_t>(col)] == 0) {
          text += ' ';
        } else {
          text += cellText(shown, row, col, inked[static_cast<std::size_t>(col)], *codes, characters);
        }
      }
    } else {
      for (int col = 0; col < kTextCols; ++col) text += characters[shown.cells[cellIndex(row, col)].code];
    }
    text += '\n';
  }
}

std::vector<uint8_t> displayColours(const Display& shown) {
  Picture picture;
  paintPicture(shown, font(), picture, TextCursor::Left);
  return std::move(picture.colours);
}

}  // namespace velquarin
