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
#include <vector>

#include "design/model/numbers.h"
#include "design/model/options.h"
#include "design/model/units.h"
#include "design/optics/tracer.h"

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
  int cover_pages = 1;
  SheetSetSummary template_sheets{};
  std::optional<SheetSetSummary> petal_sheets;  // after the template's, in their own grid
};

// "14 sheets of A4: a cover and 13 template sheets in 2 rows × 7 columns".
std::string pagesSentence(const PagesSummary& pages);

// Decimals printed for a length in each unit: a hundredth of a millimetre or
// finer, a few digits more than anyone can cut.
int lengthDecimals(Unit unit);

// The text report, one line each without its line end: the numbers, then
// what shaped the outputs (thickness, rib depth, kerf, hole...), the build
// list (ribs, reflector sheet, each cut part's overall size, the stock), and
// the template's sheets. Headings start at the left, rows are indented.
// With a trace, an "Optics" part ends it (and the JSON gains its `optics`
// object, null otherwise).
std::vector<std::string> reportLines(const DesignNumbers& numbers, const DesignOptions& options,
                                     const std::optional<PagesSummary>& pages,
                                     const optics::TraceResults* traced = nullptr);
// reportLines, each ended by a newline.
std::string textReport(const DesignNumbers& numbers, const DesignOptions& options,
                       const std::optional<PagesSummary>& pages, const optics::TraceResults* traced = nullptr);
// One JSON object, pretty-printed, ending in a newline; numbers carry full
// double precision (the shortest text that reads back to the same double).
std::string jsonReport(const DesignNumbers& numbers, const DesignOptions& options,
                       const std::optional<PagesSummary>& pages, const optics::TraceResults* traced = nullptr);

// The receiver kinds as the options and the JSON name them.
const char* receiverKindName(ReceiverKind kind);

}  // namespace velquarin::design
