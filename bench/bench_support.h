// Helpers shared by the benchmarks: the program's font, running the real
// program as a child, and the key scripts the sessions use.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

// Reads the console font once and hands it to the display, as the program does at start.
void loadProgramFont();

struct ChildRun {
  double wall_s = 0;        // from just before the spawn to the child's end
  double cpu_s = 0;         // the child's own processor time, user and system
  long peakResident_kib = 0;  // the child's own peak resident memory
  double cpu_s = 0;         // the child's processor time, user and system
  int status = -1;          // exit status, or -1 when it did not exit normally
};
// Runs a program with standard input and output on /dev/null and waits for it.
ChildRun runChild(const std::vector<std::string>& argv);

// A file in a folder of this run's own, removed at exit.
std::filesystem::path benchFile(const std::string& name, const std::string& content);

// One tour through every screen, from the main menu's prompt back to a main
// menu's prompt; each line ends with Enter.
std::string sessionCycleKeys();
// How many screens one tour opens.
inline constexpr int kScreensPerCycle = 22;
// A whole session: `cycles` tours, then Quit from the main menu and the closing screen.
std::string sessionKeys(int cycles);

// The median of a set of figures (they are sorted in place).
double median(std::vector<double>& figures);
