// The program's entry: picks the front door the arguments ask for.
#include <string>
#include <vector>

#include "app/program.h"
#include "design/command.h"

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (!args.empty() && args[0] == "design") {
    return velquarin::design::runDesignCommand(std::vector<std::string>(args.begin() + 1, args.end()));
  }
  return screensCommand(args);
}
