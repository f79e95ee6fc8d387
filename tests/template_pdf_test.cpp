// The PDF template read back as a user's viewer would (poppler at 300 dpi):
// every page is the paper's size, every sheet carries its name and a
// calibration bar that measures exactly 100 mm (4 in), and the curve lies
// where the parabola puts it, to a fraction of a millimetre, on every sheet
// that shows it.
#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <string>
#include <vector>

#include "design/parabola.h"
#include "design/sheet_layout.h"
#include "design/template_pdf.h"
#include "pdf_support.h"

namespace {

using namespace velquarin::design;

constexpr double kDpi = 300.0;
// Half a pixel at 300 dpi is 0.042 mm; the ink's centre lands well within this.
constexpr double kPositionToleranceMm = 0.1;

struct DesignCase {
  const char* name;
  double focal_mm;
  double half_width_mm;
  CurveSpan span;
  LabelUnit unit;
  Paper paper;
};

const LabelUnit kMm{"mm", 1.0, 1, MeasureSystem::Metric};
const LabelUnit kCm{"cm", 10.0, 2, MeasureSystem::Metric};
const LabelUnit kM{"m", 1000.0, 4, MeasureSystem::Metric};
const LabelUnit kIn{"in", 25.4, 3, MeasureSystem::Imperial};
const LabelUnit kFt{"ft", 304.8, 4, MeasureSystem::Imperial};

const Paper kA4{"A4", 210.0, 297.0};
const Paper kA3{"A3", 297.0, 420.0};
const Paper kLetter{"Letter", 215.9, 279.4};
const Paper kLegal{"Legal", 215.9, 355.6};
const Paper kTabloid{"Tabloid", 279.4, 431.8};
const Paper kRoll{"610x914mm", 610.0, 914.0};

TemplateSpec specFor(const DesignCase& c) {
  TemplateSpec spec;
  spec.parabola = {c.focal_mm, c.half_width_mm};
  spec.span = c.span;
  spec.unit = c.unit;
  const double from_mm = c.span == CurveSpan::Whole ? -c.half_width_mm : 0.0;
  spec.cut_lines.push_back(parabolaPath(spec.parabola, from_mm, c.half_width_mm, 8));
  spec.title_lines = {"Velquarin design", "focal length  " + std::to_string(c.focal_mm)};
  return spec;
}

struct Rendered {
  TemplateSpec spec;
  TemplatePlan plan;
  std::string pdf;
};

Rendered renderCase(const DesignCase& c) {
  Rendered out;
  out.spec = specFor(c);
  auto plan = planTemplate(out.spec, SheetSettings{c.paper, 10.0, 10.0}, kDefaultMaxSheets);
  EXPECT_TRUE(plan.ok()) << c.name << ": " << (plan.ok() ? "" : plan.error());
  out.plan = *plan;
  auto pdf = renderTemplatePdf(out.spec, out.plan);
  EXPECT_TRUE(pdf.ok()) << c.name;
  out.pdf = *pdf;
  return out;
}

bool near(const PointMm& a, const PointMm& b, double distance_mm) {
  return std::hypot(a.x_mm - b.x_mm, a.y_mm - b.y_mm) < distance_mm;
}

bool inside(const RectMm& sheet_rect, const PointMm& at, double grow_mm) {
  return at.x_mm > sheet_rect.left_mm - grow_mm && at.x_mm < sheet_rect.right_mm + grow_mm &&
         at.y_mm > sheet_rect.top_mm - grow_mm && at.y_mm < sheet_rect.bottom_mm + grow_mm;
}

const DesignCase kDesigns[] = {
    {"small trough on A4", 100.0, 150.0, CurveSpan::Whole, kMm, kA4},
    {"small trough, half, on A4", 100.0, 150.0, CurveSpan::Half, kMm, kA4},
    {"90 degree rim in inches on Letter", 304.8, 609.6, CurveSpan::Whole, kIn, kLetter},
    {"shallow dish in cm on A3", 900.0, 400.0, CurveSpan::Whole, kCm, kA3},
    {"deep curve in feet on Legal, half", 60.0, 300.0, CurveSpan::Half, kFt, kLegal},
    {"long-focus trough in m on Tabloid", 1500.0, 700.0, CurveSpan::Whole, kM, kTabloid},
    {"large trough on a roll", 500.0, 1000.0, CurveSpan::Whole, kMm, kRoll},
};

class TemplatePdf : public testing::TestWithParam<DesignCase> {};

TEST_P(TemplatePdf, EveryPageIsThePaperWithItsNameAndATrueCalibrationBar) {
  {
    const DesignCase& c = GetParam();
    const Rendered rendered = renderCase(c);
    const pdf::Document document = pdf::load(rendered.pdf);
    ASSERT_TRUE(document.document);
    const SheetGrid& grid = rendered.plan.drawing.grid;
    ASSERT_EQ(document.pages(), grid.count());
    const double bar_mm = c.unit.system == MeasureSystem::Metric ? 100.0 : 101.6;
    const std::string caption = std::string("must measure ") +
                                (c.unit.system == MeasureSystem::Metric ? "100 mm" : "4 in") +
                                ": print at 100 % / actual size, no fit to page";
    for (int index = 0; index < document.pages(); ++index) {
      const auto page = document.page(index);
      const pdf::SizeMm size = pdf::pageSize(*page);
      const bool portrait = grid.orientation == SheetOrientation::Portrait;
      EXPECT_NEAR(size.width_mm, portrait ? c.paper.width_mm : c.paper.height_mm, 0.01);
      EXPECT_NEAR(size.height_mm, portrait ? c.paper.height_mm : c.paper.width_mm, 0.01);
      const std::string text = pdf::pageText(*page);
      EXPECT_NE(text.find(sheetLabel(index / grid.columns, index % grid.columns)), std::string::npos) << text;
      EXPECT_NE(text.find(caption), std::string::npos) << text;
      const pdf::Picture picture = pdf::render(*page, kDpi);
      const auto bar = pdf::findBar(picture, 80.0);
      ASSERT_TRUE(bar) << "page " << index + 1;
      EXPECT_NEAR(bar->length_mm, bar_mm, 0.1) << "page " << index + 1;
      EXPECT_GE(bar->thickness_mm, 2.0);
      EXPECT_LE(bar->thickness_mm, 5.0);
    }
  }
}

// Points along the curve, each looked for on every sheet that shows it (so
// the shared strips are checked on both sides), away from the marks and
// words printed near the curve.
TEST_P(TemplatePdf, TheCurveLiesOnTheParabolaOnEverySheet) {
  {
    const DesignCase& c = GetParam();
    const Rendered rendered = renderCase(c);
    const pdf::Document document = pdf::load(rendered.pdf);
    const SheetTiling& tiling = rendered.plan.drawing;
    const Parabola& parabola = rendered.spec.parabola;
    const double a_mm = parabola.half_width_mm;
    const double from_mm = c.span == CurveSpan::Whole ? -a_mm : 0.0;
    int measured = 0;
    for (int index = 0; index < document.pages(); ++index) {
      const int row = index / tiling.grid.columns;
      const int column = index % tiling.grid.columns;
      const RectMm window = sheetWindow(tiling, row, column);
      const SheetFurniture furniture = placeFurniture(tiling, row, column, c.unit.system == MeasureSystem::Metric ? 100.0 : 101.6);
      const auto marks = registrationMarks(tiling, row, column);
      const auto page = document.page(index);
      std::optional<pdf::Picture> picture;
      for (int i = 0; i <= 400; ++i) {
        const double x_mm = from_mm + (a_mm - from_mm) * i / 400.0;
        const PointMm on_curve{x_mm, heightAtMm(parabola, x_mm)};
        const double inset_mm = 3.0;
        if (on_curve.x_mm < window.left_mm + inset_mm || on_curve.x_mm > window.right_mm - inset_mm ||
            on_curve.y_mm < window.bottom_mm + inset_mm || on_curve.y_mm > window.top_mm - inset_mm) {
          continue;
        }
        if (std::abs(x_mm) < 1.5 || std::abs(std::abs(x_mm) - a_mm) < 5.0) continue;  // the axis, the rim marks
        bool clear = true;
        for (const PointMm& mark : marks) clear = clear && !near(mark, on_curve, 5.0);
        const PointMm on_sheet{10.0 + on_curve.x_mm - window.left_mm, 10.0 + window.top_mm - on_curve.y_mm};
        for (const RectMm& furniture_rect : {furniture.bar, furniture.map}) clear = clear && !inside(furniture_rect, on_sheet, 3.0);
        clear = clear && !inside({furniture.label_baseline.x_mm, furniture.label_baseline.y_mm - 8.0,
                                  furniture.label_baseline.x_mm + 25.0, furniture.label_baseline.y_mm + 1.0},
                                 on_sheet, 2.0);
        clear = clear && !(std::abs(on_curve.y_mm - parabola.focal_mm) < 5.0 && x_mm > 0.0 && x_mm < 90.0);
        if (!clear) continue;
        if (!picture) picture = pdf::render(*page, kDpi);
        const double slope = x_mm / (2.0 * parabola.focal_mm);
        const bool upright = std::abs(slope) <= 1.0;
        const auto crossing = pdf::findCrossing(*picture, on_sheet.x_mm, on_sheet.y_mm, upright, 2.0);
        ASSERT_TRUE(crossing) << sheetLabel(row, column) << " x = " << x_mm;
        EXPECT_NEAR(crossing->offset_mm, 0.0, kPositionToleranceMm) << sheetLabel(row, column) << " x = " << x_mm;
        ++measured;
        // The stroke across the scan is 0.3 mm wide across the curve.
        // Where a grid line runs along the scan its ink adds to the stroke's.
        const double pitch_mm = c.unit.system == MeasureSystem::Metric ? 10.0 : 12.7;
        const double along_mm = upright ? x_mm : on_curve.y_mm;
        if (std::abs(along_mm / pitch_mm - std::round(along_mm / pitch_mm)) * pitch_mm < 0.5) continue;
        const double across = upright ? 1.0 / std::sqrt(1.0 + slope * slope) : std::abs(slope) / std::sqrt(1.0 + slope * slope);
        EXPECT_NEAR(crossing->width_mm * across, 0.3, 0.08) << sheetLabel(row, column) << " x = " << x_mm;
      }
    }
    EXPECT_GT(measured, 100);
  }
}

std::string caseName(const testing::TestParamInfo<DesignCase>& info) {
  std::string name;
  for (const char* p = info.param.name; *p; ++p) {
    if (std::isalnum(static_cast<unsigned char>(*p))) name += *p;
  }
  return name;
}

INSTANTIATE_TEST_SUITE_P(Designs, TemplatePdf, testing::ValuesIn(kDesigns), caseName);

}  // namespace
