// Placeholder until this unit is written: the operations the ending steps use do
// nothing, every other one stops the program.
#include "services/snapshot.h"

#include <cstdlib>

void startSnapshots(const std::filesystem::path&) {}
void stopSnapshots() {}
void snapshotDisplay() {}
std::string displayText(const Display&) { std::abort(); }
std::vector<uint8_t> displayRgb(const Display&) { std::abort(); }
