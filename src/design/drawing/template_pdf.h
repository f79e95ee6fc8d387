// The full-size paper template: the drawing tiled over sheets (see
// sheet_layout.h) and written as a PDF by cairo, each page exactly the
// paper's size so that printing at actual size gives the curve full size.
#pragma once

#include <optional>
#include <string>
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
  std::vector<std::string> title_lines;  // on the first petal sheet
};

// What the template draws.
struct TemplateContent {
  Parabola parabola{};
  CurveSpan span = CurveSpan::Whole;
  std::vector<Path> cut_lines;    // solid: the parabola itself, or the cut line offset from it
  std::vector<Path> guide_lines;  // dashed: the true parabola when the cut line is not it
  LabelUnit unit{};
  std::vector<std::string> title_lines;  // the design's numbers, on the first sheet
  std::optional<PetalSheets> petals;
};

inline constexpr int kDefaultMaxSheets = 500;

struct TemplatePlan {
  SheetTiling drawing{};
  std::optional<SheetTiling> petals;
  long long sheet_count = 0;
};

double calibrationBarMm(MeasureSystem system);
double gridPitchMm(MeasureSystem system);
// "must measure 100 mm: print at 100 % / actual size, no fit to page", or 4 in.
std::string calibrationCaption(MeasureSystem system);

// The part of the drawing's frame the template must show: the curves, the
// focus and its label, a border, and the band kept for the title block.
RectMm drawingExtent(const TemplateContent& content);

// Tiles the drawing (and the petal, if any); a plan that needs more than
// `max_sheets` sheets is refused with a line that says how many it needs.
Result<TemplatePlan> planTemplate(const TemplateContent& content, const SheetSettings& settings, int max_sheets);

enum class SheetSet { Template, Petal };

// Where a sheet's name, map and calibration bar go: the first corner of the
// sheet where they cover nothing drawn.
SheetFurniture templateFurniture(const TemplateContent& content, const TemplatePlan& plan, SheetSet set, int row,
                                 int column);

// Every sheet of the plan: the template's, row by row, then the petal's.
long long templateSheetCount(const TemplateContent& content, const TemplatePlan& plan);

struct SheetSize {
  double width_mm = 0.0;
  double height_mm = 0.0;
};
// The sheet numbered `index` from 0 as it lies: the paper, turned as the grid has it.
SheetSize templateSheetSize(const TemplatePlan& plan, long long index);

// The sheet numbered `index` from 0, as the PDF has it, on a context in
// millimetres from the sheet's top-left corner: a printer's page.
void drawTemplateSheet(cairo_t* cr, const TemplateContent& content, const TemplatePlan& plan, long long index);

enum class OverviewGrid { Hidden, Shown };

struct OverviewMarks {
  OverviewGrid sheet_grid = OverviewGrid::Hidden;
  double receiver_diameter_mm = 0.0;  // 0: none drawn
  double thinnest_line_mm = 0.0;      // every line at least this wide (a pixel, on screen)
};

// The whole drawing on one surface, for a view on screen: the context in
// millimetres from the top-left corner of the area the sheets cover
// (plan.drawing.covered), with the sheets and their names over it when asked.
void drawTemplateOverview(cairo_t* cr, const TemplateContent& content, const TemplatePlan& plan,
                          const OverviewMarks& marks);

// The whole PDF, in memory.
Result<std::string> renderTemplatePdf(const TemplateContent& content, const TemplatePlan& plan);

}  // namespace velquarin::design
