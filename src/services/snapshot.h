// Snapshots of the display for scripts and tests (--dump DIR): NNNN.png and
// NNNN.txt, numbered from 0001.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "services/display.h"

// The snapshots' part of a run.
struct SnapshotState {
  std::optional<std::filesystem::path> dir;  // none: no snapshots
  int written = 0;
  bool failureReported = false;
};

void startSnapshots(const std::filesystem::path& dir);
void stopSnapshots();
// Writes the display as it stands, without the text cursor; nothing when off.
void snapshotDisplay();

// Pure parts: the text rows as UTF-8 (25 or 30 lines of exactly 80 characters,
// each ended by LF) and the picture in colour numbers 0 to 15, one byte a pixel
// (640 x 480 in mode 12, 640 x 400 in mode 0).
std::string displayText(const Display& shown);
std::vector<uint8_t> displayColours(const Display& shown);
