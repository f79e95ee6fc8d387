// Placeholder until this unit is written: every operation stops the program.
#include "services/snapshot.h"

#include <cstdlib>

void startSnapshots(const std::filesystem::path&) { std::abort(); }
void stopSnapshots() { std::abort(); }
void snapshotDisplay() { std::abort(); }
std::string displayText(const Display&) { std::abort(); }
std::vector<uint8_t> displayRgb(const Display&) { std::abort(); }
