// The report's text as the window updates it: only the lines a keystroke
// changed are replaced, so that the text view lays out and repaints those
// alone (a whole new text is laid out, read to a screen reader and painted
// anew, line by line).
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace velquarin::designer {

// A line of a text that is to read differently, by its index from 0.
struct LineChange {
  std::size_t line = 0;
  std::string text;
  bool operator==(const LineChange&) const = default;
};

// What turns `before` into `after` line by line (a line ends at '\n'), when
// both have as many lines; none when they have not, or when either holds a
// character a text view also ends a line at ('\r', U+2029): those take a
// whole new text.
std::optional<std::vector<LineChange>> lineChanges(const std::string& before, const std::string& after);

}  // namespace velquarin::designer
