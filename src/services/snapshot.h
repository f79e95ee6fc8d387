// Snapshots of the display for scripts and tests (--dump DIR): NNNN.png and
// NNNN.txt, numbered from 0001.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "result.h"
#include "services/display.h"
#include "services/palette_png.h"
#include "services/picture.h"

namespace velquarin {

// One snapshot's files, handed to the writer the entry wires in (the dump
// folder), which puts every one of them in place or, failing, none of them
// and says why, naming the file.
struct SnapshotFile {
  std::string name;  // NNNN.png, NNNN.txt
  std::string_view bytes;
};
using SnapshotWriter = std::function<velquarin::Status(const std::vector<SnapshotFile>&)>;

// The snapshots' part of a run, with what one snapshot leaves for the next
// to use again: the picture, the PNG encoder and the glyphs read back.
struct SnapshotState {
  SnapshotWriter writer;  // none: no snapshots
  int written = 0;
  bool failed = false;
  Picture picture{kWidthPx, 0, {}};  // empty until the first snapshot paints one: most runs take none
  PalettePngEncoder encoder;
  struct GlyphCodes;
  std::shared_ptr<const GlyphCodes> glyphCodes;  // the font's, made at the first mode-12 snapshot
  std::string text;
};

struct RunState;

void startSnapshots(RunState& run, SnapshotWriter writer);
void stopSnapshots(RunState& run);
// Writes the display as it stands, without the text cursor, as one pair of
// files or none; nothing when off. The first snapshot that cannot be written
// is named on standard error, and no later one is attempted.
void snapshotDisplay(RunState& run);
// The same for the given snapshots and display (the frame's ending passes the
// run's own).
void snapshotDisplay(SnapshotState& state, const Display& shown);
// True once a snapshot could not be written: the dump is incomplete.
bool snapshotsFailed(const RunState& run);

// Pure parts: the text rows as UTF-8 (25 or 30 lines of exactly 80 characters,
// each ended by LF) and the picture in colour numbers 0 to 15, one byte a pixel
// (640 x 480 in mode 12, 640 x 400 in mode 0).
std::string displayText(const Display& shown);
// The same into `text`, reading mode-12 cells through `codes` (made for the
// font in use when null or made for another).
void displayText(const Display& shown, std::string& text, std::shared_ptr<const SnapshotState::GlyphCodes>& codes);
std::vector<uint8_t> displayColours(const Display& shown);

}  // namespace velquarin
