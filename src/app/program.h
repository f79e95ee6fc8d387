// The program entry: options, the platform, and one whole run.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "platform/presenters.h"
#include "services/keyboard.h"
#include "services/printer.h"
#include "services/run.h"

namespace velquarin {

enum class Presentation { Window, Headless };

struct ProgramOptions {
  Presentation presentation = Presentation::Window;
  std::optional<std::filesystem::path> keysFile;
  std::optional<std::filesystem::path> dumpDir;
  std::optional<std::filesystem::path> fontFile;  // default: the configured console font
  PrinterTarget printer;
  WindowSettings window;  // the renderer comes from VELQUARIN_RENDERER, read by runProgram
  std::size_t screenStackBytes = 0;  // 0: the default, large enough for a million open screens
  bool showHelp = false;
  bool showVersion = false;
};

struct UsageError {
  std::string message;
};
// The screens' command line: the usage error (status 2), the usage, or a run.
int screensCommand(const std::vector<std::string>& args);

std::variant<ProgramOptions, UsageError> parseOptions(const std::vector<std::string>& args);
std::string usageText();
// The name and the version, from the build's project version.
std::string versionText();

// Runs the program to its end as a new run; returns the exit status (0 for
// every ending the program takes itself, 1 for a platform failure such as no
// window or no font). A benchmark may watch the run's key waits.
int runProgram(const ProgramOptions& options, KeyWaitObserver observer = nullptr);
// The same on the given run, which keeps what the run left (for a test).
int runProgram(const ProgramOptions& options, RunState& run, KeyWaitObserver observer = nullptr);

// The program proper, once the platform is set up: start-up, the main menu and
// the ending, on the run given; returns the exit status of the ending the
// program took.
int runScreens(RunState& run);

}  // namespace velquarin
