// The design window's report updated line by line: the changes turn the old
// text into the new one, and a text whose lines do not pair up is written whole.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "designer/report_lines.h"

namespace {

using velquarin::designer::LineChange;
using velquarin::designer::lineChanges;

// The changes applied to `before`'s lines, as the window applies them to its view.
std::string applied(const std::string& before, const std::vector<LineChange>& changes) {
  std::vector<std::string> lines(1);
  for (const char c : before) {
    if (c == '\n') {
      lines.emplace_back();
    } else {
      lines.back() += c;
    }
  }
  for (const LineChange& change : changes) lines.at(change.line) = change.text;
  std::string text;
  for (std::size_t i = 0; i < lines.size(); ++i) text += (i == 0 ? "" : "\n") + lines[i];
  return text;
}

TEST(ReportLines, OnlyTheLinesThatDifferAreReplaced) {
  struct Case {
    std::string before;
    std::string after;
    std::vector<LineChange> changes;
  };
  const std::vector<Case> cases = {
      {"", "", {}},
      {"Width 3000 mm\nDepth 750 mm\n", "Width 3000 mm\nDepth 750 mm\n", {}},
      {"", "Width 3 m", {{0, "Width 3 m"}}},
      {"Width 3000 mm\nDepth 750 mm\nSheets 12", "Width 3001 mm\nDepth 750 mm\nSheets 14",
       {{0, "Width 3001 mm"}, {2, "Sheets 14"}}},
      // The last line, empty after the final newline, and a line emptied.
      {"a\nb\n", "a\n\nc", {{1, ""}, {2, "c"}}},
      {"Area 2.25 m²\nf/W 0.25", "Area 2.26 m²\nf/W 0.25", {{0, "Area 2.26 m²"}}},
  };
  for (const Case& c : cases) {
    const std::optional<std::vector<LineChange>> changes = lineChanges(c.before, c.after);
    ASSERT_TRUE(changes.has_value()) << c.before << " -> " << c.after;
    EXPECT_EQ(*changes, c.changes) << c.before << " -> " << c.after;
    EXPECT_EQ(applied(c.before, *changes), c.after);
  }
}

TEST(ReportLines, TextsWhoseLinesDoNotPairUpAreWrittenWhole) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"", "Width 3000 mm\n"},             // the design worked out at last
      {"Width 3000 mm\nDepth 750 mm", ""},  // and no longer
      {"a\nb", "a\nb\n"},
      {"a\nb", "a\r\nb"},  // a text view ends lines at '\r' and U+2029 too
      {"a\nb", "a\xE2\x80\xA9" "b\nc"},
      {"a\xE2\x80\xA9" "b", "a\xE2\x80\xA9" "c"},
  };
  for (const auto& [before, after] : cases) EXPECT_FALSE(lineChanges(before, after).has_value()) << after;
}

}  // namespace
