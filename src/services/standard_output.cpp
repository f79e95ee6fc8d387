#include "services/standard_output.h"

#include <unistd.h>

#include <cerrno>

#include "services/text_screen.h"

namespace {
ConsoleFlags flags;

// Redirected output that cannot be written (a closed pipe, a full disk) is
// dropped: the program still goes on to its ending.
void writeAll(std::string_view text) {
  while (!text.empty()) {
    ssize_t written = ::write(STDOUT_FILENO, text.data(), text.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return;
    text.remove_prefix(static_cast<size_t>(written));
  }
}
}  // namespace

ConsoleFlags& consoleFlags() { return flags; }

void writeStandardOutput(std::string_view text) {
  if (flags.outputIsConsole) {
    teletypeWrite(text);
  } else {
    writeAll(text);
  }
}
