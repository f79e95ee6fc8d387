// Standard output: start-up messages and the fatal report. On the console it is
// written teletype fashion on the display; redirected, to the file or pipe.
#pragma once

#include <string_view>

#include "result.h"

namespace velquarin {

struct ConsoleFlags {
  bool inputIsConsole = true;
  bool outputIsConsole = true;
};
ConsoleFlags& consoleFlags();

// Writes text; "\r\n" is a line end.
void writeStandardOutput(std::string_view text);

// Writes all of `bytes` to the descriptor; the failure names the system's reason.
Status writeWhole(int fd, std::string_view bytes);

}  // namespace velquarin
