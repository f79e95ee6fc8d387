// The design's numbers as the user reads them: a text report with aligned
// labels, or one JSON object. Lengths are printed in the output unit, areas in
// its square, angles in degrees.
//
// The sheets of the full-size template are worked out by the template code,
// which hands them in as a PagesSummary: the text report then gains a
// "Template" part and the JSON its `pages` object; without one (no template
// asked for) the text leaves the part out and the JSON's `pages` is null.
#pragma once

#include <optional>
#include <string>

#include "design/model/numbers.h"
#include "design/model/units.h"

namespace velquarin::design {

// A set of sheets: its grid, and how many of the grid's sheets are printed.
struct SheetSetSummary {
  int rows = 0;
  int columns = 0;
  int sheets = 0;
};

struct PagesSummary {
  std::string paper;  // as the report names it: "a4", "letter", "610x914mm"...
  int count = 0;      // every page: the cover, the template's sheets and the petal's
  SheetSetSummary template_sheets{};
  std::optional<SheetSetSummary> petal_sheets;  // after the template's, in their own grid
};

// "14 sheets of A4: a cover and 13 template sheets in 2 rows × 7 columns".
std::string pagesSentence(const PagesSummary& pages);

std::string textReport(const DesignNumbers& numbers, Unit unit, const std::optional<PagesSummary>& pages);
// One JSON object, pretty-printed, ending in a newline; numbers carry full
// double precision (the shortest text that reads back to the same double).
std::string jsonReport(const DesignNumbers& numbers, Unit unit, const std::optional<PagesSummary>& pages);

}  // namespace velquarin::design
