// Which sheets the template prints and what each carries, read back from the
// PDF: over a sweep of designs and papers, each sheet's name, map and bar
// lie where the drawing has nothing but the grid, and a sheet is printed
// exactly when part of the curve or of an outline to cut crosses it. The
// cover comes first, with the report, the map of the sheets printed, the
// legend and the steps, and the same bytes for the same options; a focus
// that falls on a sheet left out is given from the vertex on one printed.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "design/builder_projects.h"
#include "design/drawing/sheet_layout.h"
#include "design/drawing/template_pdf.h"
#include "design/model/numbers.h"
#include "design/option_parsing.h"
#include "design/outputs/full_size_template.h"
#include "design_run_support.h"
#include "pdf_support.h"
#include "process_support.h"

using namespace velquarin;

namespace {

using namespace velquarin::design;

// A design as the template code lays it out, and its PDF drawn whole and
// without each sheet's furniture.
struct Laid {
  TemplateContent content;
  TemplatePlan plan;
  std::string whole;
  std::string drawing_only;
};

Laid layOut(const std::vector<std::string>& args) {
  Laid laid;
  const auto parsed = parseDesignOptions(args);
  EXPECT_TRUE(parsed.ok()) << parsed.error();
  const auto numbers = designNumbers(parsed->options);
  const auto paper = templatePaper(parsed->options);
  EXPECT_TRUE(numbers.ok() && paper.ok());
  laid.content = templateContent(parsed->options, *numbers);
  const auto plan = planTemplate(laid.content, sheetSettings(parsed->options, *paper), kDefaultMaxSheets);
  EXPECT_TRUE(plan.ok()) << plan.error();
  laid.plan = *plan;
  laid.whole = *renderTemplatePdf(laid.content, laid.plan, TemplateParts::Whole);
  laid.drawing_only = *renderTemplatePdf(laid.content, laid.plan, TemplateParts::DrawingOnly);
  return laid;
}

// Points every quarter millimetre or closer along a path, worked out here
// from its segments.
std::vector<PointMm> densePoints(const Path& path) {
  std::vector<PointMm> points{path.start};
  PointMm begin = path.start;
  std::vector<Segment> segments = path.segments;
  if (path.closure == PathClosure::Closed) segments.push_back({SegmentKind::Line, {}, {}, path.start});
  for (const Segment& s : segments) {
    const PointMm c1 = s.kind == SegmentKind::Cubic ? s.control1 : begin;
    const PointMm c2 = s.kind == SegmentKind::Cubic ? s.control2 : s.end;
    const double hull_mm = std::hypot(c1.x_mm - begin.x_mm, c1.y_mm - begin.y_mm) +
                           std::hypot(c2.x_mm - c1.x_mm, c2.y_mm - c1.y_mm) +
                           std::hypot(s.end.x_mm - c2.x_mm, s.end.y_mm - c2.y_mm);
    const int steps = std::max(1, static_cast<int>(hull_mm * 4.0));
    for (int i = 1; i <= steps; ++i) {
      const double t = static_cast<double>(i) / steps;
      const double u = 1.0 - t;
      points.push_back({u * u * u * begin.x_mm + 3 * u * u * t * c1.x_mm + 3 * u * t * t * c2.x_mm + t * t * t * s.end.x_mm,
                        u * u * u * begin.y_mm + 3 * u * u * t * c1.y_mm + 3 * u * t * t * c2.y_mm + t * t * t * s.end.y_mm});
    }
    begin = s.end;
  }
  return points;
}

bool anyWithin(const std::vector<PointMm>& points, const RectMm& window, double grow_mm) {
  return std::any_of(points.begin(), points.end(), [&](const PointMm& p) {
    return p.x_mm >= window.left_mm - grow_mm && p.x_mm <= window.right_mm + grow_mm &&
           p.y_mm >= window.bottom_mm - grow_mm && p.y_mm <= window.top_mm + grow_mm;
  });
}

// The printed sheets are exactly those a line to cut or the curve crosses:
// crossing by more than half a millimetre keeps a sheet, and one kept is
// crossed at least to within half a millimetre of its edge.
void expectPrintedExactlyWhereLinesCross(const SheetTiling& tiling, const std::vector<long long>& printed,
                                         const std::vector<Path>& lines, const std::string& what) {
  std::vector<PointMm> points;
  for (const Path& path : lines) {
    const std::vector<PointMm> dense = densePoints(path);
    points.insert(points.end(), dense.begin(), dense.end());
  }
  const std::set<long long> kept(printed.begin(), printed.end());
  EXPECT_EQ(kept.size(), printed.size()) << what;
  EXPECT_TRUE(std::is_sorted(printed.begin(), printed.end())) << what;
  for (int row = 0; row < tiling.grid.rows; ++row) {
    for (int column = 0; column < tiling.grid.columns; ++column) {
      const RectMm window = sheetWindow(tiling, row, column);
      const bool is_kept = kept.count(static_cast<long long>(row) * tiling.grid.columns + column) > 0;
      if (is_kept) {
        EXPECT_TRUE(anyWithin(points, window, 0.5)) << what << ": " << sheetLabel(row, column) << " printed bare";
      } else {
        EXPECT_FALSE(anyWithin(points, window, -0.5)) << what << ": " << sheetLabel(row, column) << " left out";
      }
    }
  }
}

std::vector<Path> drawingLines(const TemplateContent& content) {
  std::vector<Path> lines = content.cut_lines;
  lines.insert(lines.end(), content.guide_lines.begin(), content.guide_lines.end());
  return lines;
}

struct SweepDesign {
  const char* name;
  std::vector<std::string> args;
};

const SweepDesign kSweepDesigns[] = {
    {"cooker trough with ribs",
     {"--width", "1.2m", "--rim-angle", "90", "--length", "1.8m", "--thickness", "0.5mm", "--rib-depth", "60mm"}},
    {"short-focus trough with ribs", {"--width", "1m", "--focal", "25cm", "--rib-depth", "50mm"}},
    {"trough without ribs", {"--width", "1.2m", "--rim-angle", "90"}},
    {"half rib", {"--width", "2.5m", "--rim-angle", "80", "--thickness", "1mm", "--rib-depth", "100mm", "--half"}},
    {"dish of petals with a hole",
     {"--dish", "--width", "48in", "--f-ratio", "0.45", "--unit", "in", "--petals", "12", "--hole", "2in"}},
    {"small dish of petals with a hole", {"--dish", "--width", "300mm", "--focal", "150mm", "--petals", "8", "--hole", "20mm"}},
    {"deep dish of petals", {"--dish", "--width", "600mm", "--rim-angle", "120", "--petals", "6"}},
};
const char* const kSweepPapers[] = {"a4", "letter", "a3", "610x914mm"};

// Ink darker than the grid's greys (at most 0.3 of black, less at the edge
// of a line) is something drawn.
constexpr double kGridInk = 0.42;
constexpr double kSweepDpi = 150.0;

// Over the sweep: each sheet's name, map and calibration bar inside its
// printable area, over nothing the drawing has but the grid (seen on the
// sheet drawn without them, in the rectangle they take grown by half a
// millimetre), and there on the sheet drawn whole; and every sheet printed
// carries part of a line to cut, every sheet left out none.
class TemplateSweep : public testing::TestWithParam<SweepDesign> {};

TEST_P(TemplateSweep, TheLabelGroupCoversNothingDrawnAndNoSheetIsBare) {
  {
    const SweepDesign& design = GetParam();
    for (const char* paper : kSweepPapers) {
      std::vector<std::string> args = design.args;
      args.insert(args.end(), {"--paper", paper});
      const std::string what = std::string(design.name) + " on " + paper;
      const Laid laid = layOut(args);
      const pdf::Document whole = pdf::load(laid.whole);
      const pdf::Document bare = pdf::load(laid.drawing_only);
      const TemplatePlan& plan = laid.plan;
      expectPrintedExactlyWhereLinesCross(plan.drawing, plan.drawing_sheets, drawingLines(laid.content), what);
      if (laid.content.petals) {
        ASSERT_TRUE(plan.petals) << what;
        expectPrintedExactlyWhereLinesCross(*plan.petals, plan.petal_sheets, {laid.content.petals->outline},
                                            what + ", petal");
      }
      ASSERT_EQ(whole.pages(), 1 + static_cast<int>(plan.drawing_sheets.size() + plan.petal_sheets.size())) << what;
      ASSERT_EQ(bare.pages(), whole.pages());
      const double bar_mm = calibrationBarMm(laid.content.unit.system);
      for (int page = 1; page < whole.pages(); ++page) {
        const bool petal = page > static_cast<int>(plan.drawing_sheets.size());
        const SheetTiling& tiling = petal ? *plan.petals : plan.drawing;
        const long long sheet = petal ? plan.petal_sheets[static_cast<size_t>(page) - 1 - plan.drawing_sheets.size()]
                                      : plan.drawing_sheets[static_cast<size_t>(page) - 1];
        const int row = static_cast<int>(sheet / tiling.grid.columns);
        const int column = static_cast<int>(sheet % tiling.grid.columns);
        const std::string where = what + ", " + (petal ? "petal " : "") + sheetLabel(row, column);
        const SheetFurniture furniture =
            templateFurniture(laid.content, plan, petal ? SheetSet::Petal : SheetSet::Template, row, column);
        const RectMm bounds = furnitureBounds(furniture, bar_mm);
        const double margin_mm = tiling.settings.margin_mm;
        EXPECT_GE(bounds.left_mm, margin_mm) << where;
        EXPECT_GE(bounds.top_mm, margin_mm) << where;
        EXPECT_LE(bounds.right_mm, tiling.grid.sheet_width_mm - margin_mm) << where;
        EXPECT_LE(bounds.bottom_mm, tiling.grid.sheet_height_mm - margin_mm) << where;

        const pdf::Picture drawing = pdf::render(*bare.page(page), kSweepDpi);
        const double k = drawing.px_per_mm;
        double darkest = 0.0;
        int darkest_x = 0, darkest_y = 0;
        for (int y = static_cast<int>((bounds.top_mm - 0.5) * k); y <= static_cast<int>((bounds.bottom_mm + 0.5) * k); ++y) {
          for (int x = static_cast<int>((bounds.left_mm - 0.5) * k); x <= static_cast<int>((bounds.right_mm + 0.5) * k); ++x) {
            if (drawing.ink(x, y) > darkest) {
              darkest = drawing.ink(x, y);
              darkest_x = x;
              darkest_y = y;
            }
          }
        }
        EXPECT_LT(darkest, kGridInk) << where << ": drawn at " << darkest_x / k << ", " << darkest_y / k << " mm";

        const pdf::Picture printed = pdf::render(*whole.page(page), kSweepDpi);
        const double bar_middle_x_mm = (furniture.bar.left_mm + furniture.bar.right_mm) / 2.0;
        const double bar_middle_y_mm = (furniture.bar.top_mm + furniture.bar.bottom_mm) / 2.0;
        EXPECT_GT(printed.ink(static_cast<int>(bar_middle_x_mm * k), static_cast<int>(bar_middle_y_mm * k)), 0.9)
            << where;
      }
    }
  }
}

std::string caseName(const testing::TestParamInfo<SweepDesign>& info) {
  std::string name;
  for (const char* p = info.param.name; *p; ++p) {
    if (std::isalnum(static_cast<unsigned char>(*p))) name += *p;
  }
  return name;
}

INSTANTIATE_TEST_SUITE_P(Designs, TemplateSweep, testing::ValuesIn(kSweepDesigns), caseName);

std::set<std::string> wordsOf(const std::string& text) {
  std::set<std::string> found;
  std::string word;
  for (const char c : text + " ") {
    if (std::isalnum(static_cast<unsigned char>(c))) {
      word += c;
    } else if (!word.empty()) {
      found.insert(word);
      word.clear();
    }
  }
  return found;
}

using design_run::runDesign;

// The cover: a heading, the bar, the report, the names of the sheets
// printed on the map and none of those left out, a legend that tells the
// cut line from the mirror's surface where they differ, and the four steps.
TEST(TemplateCover, TheReportTheMapTheLegendAndTheSteps) {
  struct Case {
    std::vector<std::string> args;
    std::vector<std::string> legend;
    double bar_mm;
  };
  const Case cases[] = {
      {{"--width", "1.2m", "--rim-angle", "90", "--length", "1.8m", "--thickness", "0.5mm", "--rib-depth", "60mm",
        "--paper", "a4"},
       {"the line to cut along", "the mirror's surface, the parabola itself", "the line from rim to rim"},
       100.0},
      {{"--dish", "--width", "48in", "--f-ratio", "0.45", "--unit", "in", "--petals", "12", "--paper", "letter"},
       {"the mirror's surface, the parabola: cut along it", "the line from rim to rim", "must measure 4 in"},
       101.6},
      {{"--width", "600mm", "--focal", "200mm", "--half", "--paper", "610x914mm"},
       {"the mirror's surface, the parabola: cut along it", "the rim's height"},
       100.0},
  };
  for (const Case& c : cases) {
    session::Scratch scratch;
    std::vector<std::string> args = c.args;
    args.insert(args.end(), {"--pdf", (scratch / "t.pdf").string()});
    const session::Outcome o = runDesign(args);
    ASSERT_EQ(o.status, 0) << session::describe(o);
    const std::string bytes = session::readFile(scratch / "t.pdf");
    const pdf::Document document = pdf::load(bytes);
    const auto cover_page = document.page(0);
    const std::string cover = pdf::pageText(*cover_page);
    const std::string flat = std::regex_replace(cover, std::regex("\\s+"), " ");
    for (const std::string& words :
         {std::string("Full-size template: read this sheet first"), std::string("The design"),
          std::string("The sheets"), std::string("Legend"), std::string("Steps"),
          std::string("the axis, through the vertex and the focus"),
          std::string("a registration mark, in the strip two neighbouring sheets share"),
          std::string("the edge of the printed area: trim along it"), std::string("1. Check the bar"),
          std::string("2. Trim"), std::string("3. Align the marks"), std::string("4. Tape")}) {
      EXPECT_NE(flat.find(words), std::string::npos) << words << "\n" << flat;
    }
    for (const std::string& words : c.legend) EXPECT_NE(flat.find(words), std::string::npos) << words << "\n" << flat;
    EXPECT_NE(flat.find(std::regex_replace(o.out.substr(0, o.out.find("Receiver")), std::regex("\\s+"), " ")),
              std::string::npos)
        << flat;
    const auto bar = pdf::findBar(pdf::render(*cover_page, 300.0), 80.0);
    ASSERT_TRUE(bar);
    EXPECT_NEAR(bar->length_mm, c.bar_mm, 0.1);

    const auto parsed = parseDesignOptions(c.args);
    ASSERT_TRUE(parsed.ok());
    const auto numbers = designNumbers(parsed->options);
    const auto paper = templatePaper(parsed->options);
    const auto plan = planTemplate(templateContent(parsed->options, *numbers), sheetSettings(parsed->options, *paper),
                                   kDefaultMaxSheets);
    ASSERT_TRUE(plan.ok());
    // The template's map; the petal's, after it, has names of its own.
    const std::set<std::string> on_cover = wordsOf(cover.substr(0, cover.find("The petal:")));
    const std::set<long long> kept(plan->drawing_sheets.begin(), plan->drawing_sheets.end());
    const SheetGrid& grid = plan->drawing.grid;
    int left_out = 0;
    for (long long index = 0; index < grid.count(); ++index) {
      const std::string name = sheetLabel(static_cast<int>(index / grid.columns), static_cast<int>(index % grid.columns));
      const bool printed = kept.count(index) > 0;
      left_out += !printed;
      if (name == paper->name) continue;
      EXPECT_EQ(on_cover.count(name) > 0, printed) << name;
    }
    if (left_out > 0) {
      EXPECT_NE(flat.find("The gaps are the " + std::to_string(left_out)), std::string::npos) << flat;
    }
  }
}

// The same options give the same bytes, the creation date aside, whatever
// the time, the time zone, the folder or the file's name.
TEST(TemplateCover, TheSameOptionsGiveTheSameBytes) {
  const std::vector<std::string> design{"--dish", "--width", "1m", "--focal", "40cm", "--petals", "8",
                                        "--thickness", "2mm", "--paper", "a4"};
  const auto made = [&](const std::string& name, const std::string& zone) {
    session::Scratch scratch;
    std::vector<std::string> args = design;
    args.insert(args.end(), {"--pdf", (scratch / name).string()});
    const session::Outcome o = runDesign(args, {"TZ=" + zone});
    EXPECT_EQ(o.status, 0) << session::describe(o);
    return std::regex_replace(session::readFile(scratch / name), std::regex("/CreationDate \\([D:0-9Z+'-]*\\)"), "");
  };
  const std::string first = made("first.pdf", "UTC");
  std::this_thread::sleep_for(std::chrono::milliseconds(1100));
  const std::string second = made("second.pdf", "Pacific/Auckland");
  ASSERT_GT(first.size(), 1000u);
  EXPECT_TRUE(first == second);
}

// The PDF goes to its sink in pieces as it is drawn, the same bytes as in
// memory; the sink's first failure ends the drawing and is what comes back.
TEST(TemplateSheets, ThePdfIsHandedOutInPiecesUntilTheSinkFails) {
  Laid laid = layOut({"--width", "3m", "--rim-angle", "90", "--paper", "a4"});
  // Dated, so that the clock changes no byte between the two.
  laid.content.created_utc = "2026-12-25T12:00:00Z";
  const std::string in_memory = *renderTemplatePdf(laid.content, laid.plan);
  std::string streamed;
  int pieces = 0;
  const Status whole = writeTemplatePdf(laid.content, laid.plan, [&](std::string_view piece) -> Status {
    ++pieces;
    streamed.append(piece);
    return Done{};
  });
  ASSERT_TRUE(whole.ok());
  EXPECT_GT(pieces, 1);
  EXPECT_TRUE(streamed == in_memory);

  int calls = 0;
  const Status failed = writeTemplatePdf(laid.content, laid.plan, [&](std::string_view) -> Status {
    if (++calls == 1) return Done{};
    return Failure{"cannot write t.pdf: File too large"};
  });
  ASSERT_FALSE(failed.ok());
  EXPECT_EQ(failed.error(), "cannot write t.pdf: File too large");
  EXPECT_EQ(calls, 2);
}

// A deep trough's focus lies between its branches, on a sheet with nothing
// to cut: the highest printed sheet with the vertex gives it as a line up
// the axis from the vertex, with its distance. Where the focus is on a
// printed sheet, no sheet gives it so.
TEST(TemplateSheets, AFocusLeftOutIsGivenFromTheVertex) {
  const std::string caption = "to the focus: 300.00 mm from the vertex, up the axis";
  {
    const Laid laid = layOut({"--width", "1.2m", "--rim-angle", "90", "--paper", "a4"});
    const TemplatePlan& plan = laid.plan;
    ASSERT_TRUE(plan.focus_dimension_sheet);
    const auto& kept = plan.drawing_sheets;
    for (const long long index : kept) {
      const RectMm window = sheetWindow(plan.drawing, static_cast<int>(index / plan.drawing.grid.columns),
                                        static_cast<int>(index % plan.drawing.grid.columns));
      EXPECT_FALSE(window.left_mm < 0.0 && window.right_mm > 0.0 && window.bottom_mm < 300.0 && window.top_mm > 300.0);
    }
    const pdf::Document document = pdf::load(laid.whole);
    for (int page = 1; page < document.pages(); ++page) {
      const long long index = kept[static_cast<size_t>(page - 1)];
      const std::string text = std::regex_replace(pdf::pageText(*document.page(page)), std::regex("\\s+"), " ");
      EXPECT_EQ(text.find(caption) != std::string::npos, index == *plan.focus_dimension_sheet) << text;
      if (index != *plan.focus_dimension_sheet) continue;
      // A solid line up the axis from the vertex, where the axis alone is dash-dot.
      const int row = static_cast<int>(index / plan.drawing.grid.columns);
      const int column = static_cast<int>(index % plan.drawing.grid.columns);
      const RectMm window = sheetWindow(plan.drawing, row, column);
      EXPECT_LT(window.bottom_mm, 0.0);
      const pdf::Picture picture = pdf::render(*document.page(page), 300.0);
      const double margin_mm = plan.drawing.settings.margin_mm;
      const double axis_x_mm = margin_mm - window.left_mm;
      for (double y_mm = 5.0; y_mm < window.top_mm - 10.0; y_mm += 0.5) {
        const auto crossing = pdf::findCrossing(picture, axis_x_mm, margin_mm + window.top_mm - y_mm, false, 0.5);
        ASSERT_TRUE(crossing) << "y = " << y_mm;
        EXPECT_NEAR(crossing->offset_mm, 0.0, 0.1) << "y = " << y_mm;
      }
    }
  }
  const Laid shallow = layOut({"--width", "400", "--focal", "150", "--paper", "a4"});
  EXPECT_FALSE(shallow.plan.focus_dimension_sheet);
  const pdf::Document document = pdf::load(shallow.whole);
  for (int page = 0; page < document.pages(); ++page) {
    EXPECT_EQ(pdf::pageText(*document.page(page)).find("to the focus"), std::string::npos);
  }
}

// The builders' projects as they ran them: a cover first, then only sheets
// that carry part of a line to cut, as many pages as the report says.
TEST(TemplateSheets, TheBuildersProjectsHaveACoverAndNoBareSheets) {
  for (const builder_projects::Project& project : builder_projects::projects()) {
    if (!project.printed) continue;
    session::Scratch scratch;
    std::vector<std::string> args = project.args;
    args.insert(args.end(), {"--pdf", (scratch / "t.pdf").string(), "--json"});
    const session::Outcome o = runDesign(args);
    ASSERT_EQ(o.status, 0) << session::describe(o);
    const nlohmann::json pages = nlohmann::json::parse(o.out)["pages"];
    const std::string bytes = session::readFile(scratch / "t.pdf");
    const pdf::Document document = pdf::load(bytes);
    EXPECT_EQ(pages["count"], document.pages()) << project.name;
    EXPECT_NE(pdf::pageText(*document.page(0)).find("read this sheet first"), std::string::npos) << project.name;
    const Laid laid = layOut(project.args);
    EXPECT_EQ(pdf::load(laid.whole).pages(), document.pages()) << project.name;
    EXPECT_EQ(pages["template"]["sheets"], laid.plan.drawing_sheets.size()) << project.name;
    expectPrintedExactlyWhereLinesCross(laid.plan.drawing, laid.plan.drawing_sheets, drawingLines(laid.content),
                                        project.name);
    EXPECT_LT(laid.plan.drawing_sheets.size(), static_cast<size_t>(laid.plan.drawing.grid.count())) << project.name;
    if (laid.content.petals) {
      expectPrintedExactlyWhereLinesCross(*laid.plan.petals, laid.plan.petal_sheets, {laid.content.petals->outline},
                                          std::string(project.name) + ", petal");
    }
  }
}

}  // namespace
