// The program's entry: picks the front door the arguments ask for.
#include <string>
#include <vector>

#include "app/program.h"

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  return screensCommand(args);
}
