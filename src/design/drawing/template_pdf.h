// The full-size paper template: a cover sheet first (the design's numbers,
// the map of the sheets, a legend and the steps), then the drawing tiled over
// sheets (see sheet_layout.h), written as a PDF by cairo, each page exactly
// the paper's size so that printing at actual size gives the curve full size.
// Only the sheets that carry part of a line to cut or of the curve are
// printed; the others are left out, and the rest keep their names.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "design/drawing/sheet_layout.h"
#include "design/model/parabola.h"
#include "design/model/path.h"
#include "result.h"

typedef struct _cairo cairo_t;

namespace velquarin::design {

enum class CurveSpan { Whole, Half };  // rim to rim, or vertex to one rim
enum class MeasureSystem { Metric, Imperial };  // a 10 mm grid and a 100 mm bar, or ½ in and 4 in

// The unit the template's labels are written in.
struct LabelUnit {
  std::string name = "mm";
  double mm_per_unit = 1.0;
  int decimals = 1;
  MeasureSystem system = MeasureSystem::Metric;
};

struct PetalSheets {
  Path outline;                          // one petal, laid flat
  std::vector<std::string> title_lines;  // on the cover, under the petal's sheets
};

// What the template draws.
struct TemplateContent {
  Parabola parabola{};
  CurveSpan span = CurveSpan::Whole;
  std::vector<Path> cut_lines;    // solid: the parabola itself, or the cut line offset from it
  std::vector<Path> guide_lines;  // dashed: the true parabola when the cut line is not it
  std::vector<Path> mark_lines;   // thin, in red: where each mirror strip's edge goes
  LabelUnit unit{};
  std::vector<std::string> title_lines;  // the design's numbers, on the cover
  std::optional<PetalSheets> petals;
  // When the PDF says it was made, in UTC as "2026-12-25T13:38:06Z" (empty:
  // cairo's own clock); the only thing in it that changes from run to run.
  std::string created_utc;
};

inline constexpr int kDefaultMaxSheets = 500;

struct TemplatePlan {
  SheetTiling drawing{};
  std::vector<long long> drawing_sheets;  // the sheets printed, as row-major indices in order
  std::optional<SheetTiling> petals;
  std::vector<long long> petal_sheets;
  // When the focus lies on no printed sheet: the sheet (of the drawing) that
  // gives it as a dimension from the vertex up the axis.
  std::optional<long long> focus_dimension_sheet;
  int cover_pages = 1;        // the cover, on more than one page only where one is too small for it
  long long sheet_count = 0;  // every page: the cover and the sheets printed
};

double calibrationBarMm(MeasureSystem system);
double gridPitchMm(MeasureSystem system);
// "must measure 100 mm: print at 100 % / actual size, no fit to page", or 4 in.
std::string calibrationCaption(MeasureSystem system);

// The part of the drawing's frame the template must show: the curves, the
// focus and its label, and a border.
RectMm drawingExtent(const TemplateContent& content);

// How far planTemplate counts the sheets before it gives up: a little past
// what the limit could let through.
long long sheetsCountedAtMost(int max_sheets);

// Tiles the drawing (and the petal, if any) and keeps the sheets it needs; a
// plan that needs more than `max_sheets` pages, the cover included, is refused
// with a line that says how many it needs.
Result<TemplatePlan> planTemplate(const TemplateContent& content, const SheetSettings& settings, int max_sheets,
                                  int cover_pages = 1);

// How many pages the cover takes: one, unless the paper is too small for it
// at a size that reads well.
int coverPages(const TemplateContent& content, const TemplatePlan& plan);

enum class SheetSet { Template, Petal };

// Where a sheet's name, map and calibration bar go: the first place on the
// sheet, its corners first, where they cover nothing drawn but the grid.
SheetFurniture templateFurniture(const TemplateContent& content, const TemplatePlan& plan, SheetSet set, int row,
                                 int column);

// What the sheets carry: everything, or the drawing alone without each
// sheet's name, map and bar (to see what those would cover).
enum class TemplateParts { Whole, DrawingOnly };

struct SheetSize {
  double width_mm = 0.0;
  double height_mm = 0.0;
};

// The template's pages one at a time, as the PDF has them and a printer is
// sent them: the cover, then the sheets printed in order. Holds references
// to the content and plan, which must outlive it.
class TemplatePages {
 public:
  TemplatePages(const TemplateContent& content, const TemplatePlan& plan, TemplateParts parts = TemplateParts::Whole);
  long long count() const;
  // The page as it lies: the paper, turned as the cover or the grid has it.
  SheetSize size(long long page) const;
  // Draws the page on a context in millimetres from its top-left corner.
  void draw(cairo_t* cr, long long page) const;

 private:
  struct Prepared;
  const TemplateContent& content_;
  const TemplatePlan& plan_;
  TemplateParts parts_ = TemplateParts::Whole;
  std::shared_ptr<const Prepared> prepared_;
};

enum class OverviewGrid { Hidden, Shown };
enum class OverviewPetal { Hidden, Shown };

struct OverviewMarks {
  OverviewGrid sheet_grid = OverviewGrid::Hidden;
  OverviewPetal petal = OverviewPetal::Hidden;  // the petal laid flat, right of the drawing (with its sheets)
  double receiver_diameter_mm = 0.0;  // 0: none drawn
  double thinnest_line_mm = 0.0;      // every line at least this wide (a pixel, on screen)
};

// The whole drawing on one surface, for a view on screen: the context in
// millimetres from the top-left corner of the area the sheets cover
// (plan.drawing.covered), with the printed sheets and their names over it
// when asked, and the petal (with its own sheets) to its right.
void drawTemplateOverview(cairo_t* cr, const TemplateContent& content, const TemplatePlan& plan,
                          const OverviewMarks& marks);

// The overview's size: the drawing's sheets, and the petal's beside them
// when it is shown and the template has one.
SheetSize overviewSize(const TemplateContent& content, const TemplatePlan& plan, const OverviewMarks& marks);

// The PDF handed to `sink` a piece at a time as cairo writes it: the cover,
// then the sheets printed in order. The first failure of the sink stops the
// drawing and is returned.
using PdfSink = std::function<Status(std::string_view)>;
Status writeTemplatePdf(const TemplateContent& content, const TemplatePlan& plan, const PdfSink& sink,
                        TemplateParts parts = TemplateParts::Whole);

// The whole PDF, in memory.
Result<std::string> renderTemplatePdf(const TemplateContent& content, const TemplatePlan& plan,
                                      TemplateParts parts = TemplateParts::Whole);

}  // namespace velquarin::design
