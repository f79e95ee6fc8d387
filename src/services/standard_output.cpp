#include "services/standard_output.h"

#include <unistd.h>

#include "platform/console.h"
#include "services/text_screen.h"

namespace {
ConsoleFlags flags;

// Redirected output that cannot be written (a closed pipe, a full disk, a
// file at its size limit) is dropped: the program still goes on to its ending.
// The process never dies of such a write (see platform/console.h).
void writeAll(std::string_view text) { (void)velquarin::writeWhole(STDOUT_FILENO, text); }
}  // namespace

ConsoleFlags& consoleFlags() { return flags; }

void writeStandardOutput(std::string_view text) {
  if (flags.outputIsConsole) {
    teletypeWrite(text);
  } else {
    writeAll(text);
  }
}
