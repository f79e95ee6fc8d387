// The PDF template read back as a user's viewer would (poppler at 300 dpi):
// every page is the paper's size, the cover and every sheet carry a
// calibration bar that measures exactly 100 mm (4 in), every sheet its name,
// and the curve lies where the parabola puts it, to a fraction of a
// millimetre, on every sheet that shows it.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cctype>
#include <cmath>
#include <ostream>
#include <string>
#include <vector>

#include "design/drawing/outlines.h"
#include "design/drawing/sheet_layout.h"
#include "design/drawing/template_pdf.h"
#include "design/model/numbers.h"
#include "design/model/parabola.h"
#include "design/option_parsing.h"
#include "design/outputs/full_size_template.h"
#include "pdf_support.h"
#include "process_support.h"

using namespace velquarin;

namespace {

using namespace velquarin::design;

constexpr double kDpi = 300.0;
// Half a pixel at 300 dpi is 0.042 mm; the ink's centre lands well within this.
constexpr double kPositionToleranceMm = 0.1;

struct DesignCase {
  const char* name;
  std::vector<std::string> args;  // of velquarin design, besides --pdf and --json
  // Worked out by hand from the arguments:
  double focal_mm;
  double half_width_mm;
  CurveSpan span;
  MeasureSystem system;
  double thickness_mm = 0.0;
};

// The program run as a user runs it: the PDF it writes and the pages its JSON
// report gives; and the sheets the template code lays out for the same
// options, to know where each sheet's window onto the drawing lies.
struct Rendered {
  std::string pdf;
  nlohmann::json pages;
  TemplateContent content;
  TemplatePlan plan;
};

Rendered renderCase(const DesignCase& c) {
  session::Scratch scratch;
  const std::string file = (scratch / "template.pdf").string();
  std::vector<std::string> args{"design"};
  args.insert(args.end(), c.args.begin(), c.args.end());
  args.insert(args.end(), {"--pdf", file, "--json"});
  session::ProcessRun process;
  process.args = args;
  const session::Outcome outcome = session::runProcess(process);
  Rendered out;
  EXPECT_EQ(outcome.status, 0) << session::describe(outcome);
  EXPECT_EQ(outcome.err, "");
  out.pdf = session::readFile(file);
  out.pages = nlohmann::json::parse(outcome.out, nullptr, false)["pages"];

  const auto parsed = parseDesignOptions({args.begin() + 1, args.end()});
  EXPECT_TRUE(parsed.ok());
  const auto numbers = designNumbers(parsed->options);
  const auto paper = templatePaper(parsed->options);
  EXPECT_TRUE(numbers.ok() && paper.ok());
  out.content = templateContent(parsed->options, *numbers);
  const auto plan = planTemplate(out.content, sheetSettings(parsed->options, *paper), kDefaultMaxSheets);
  EXPECT_TRUE(plan.ok());
  out.plan = *plan;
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
    {"small trough on A4", {"--width", "300", "--focal", "100", "--paper", "a4"}, 100.0, 150.0, CurveSpan::Whole,
     MeasureSystem::Metric},
    {"small trough, half, on A4", {"--width", "300", "--focal", "100", "--paper", "A4", "--half"}, 100.0, 150.0,
     CurveSpan::Half, MeasureSystem::Metric},
    {"90 degree rim in inches on Letter", {"--width", "48in", "--rim-angle", "90", "--unit", "in", "--paper", "letter"},
     304.8, 609.6, CurveSpan::Whole, MeasureSystem::Imperial},
    {"shallow dish in cm on A3", {"--dish", "--width", "80", "--focal", "90", "--unit", "cm", "--paper", "a3"}, 900.0,
     400.0, CurveSpan::Whole, MeasureSystem::Metric},
    {"deep curve in feet on Legal, half",
     {"--width", "600mm", "--depth", "375mm", "--unit", "ft", "--paper", "legal", "--half"}, 60.0, 300.0,
     CurveSpan::Half, MeasureSystem::Imperial},
    {"long-focus trough in m on Tabloid", {"--width", "1.4", "--focal", "1.5", "--unit", "m", "--paper", "tabloid"},
     1500.0, 700.0, CurveSpan::Whole, MeasureSystem::Metric},
    {"large trough on a roll", {"--width", "2m", "--focal", "500", "--paper", "610x914mm"}, 500.0, 1000.0,
     CurveSpan::Whole, MeasureSystem::Metric},
    {"cut line 3 mm behind the mirror on A4",
     {"--width", "400", "--focal", "150", "--thickness", "3", "--paper", "a4"}, 150.0, 200.0, CurveSpan::Whole,
     MeasureSystem::Metric, 3.0},
    {"narrow margin, wide overlap on A4",
     {"--width", "500", "--focal", "120", "--margin", "6mm", "--overlap", "1.5cm", "--paper", "a4"}, 120.0, 250.0,
     CurveSpan::Whole, MeasureSystem::Metric},
    {"half rib on Letter",
     {"--width", "400", "--focal", "150", "--thickness", "3", "--rib-depth", "40", "--half", "--paper", "letter"},
     150.0, 200.0, CurveSpan::Half, MeasureSystem::Metric, 3.0},
};

class TemplatePdf : public testing::TestWithParam<DesignCase> {};

TEST_P(TemplatePdf, EveryPageIsThePaperWithItsNameAndATrueCalibrationBar) {
  {
    const DesignCase& c = GetParam();
    const Rendered rendered = renderCase(c);
    const pdf::Document document = pdf::load(rendered.pdf);
    ASSERT_TRUE(document.document);
    const SheetGrid& grid = rendered.plan.drawing.grid;
    const std::vector<long long>& kept = rendered.plan.drawing_sheets;
    ASSERT_EQ(document.pages(), 1 + static_cast<int>(kept.size()));
    EXPECT_EQ(rendered.pages["count"], document.pages());
    EXPECT_EQ(rendered.pages["rows"], grid.rows);
    EXPECT_EQ(rendered.pages["columns"], grid.columns);
    EXPECT_EQ(rendered.pages["template"], (nlohmann::json{{"rows", grid.rows}, {"columns", grid.columns},
                                                          {"sheets", static_cast<int>(kept.size())}}));
    EXPECT_EQ(rendered.pages["petals"].is_null(), !rendered.plan.petals);
    const Paper& paper = rendered.plan.drawing.settings.paper;
    EXPECT_EQ(rendered.pages["paper"], paper.name);
    const double bar_mm = c.system == MeasureSystem::Metric ? 100.0 : 101.6;
    const std::string caption = std::string("must measure ") +
                                (c.system == MeasureSystem::Metric ? "100 mm" : "4 in") +
                                ": print at 100 % / actual size, no fit to page";
    for (int index = 0; index < document.pages(); ++index) {
      const auto page = document.page(index);
      const pdf::SizeMm size = pdf::pageSize(*page);
      // The cover stands upright on the paper; the sheets lie as the grid has them.
      const bool portrait = index == 0 || grid.orientation == SheetOrientation::Portrait;
      EXPECT_NEAR(size.width_mm, portrait ? paper.width_mm : paper.height_mm, 0.01);
      EXPECT_NEAR(size.height_mm, portrait ? paper.height_mm : paper.width_mm, 0.01);
      const std::string text = pdf::pageText(*page);
      if (index > 0) {
        const long long sheet = kept[static_cast<size_t>(index - 1)];
        EXPECT_NE(text.find(sheetLabel(static_cast<int>(sheet / grid.columns), static_cast<int>(sheet % grid.columns))),
                  std::string::npos)
            << text;
      }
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

// Points along the line to cut (the parabola, or its offset by the
// thickness), each looked for on every sheet that shows it, so the shared
// strips are checked on both sides; away from the marks and words printed
// near the line. With a thickness the dashed parabola runs 3 mm off, out of
// the reach of the search.
TEST_P(TemplatePdf, TheCutLineLiesWhereTheCurvePutsItOnEverySheet) {
  {
    const DesignCase& c = GetParam();
    const Rendered rendered = renderCase(c);
    const pdf::Document document = pdf::load(rendered.pdf);
    const SheetTiling& tiling = rendered.plan.drawing;
    const Parabola parabola{c.focal_mm, c.half_width_mm};
    const double a_mm = parabola.half_width_mm;
    const double from_mm = c.span == CurveSpan::Whole ? -a_mm : 0.0;
    int measured = 0;
    for (int index = 1; index < document.pages(); ++index) {
      const long long sheet = rendered.plan.drawing_sheets[static_cast<size_t>(index - 1)];
      const int row = static_cast<int>(sheet / tiling.grid.columns);
      const int column = static_cast<int>(sheet % tiling.grid.columns);
      const RectMm window = sheetWindow(tiling, row, column);
      const SheetFurniture furniture = templateFurniture(rendered.content, rendered.plan, SheetSet::Template, row, column);
      const auto marks = registrationMarks(tiling, row, column);
      const auto page = document.page(index);
      std::optional<pdf::Picture> picture;
      for (int i = 0; i <= 400; ++i) {
        const double x_mm = from_mm + (a_mm - from_mm) * i / 400.0;
        // The line to cut along: the parabola, or its offset by the thickness.
        const PointMm on_curve = offsetPointMm(parabola, c.thickness_mm, x_mm);
        const double inset_mm = 3.0;
        if (on_curve.x_mm < window.left_mm + inset_mm || on_curve.x_mm > window.right_mm - inset_mm ||
            on_curve.y_mm < window.bottom_mm + inset_mm || on_curve.y_mm > window.top_mm - inset_mm) {
          continue;
        }
        if (std::abs(x_mm) < 1.5 || std::abs(std::abs(x_mm) - a_mm) < 5.0) continue;  // the axis, the rims
        bool clear = true;
        for (const PointMm& mark : marks) clear = clear && !near(mark, on_curve, 5.0);
        const double margin_mm = tiling.settings.margin_mm;
        const PointMm on_sheet{margin_mm + on_curve.x_mm - window.left_mm, margin_mm + window.top_mm - on_curve.y_mm};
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
        const double pitch_mm = c.system == MeasureSystem::Metric ? 10.0 : 12.7;
        // So does one crossing the scan right beside the stroke, as the line y = 0 by the vertex.
        const auto onGrid = [&](double at_mm, double within_mm) {
          return std::abs(at_mm / pitch_mm - std::round(at_mm / pitch_mm)) * pitch_mm < within_mm;
        };
        if (onGrid(upright ? on_curve.x_mm : on_curve.y_mm, 0.5)) continue;
        if (onGrid(upright ? on_curve.y_mm : on_curve.x_mm, 0.6)) continue;
        const double across = upright ? 1.0 / std::sqrt(1.0 + slope * slope) : std::abs(slope) / std::sqrt(1.0 + slope * slope);
        EXPECT_NEAR(crossing->width_mm * across, 0.3, 0.08) << sheetLabel(row, column) << " x = " << x_mm;
      }
    }
    EXPECT_GT(measured, 100);
  }
}

// Runs of spaces and line ends as one space, as text read back from a page
// comes apart at columns.
std::string words(const std::string& text) {
  std::string out;
  for (const char c : text) {
    const bool space = std::isspace(static_cast<unsigned char>(c)) != 0;
    if (space && (out.empty() || out.back() == ' ')) continue;
    out += space ? ' ' : c;
  }
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

// The words on the pages, as a viewer's text search finds them: the cover
// with the whole report, line by line in order, and no sheet with the
// report's numbers; the focus and rim labelled with their distances, in the
// output unit; and the light grid, measured across a sheet at 10 mm (½ in)
// pitch.
TEST(TemplatePdfText, TheCoverHasTheReportAndTheMarksTheirDistances) {
  struct Case {
    std::vector<std::string> args;
    const char* focus;
    const char* rim;
    double pitch_mm;
  };
  const Case cases[] = {
      {{"--width", "400", "--focal", "150", "--paper", "a4"}, "focus: 150.00 mm from the vertex",
       "rim: 200.00 mm from the axis, 66.67 mm above the vertex", 10.0},
      {{"--width", "16in", "--focal", "6in", "--unit", "in", "--paper", "letter"}, "focus: 6.0000 in from the vertex",
       "rim: 8.0000 in from the axis, 2.6667 in above the vertex", 12.7},
  };
  for (const Case& c : cases) {
    session::Scratch scratch;
    const std::string file = (scratch / "t.pdf").string();
    std::vector<std::string> args{"design"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    args.insert(args.end(), {"--pdf", file});
    session::ProcessRun process;
    process.args = args;
    const session::Outcome o = session::runProcess(process);
    ASSERT_EQ(o.status, 0) << session::describe(o);
    const std::string bytes = session::readFile(file);
    const pdf::Document document = pdf::load(bytes);
    ASSERT_GE(document.pages(), 2);
    std::string all;
    for (int index = 0; index < document.pages(); ++index) {
      const std::string text = pdf::pageText(*document.page(index));
      EXPECT_EQ(text.find("Focal length") != std::string::npos, index == 0) << "page " << index + 1;
      all += text;
    }
    const std::string cover = words(pdf::pageText(*document.page(0)));
    size_t from = 0;
    for (size_t at = 0, end; (end = o.out.find('\n', at)) != std::string::npos; at = end + 1) {
      const std::string line = words(o.out.substr(at, end - at));
      const size_t found = cover.find(line, from);
      ASSERT_NE(found, std::string::npos) << line << "\n" << cover;
      from = found + line.size();
    }
    EXPECT_NE(all.find(c.focus), std::string::npos) << all;
    EXPECT_NE(all.find(c.rim), std::string::npos) << all;

    // Across the middle of the last sheet, the light lines' centres.
    const pdf::Picture picture = pdf::render(*document.page(document.pages() - 1), kDpi);
    const int y = picture.height / 2;
    std::vector<double> centres_mm;
    for (int x = 0; x < picture.width;) {
      const double ink = picture.ink(x, y);
      if (!(ink > 0.05 && ink < 0.45)) {
        ++x;
        continue;
      }
      double sum = 0.0, moment = 0.0;
      for (; x < picture.width && picture.ink(x, y) > 0.05 && picture.ink(x, y) < 0.45; ++x) {
        sum += picture.ink(x, y);
        moment += picture.ink(x, y) * (x + 0.5);
      }
      centres_mm.push_back(moment / sum / picture.px_per_mm);
    }
    int at_pitch = 0;
    for (size_t i = 1; i < centres_mm.size(); ++i) at_pitch += std::abs(centres_mm[i] - centres_mm[i - 1] - c.pitch_mm) < 0.1;
    EXPECT_GE(at_pitch, 8) << c.args[1];
  }
}

// The curve goes into the PDF as one path of cubic Béziers, eight spans
// rim to rim, not as a run of short straight lines.
TEST(TemplatePdfText, TheCurveIsStrokedAsExactBeziers) {
  session::Scratch scratch;
  const std::string file = (scratch / "t.pdf").string();
  session::ProcessRun process;
  process.args = {"design", "--width", "150", "--focal", "100", "--paper", "a4", "--pdf", file};
  const session::Outcome o = session::runProcess(process);
  ASSERT_EQ(o.status, 0) << session::describe(o);
  const std::string bytes = session::readFile(file);
  ASSERT_EQ(pdf::load(bytes).pages(), 2);  // the cover and one sheet
  const std::vector<std::string> operators = pdf::streamWords(bytes);
  // Paths as their operators: m, then l or c (with 2 or 6 numbers each).
  int longest_curve_run = 0;
  int longest_line_run = 0;
  int curves = 0;
  int lines = 0;
  for (const std::string& word : operators) {
    if (word == "c") {
      ++curves;
      lines = 0;
    } else if (word == "l") {
      ++lines;
      curves = 0;
    } else if (word == "m" || word == "S" || word == "f" || word == "h" || word == "re") {
      curves = lines = 0;
    }
    longest_curve_run = std::max(longest_curve_run, curves);
    longest_line_run = std::max(longest_line_run, lines);
  }
  EXPECT_EQ(longest_curve_run, 8);
  EXPECT_LE(longest_line_run, 4);
}

// The test's name from the design's, words joined by underscores.
std::string caseName(const testing::TestParamInfo<DesignCase>& info) {
  std::string name;
  for (const char* p = info.param.name; *p; ++p) {
    if (std::isalnum(static_cast<unsigned char>(*p))) {
      name += *p;
    } else if (!name.empty() && name.back() != '_') {
      name += '_';
    }
  }
  while (!name.empty() && name.back() == '_') name.pop_back();
  return name;
}

// How a failing case is named in the test's output.
void PrintTo(const DesignCase& design, std::ostream* out) { *out << design.name; }

INSTANTIATE_TEST_SUITE_P(Designs, TemplatePdf, testing::ValuesIn(kDesigns), caseName);

}  // namespace
