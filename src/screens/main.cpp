#include <unistd.h>

#include <iostream>
#include <new>
#include <string>
#include <vector>

#include "platform/process_signals.h"
#include "screens/program.h"

int main(int argc, char** argv) {
  // Before anything is opened: a closed 0, 1 or 2 must not be taken by a file
  // or connection of the program's own.
  velquarin::ensureStandardDescriptors();
  velquarin::setProcessSignalPolicy();
  try {
    std::vector<std::string> args(argv + 1, argv + argc);
    auto parsed = parseOptions(args);
    if (auto* error = std::get_if<UsageError>(&parsed)) {
      std::cerr << "velquarin: " << error->message << " (try --help)\n";
      return 2;
    }
    const auto& options = std::get<ProgramOptions>(parsed);
    if (options.showHelp) {
      if (auto written = velquarin::writeWhole(STDOUT_FILENO, usageText()); !written) {
        std::cerr << "velquarin: cannot write the usage: " << written.error() << "\n";
        return 1;
      }
      return 0;
    }
    return runProgram(options);
  } catch (const std::bad_alloc&) {
    std::cerr << "velquarin: out of memory\n";
    return 1;
  }
}
