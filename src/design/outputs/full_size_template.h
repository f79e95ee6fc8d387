// The full-size template a design command asks for with --pdf or --print:
// the paper and sheet settings read from the options, the lines to draw (the
// parabola, or with --thickness the cut line over the dashed parabola, and the
// petal of a dish), the sheets they need, and the PDF itself.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "design/drawing/template_pdf.h"
#include "design/model/numbers.h"
#include "design/model/options.h"
#include "design/model/path.h"
#include "design/outputs/report.h"
#include "result.h"

namespace velquarin::design {

// What the PDF draws, laid out on its sheets.
struct LaidOutTemplate {
  TemplateContent content;
  TemplatePlan plan;
};

struct FullSizeTemplate {
  Paper paper{};
  PagesSummary pages{};
  // Shared, so that a writer of the PDF handed out may outlive this.
  std::shared_ptr<const LaidOutTemplate> laid_out;
  // The PDF, drawn as it is written, a piece at a time (the same bytes every time).
  Status writePdf(const PdfSink& sink) const;
  // The whole PDF, in memory.
  Result<std::string> pdf() const;
};

// What the PDF draws, before its cover lines are filled in.
TemplateContent templateContent(const DesignOptions& options, const DesignNumbers& numbers);
SheetSettings sheetSettings(const DesignOptions& options, const Paper& paper);
// The paper asked for, else the system's.
Result<Paper> templatePaper(const DesignOptions& options);

// The report's summary of a plan's sheets.
PagesSummary pagesSummary(const Paper& paper, const TemplatePlan& plan);

// The sheet settings on the paper, and whether the sheets the template needs
// at the least already pass --max-sheets: worked out from the design's
// numbers alone, before any outline is fitted, so that a huge design is
// refused at once. A failure is one line naming the option (a usage error).
Status checkTemplateSize(const DesignOptions& options, const DesignNumbers& numbers, const Paper& paper);

// The sheets of `content` on `paper` with the cover's lines filled in (the
// report, with these pages in it), on as many cover pages as they take.
struct CoveredPlan {
  TemplatePlan plan;
  PagesSummary pages;
};
Result<CoveredPlan> planWithCover(const DesignOptions& options, const DesignNumbers& numbers, const Paper& paper,
                                  TemplateContent& content);

// Everything above, the cover carrying the text report with the pages in
// it. A failure is one line naming the option (a usage error).
Result<FullSizeTemplate> buildFullSizeTemplate(const DesignOptions& options, const DesignNumbers& numbers);
// The same on the paper already worked out (the system's is read only once).
Result<FullSizeTemplate> buildFullSizeTemplate(const DesignOptions& options, const DesignNumbers& numbers,
                                               const Paper& paper);

}  // namespace velquarin::design
