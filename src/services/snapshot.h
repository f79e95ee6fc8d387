// Snapshots of the display for scripts and tests (--dump DIR): NNNN.png and
// NNNN.txt, numbered from 0001.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/dump_folder.h"
#include "services/display.h"

void startSnapshots(velquarin::DumpFolder folder);
void stopSnapshots();
// Writes the display as it stands, without the text cursor, as one pair of
// files or none; nothing when off. The first snapshot that cannot be written
// is named on standard error, and no later one is attempted.
void snapshotDisplay();
// True once a snapshot could not be written: the dump is incomplete.
bool snapshotsFailed();

// Pure parts: the text rows as UTF-8 (25 or 30 lines of exactly 80 characters,
// each ended by LF) and the RGB picture (640 x 480 in mode 12, 640 x 400 in mode 0).
std::string displayText(const Display& shown);
std::vector<uint8_t> displayRgb(const Display& shown);
