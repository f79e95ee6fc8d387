// Standard output: start-up messages and the fatal report. On the console it is
// written teletype fashion on the display; redirected, to the file or pipe.
#pragma once

#include <string_view>

#include "result.h"

namespace velquarin {

struct ConsoleFlags {
  bool inputIsConsole = true;
  bool outputIsConsole = true;
  // The display is on view in a window: the ending's texts are shown there
  // whatever standard output is (started from a desktop menu, it goes nowhere
  // anyone sees).
  bool shownInWindow = false;
};
struct RunState;

// Writes text; "\r\n" is a line end.
void writeStandardOutput(RunState& run, std::string_view text);

// The fatal report, the break and the ending's key wait: as standard output,
// except that in a window they are always shown on the display.
void writeEndingText(RunState& run, std::string_view text);
// Whether the display shows the ending's texts: standard output is the
// console, or the program shows a window.
bool endingTextShown(const ConsoleFlags& flags);

// Writes all of `bytes` to the descriptor; the failure names the system's reason.
Status writeWhole(int fd, std::string_view bytes);

}  // namespace velquarin
