/*
 * Compares two texts line by line in a single pass and collects the lines that differ, each with
 * its new text.
 */
#include "designer/report_lines.h"

#include <algorithm>
#include <string_view>

namespace velquarin::designer {

std::optional<std::vector<LineChange>> lineChanges(const std::string& before, const std::string& after) {
  const auto endsLinesOtherwise = [](const std::string& text) {
    return text.find('\r') != std::string::npos || text.find("\xE2\x80\xA9") != std::string::npos;
  };
  // Equal counts of '\n' let the loop below walk both texts in step, so one index names the same
  // line in each.
  if (endsLinesOtherwise(before) || endsLinesOtherwise(after) ||
      std::count(before.begin(), before.end(), '\n') != std::count(after.begin(), after.end(), '\n')) {
    return std::nullopt;
  }
  std::vector<LineChange> changes;
  std::size_t from_before = 0;
  std::size_t from_after = 0;
  for (std::size_t line = 0; from_after <= after.size(); ++line) {
    const std::size_t end_before = std::min(before.find('\n', from_before), before.size());
    const std::size_t end_after = std::min(after.find('\n', from_after), after.size());
    const std::string_view was(before.data() + from_before, end_before - from_before);
    const std::string_view is(after.data() + from_after, end_after - from_after);
    if (was != is) changes.push_back({line, std::string(is)});
    from_before = end_before + 1;
    from_after = end_after + 1;
  }
  return changes;
}

}  // namespace velquarin::designer
