#include "services/standard_output.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "services/run.h"
#include "services/text_screen.h"

namespace velquarin {

namespace {

// Redirected output that cannot be written (a closed pipe, a full disk, a
// file at its size limit) is dropped: the program still goes on to its ending.
// The process never dies of such a write (see platform/console.h).
void writeAll(std::string_view text) { (void)velquarin::writeWhole(STDOUT_FILENO, text); }
}  // namespace

void writeStandardOutput(RunState& run, std::string_view text) {
  if (run.console.outputIsConsole) {
    teletypeWrite(run, text);
  } else {
    writeAll(text);
  }
}

bool endingTextShown(const ConsoleFlags& flags) { return flags.outputIsConsole || flags.shownInWindow; }

void writeEndingText(RunState& run, std::string_view text) {
  if (endingTextShown(run.console)) {
    teletypeWrite(run, text);
  } else {
    writeAll(text);
  }
}

Status writeWhole(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) {
      const int error = written < 0 ? errno : EIO;
      return Failure{std::strerror(error), error};
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return Done{};
}

}  // namespace velquarin
