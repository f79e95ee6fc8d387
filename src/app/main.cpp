// The program's entry: picks the front door the arguments ask for.
#include <malloc.h>

#include <iostream>
#include <new>
#include <string>
#include <vector>

#include "app/program.h"
#include "design/command.h"
#include "designer/designer_loader.h"
#include "platform/console.h"
#include "platform/cups_template_printer.h"

int main(int argc, char** argv) {
  // One malloc arena for both threads: a second one, for the screens' thread,
  // grows a page at a time with a system call for each.
  mallopt(M_ARENA_MAX, 1);
  // Before anything is opened: a closed 0, 1 or 2 must not be taken by a file
  // or connection of the program's own.
  velquarin::ensureStandardDescriptors();
  velquarin::setProcessSignalPolicy();
  try {
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (!args.empty() && args[0] == "design") {
      velquarin::CupsTemplatePrinter printer;
      velquarin::designer::ModuleDesignWindow window;
      velquarin::design::StandardDescriptors standard;
      for (int fd = 0; fd <= 2; ++fd) {
        standard.closed_at_start[static_cast<std::size_t>(fd)] = velquarin::standardDescriptorWasClosed(fd);
      }
      return velquarin::design::runDesignCommand(std::vector<std::string>(args.begin() + 1, args.end()), printer,
                                                 window, standard);
    }
    return velquarin::screensCommand(args);
  } catch (const std::bad_alloc&) {
    std::cerr << "velquarin: out of memory\n";
    return 1;
  }
}
