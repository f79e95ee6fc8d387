/*
 * Turns a design's options and computed numbers into a printable template: a cover, the curve's
 * sheets and, for a dish with petals, the petal's sheets. The paper comes first, then a cheap
 * lower bound on the sheet count, then the lines to draw, then the plan that spreads them over
 * sheets. The cover text quotes page counts, so it is written after planning and belongs to that
 * plan. The finished content and plan are frozen together in one shared object, from which both
 * PDF functions draw. The first step that fails ends the build with its failure.
 */
#include "design/outputs/full_size_template.h"

#include <algorithm>
#include <cmath>
#include <ctime>
#include <limits>
#include <sstream>

#include "design/drawing/template_lines.h"

namespace velquarin::design {

Result<Paper> templatePaper(const DesignOptions& options) {
  if (options.paper.empty()) return systemPaper();
  return parsePaper(options.paper, options.unit);
}

SheetSettings sheetSettings(const DesignOptions& options, const Paper& paper) {
  return {paper, options.margin_mm, options.overlap_mm};
}

TemplateContent templateContent(const DesignOptions& options, const DesignNumbers& numbers) {
  TemplateContent content;
  content.parabola = numbers.parabola;
  content.span = options.extent == Extent::Half ? CurveSpan::Half : CurveSpan::Whole;
  const Unit unit = options.unit;
  // As many decimals as the report prints.
  const int decimals = unit == Unit::Millimetre ? 2 : unit == Unit::Centimetre ? 3 : unit == Unit::Inch ? 4 : 5;
  // Two decimals of a millimetre and three of a centimetre both resolve 0.01 mm; four of an inch
  // resolve 0.00254 mm.
  content.unit = {std::string(unitName(unit)), mmPerUnit(unit), decimals,
               isImperial(unit) ? MeasureSystem::Imperial : MeasureSystem::Metric};
  // A thickness or rib depth that was not given goes in as 0 mm.
  TemplateLines lines = templateLines(numbers.parabola, content.span, options.thickness_mm.value_or(0.0),
                                      options.rib_depth_mm.value_or(0.0));
  content.cut_lines = std::move(lines.cut_lines);
  content.guide_lines = std::move(lines.guide_lines);
  if (numbers.strips) {
    content.mark_lines = stripTickPaths(numbers.parabola, numbers.strips->layout,
                                        content.span == CurveSpan::Half ? TickSides::RightHalf : TickSides::Both);
  }
  // The same condition as in checkTemplateSize: if the two differed, the early sheet count would
  // include petal sheets that are not drawn, or miss ones that are.
  if (numbers.petals && options.shape == Shape::Dish) {
    PetalSheets petals;
    const bool stiff = numbers.petals->form == PetalForm::Stiff;
    // The outline takes the hole's radius, so a 50 mm hole goes in as 25; without a hole it is 0.
    petals.outline = petalOutline(numbers.parabola, numbers.petals->count, options.hole_diameter_mm.value_or(0.0) / 2.0,
                                  numbers.petals->form);
    // Reads content.unit, which must be filled in by now. With inches, 254 mm becomes 254 / 25.4,
    // printed as 10.0000 and the unit's name.
    const auto length = [&](double value_mm) {
      std::ostringstream text;
      text.precision(content.unit.decimals);
      text << std::fixed << value_mm / content.unit.mm_per_unit << ' ' << content.unit.name;
      return text.str();
    };
    petals.title_lines = {
        "One petal (gore) of the dish, laid flat: cut " + std::to_string(numbers.petals->count) + " like it.",
        (options.hole_diameter_mm ? "Length along the curve, from the edge of the " +
                                        length(*options.hole_diameter_mm) + " hole to the rim: "
                                  : std::string("Length along the curve, vertex to rim: ")) +
            length(numbers.petals->length_mm),
        "Width at the rim: " + length(numbers.petals->max_width_mm),
        "The centre line runs up the middle; bend each petal to the curve.",
    };
    // Replaces all four lines above: a stiff petal is measured to its tip, and its greatest width
    // is not said to lie at the rim.
    if (stiff) {
      petals.title_lines = {
          "One stiff petal of the dish, laid flat: cut " + std::to_string(numbers.petals->count) + " like it.",
          (options.hole_diameter_mm ? "Length along the centre line, from the edge of the " +
                                          length(*options.hole_diameter_mm) + " hole to the tip: "
                                    : std::string("Length along the centre line, vertex to tip: ")) +
              length(numbers.petals->length_mm),
          "Widest: " + length(numbers.petals->max_width_mm),
          "Bend each petal along its centre line only; it stays straight across.",
      };
    }
    content.petals = std::move(petals);
  }
  return content;
}

PagesSummary pagesSummary(const Paper& paper, const TemplatePlan& plan) {
  PagesSummary pages;
  pages.paper = paper.name;
  // No more than --max-sheets, itself an int.
  pages.count = static_cast<int>(plan.sheet_count);
  pages.cover_pages = plan.cover_pages;
  // The number of sheets is taken from the plan's list, not from rows times columns, so the two
  // need not agree.
  pages.template_sheets = {plan.drawing.grid.rows, plan.drawing.grid.columns,
                           static_cast<int>(plan.drawing_sheets.size())};
  if (plan.petals) {
    pages.petal_sheets = SheetSetSummary{plan.petals->grid.rows, plan.petals->grid.columns,
                                         static_cast<int>(plan.petal_sheets.size())};
  }
  return pages;
}

namespace {

// Clamped before the cast, so a limit of 3000000000 becomes the largest int instead of wrapping.
int maxSheets(const DesignOptions& options) {
  return static_cast<int>(std::min<long long>(options.max_sheets, std::numeric_limits<int>::max()));
}

}  // namespace

// Gives a lower bound only: extra cover pages and the thickness and rib lines are not counted, so
// a design that passes here can still be refused by planTemplate.
Status checkTemplateSize(const DesignOptions& options, const DesignNumbers& numbers, const Paper& paper) {
  const SheetSettings settings = sheetSettings(options, paper);
  const MeasureSystem system = isImperial(options.unit) ? MeasureSystem::Imperial : MeasureSystem::Metric;
  if (Status checked = checkSheetSettings(settings, calibrationBarMm(system)); !checked) return checked;
  // The parabola is always drawn, from rim to rim or vertex to rim, and the
  // petal on sheets of its own; each sheet count is a whole number.
  const Parabola& parabola = numbers.parabola;
  // A half width of 600 mm spans 1200 mm for the whole curve and 600 mm for half of it.
  const double across_mm = (options.extent == Extent::Half ? 1.0 : 2.0) * parabola.half_width_mm;
  // The 1 is the cover page. A curve needing at least 3.2 sheets and a petal needing 1.5 give 1 +
  // 4 + 2 = 7. The sum stays a double because a huge design could overflow an integer.
  double least = 1.0 + std::ceil(leastSheetsSpanned(across_mm, depthMm(parabola), settings));
  if (numbers.petals && options.shape == Shape::Dish) {
    least += std::ceil(leastSheetsSpanned(numbers.petals->max_width_mm, numbers.petals->length_mm, settings));
  }
  // Past what planTemplate would count, its refusal is given now, in its words.
  const int max_sheets = maxSheets(options);
  const long long most = sheetsCountedAtMost(max_sheets);
  if (least <= static_cast<double>(most)) return Done{};
  const std::string needed = "over " + std::to_string(least > kMostSheetsAlong ? kMostSheetsAlong : most);
  return Failure{"--pdf: the template needs " + needed + " sheets of " + paper.name + ", more than the limit of " +
                 std::to_string(max_sheets) + " (--max-sheets N raises it)"};
}

// The report on the cover states the page counts, and its length can change them, so planning may
// take two passes. `content` is changed on the way: its title lines end up matching the returned
// plan.
Result<CoveredPlan> planWithCover(const DesignOptions& options, const DesignNumbers& numbers, const Paper& paper,
                                  TemplateContent& content) {
  const int max_sheets = maxSheets(options);
  Result<TemplatePlan> plan = planTemplate(content, sheetSettings(options, paper), max_sheets);
  if (!plan) return plan.failure();
  content.title_lines = reportLines(numbers, options, pagesSummary(paper, *plan));
  // Paper too small for the cover on one page takes more, which the report counts.
  if (const int cover_pages = coverPages(content, *plan); cover_pages > 1) {
    // The second plan is held to the same limit, so it can fail where the first succeeded.
    plan = planTemplate(content, sheetSettings(options, paper), max_sheets, cover_pages);
    if (!plan) return plan.failure();
    // The first report quoted the old plan's pages, so it is made again from the new one.
    content.title_lines = reportLines(numbers, options, pagesSummary(paper, *plan));
  }
  return CoveredPlan{*plan, pagesSummary(paper, *plan)};
}

Result<FullSizeTemplate> buildFullSizeTemplate(const DesignOptions& options, const DesignNumbers& numbers) {
  const Result<Paper> paper = templatePaper(options);
  if (!paper) return paper.failure();
  return buildFullSizeTemplate(options, numbers, *paper);
}

Result<FullSizeTemplate> buildFullSizeTemplate(const DesignOptions& options, const DesignNumbers& numbers,
                                               const Paper& paper) {
  // Has to come before templateContent, which does the costly outline work.
  if (Status fits = checkTemplateSize(options, numbers, paper); !fits) return fits.failure();
  TemplateContent content = templateContent(options, numbers);
  // Fills in the title lines of `content`, so it must run before `content` is moved into the
  // shared object below.
  Result<CoveredPlan> planned = planWithCover(options, numbers, paper, content);
  if (!planned) return planned.failure();
  FullSizeTemplate made;
  made.paper = paper;
  made.pages = planned->pages;
  // Always in UTC, so that the time zone changes no byte of the file.
  const std::time_t now = std::time(nullptr);
  std::tm utc{};
  gmtime_r(&now, &utc);
  char created[32];
  // A four-digit year gives 20 characters and the terminator, well within the 32 bytes.
  std::strftime(created, sizeof created, "%Y-%m-%dT%H:%M:%SZ", &utc);
  content.created_utc = created;
  // `content` and the plan are moved from here and must not be read afterwards; the page summary
  // was copied out above. The creation time is stored with them, so drawing again does not change
  // it.
  made.laid_out = std::make_shared<const LaidOutTemplate>(LaidOutTemplate{std::move(content), std::move(planned->plan)});
  return made;
}

// Needs `laid_out` to be set, as buildFullSizeTemplate does; a default-made FullSizeTemplate holds
// a null pointer. The same goes for pdf().
Status FullSizeTemplate::writePdf(const PdfSink& sink) const {
  return writeTemplatePdf(laid_out->content, laid_out->plan, sink);
}

Result<std::string> FullSizeTemplate::pdf() const { return renderTemplatePdf(laid_out->content, laid_out->plan); }

}  // namespace velquarin::design
