#include <iostream>
#include <string>
#include <vector>

#include "design/command.h"
#include "screens/program.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  if (!args.empty() && args[0] == "design") {
    return velquarin::design::runDesignCommand(std::vector<std::string>(args.begin() + 1, args.end()));
  }
  auto parsed = parseOptions(args);
  if (auto* error = std::get_if<UsageError>(&parsed)) {
    std::cerr << "velquarin: " << error->message << " (try --help)\n";
    return 2;
  }
  const auto& options = std::get<ProgramOptions>(parsed);
  if (options.showHelp) {
    std::cout << usageText();
    return 0;
  }
  return runProgram(options);
}
