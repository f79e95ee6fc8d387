// The full-size outputs of a 3 m trough with a 90° rim angle on A4: the PDF
// template, the SVG and the DXF in one run of the real program, against the
// floor of a program that writes as many bytes to three files (target: well
// under 200 ms); and the template's PDF alone, made in the process, for
// itself.
//
// The template's own growth: `velquarin design --pdf` for a 3 m and a 30 m
// trough (22 and 200 sheets, ten times the width), each next to
// bare_template_pdf drawing the same pages with the same path and text
// operations, recorded from a run of the program beforehand; time and peak
// memory of both in the same run (targets: at most 1.0 × the floor, memory
// flat in the sheets). The first floor, which left out part of the cover and
// the cells' names (bare_template_pdf_partial), is shown beside.
#include <benchmark/benchmark.h>

#include <cstdarg>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench_support.h"
#include "design/model/numbers.h"
#include "design/option_parsing.h"
#include "design/drawing/sheet_layout.h"
#include "design/drawing/template_pdf.h"
#include "design/outputs/full_size_template.h"

using namespace velquarin;

namespace {

// printf into the end of a string; the attribute lets the compiler check each format against its values.
[[gnu::format(printf, 2, 3)]] void appendFormatted(std::string& out, const char* format, ...) {
  char line[512];
  std::va_list values;
  va_start(values, format);
  std::vsnprintf(line, sizeof line, format, values);
  va_end(values);
  out += line;
}

using namespace velquarin::design;
namespace fs = std::filesystem;

const std::vector<std::string> kDesign = {"--width", "3m", "--rim-angle", "90", "--paper", "a4"};

struct Outputs {
  fs::path pdf = benchFile("trough.pdf", "");
  fs::path svg = benchFile("trough.svg", "");
  fs::path dxf = benchFile("trough.dxf", "");
};

std::vector<std::string> commandLine(const Outputs& out) {
  std::vector<std::string> argv = {VELQUARIN_BINARY, "design"};
  argv.insert(argv.end(), kDesign.begin(), kDesign.end());
  argv.insert(argv.end(), {"--pdf", out.pdf.string(), "--svg", out.svg.string(), "--dxf", out.dxf.string()});
  return argv;
}

void BM_TemplateFloorWriteFiles(benchmark::State& state) {
  // The sizes the program writes, from one run of it.
  const Outputs made;
  if (runChild(commandLine(made)).status != 0) state.SkipWithError("the program failed");
  const Outputs floor{benchFile("floor.pdf", ""), benchFile("floor.svg", ""), benchFile("floor.dxf", "")};
  std::vector<std::string> argv = {BARE_WRITE_FILES_BINARY};
  double bytes = 0.0;
  for (const auto& [file, size] : {std::pair{floor.pdf, fs::file_size(made.pdf)}, std::pair{floor.svg, fs::file_size(made.svg)},
                                   std::pair{floor.dxf, fs::file_size(made.dxf)}}) {
    argv.insert(argv.end(), {file.string(), std::to_string(size)});
    bytes += static_cast<double>(size);
  }
  for (auto _ : state) {
    const ChildRun run = runChild(argv);
    if (run.status != 0) state.SkipWithError("the floor program failed");
    state.SetIterationTime(run.wall_s);
  }
  state.counters["bytes"] = bytes;
}
BENCHMARK(BM_TemplateFloorWriteFiles)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_TemplateCommandPdfSvgDxf(benchmark::State& state) {
  const Outputs out;
  const std::vector<std::string> argv = commandLine(out);
  for (auto _ : state) {
    const ChildRun run = runChild(argv);
    if (run.status != 0) state.SkipWithError("the program failed");
    state.SetIterationTime(run.wall_s);
  }
  state.counters["pdf_bytes"] = static_cast<double>(fs::file_size(out.pdf));
  state.counters["svg_bytes"] = static_cast<double>(fs::file_size(out.svg));
  state.counters["dxf_bytes"] = static_cast<double>(fs::file_size(out.dxf));
}
BENCHMARK(BM_TemplateCommandPdfSvgDxf)->UseManualTime()->Unit(benchmark::kMillisecond);

// In the process: the options to the 22-sheet PDF in memory.
void BM_TemplatePdfInProcess(benchmark::State& state) {
  std::vector<std::string> args = kDesign;
  args.insert(args.end(), {"--pdf", "unused.pdf"});
  const auto parsed = parseDesignOptions(args);
  const auto numbers = designNumbers(parsed->options);
  for (auto _ : state) {
    const auto made = buildFullSizeTemplate(parsed->options, *numbers);
    if (!made) state.SkipWithError("the template failed");
    benchmark::DoNotOptimize(made->pdf()->data());
    state.counters["sheets"] = made->pages.count;
  }
}
BENCHMARK(BM_TemplatePdfInProcess)->Unit(benchmark::kMillisecond);

// The two sizes, ten times apart in width.
std::vector<std::string> growthDesign(int width_m) {
  return {"--width", std::to_string(width_m) + "m", "--rim-angle", "90", "--paper", "a4", "--max-sheets", "100000"};
}

// The pages of the design's template as bare_template_pdf_partial reads them (see there).
std::string partialFloorLayout(const std::vector<std::string>& design) {
  const auto parsed = parseDesignOptions(design);
  const auto numbers = designNumbers(parsed->options);
  const auto paper = templatePaper(parsed->options);
  TemplateContent content = templateContent(parsed->options, *numbers);
  const auto covered = planWithCover(parsed->options, *numbers, *paper, content);
  const TemplatePlan& plan = covered->plan;
  std::string out;
  appendFormatted(out, "cover %.4f %.4f %zu\n", paper->width_mm, paper->height_mm, content.title_lines.size());
  for (const std::string& text : content.title_lines) out += text + "\n";
  const SheetTiling& tiling = plan.drawing;
  appendFormatted(out, "sheet %.4f %.4f %.4f\n", tiling.grid.sheet_width_mm, tiling.grid.sheet_height_mm, tiling.settings.margin_mm);
  appendFormatted(out, "grid %.4f %d\n", gridPitchMm(content.unit.system), content.unit.system == MeasureSystem::Metric ? 10 : 2);
  const Parabola& parabola = content.parabola;
  const double depth_mm = depthMm(parabola), a_mm = parabola.half_width_mm;
  const RectMm extent = drawingExtent(content);
  appendFormatted(out, "line 0 %.4f 0 %.4f 1\n", extent.bottom_mm + 6.0, std::max(depth_mm, parabola.focal_mm) + 6.0);
  appendFormatted(out, "line %.4f %.4f %.4f %.4f 1\n", -a_mm, depth_mm, a_mm, depth_mm);
  for (const Path& path : content.cut_lines) {
    appendFormatted(out, "path %zu %.6f %.6f\n", path.segments.size(), path.start.x_mm, path.start.y_mm);
    for (const Segment& segment : path.segments) {
      if (segment.kind == SegmentKind::Cubic) {
        appendFormatted(out, "C %.6f %.6f %.6f %.6f %.6f %.6f\n", segment.control1.x_mm, segment.control1.y_mm, segment.control2.x_mm,
            segment.control2.y_mm, segment.end.x_mm, segment.end.y_mm);
      } else {
        appendFormatted(out, "L %.6f %.6f\n", segment.end.x_mm, segment.end.y_mm);
      }
    }
  }
  appendFormatted(out, "mark 0 %.4f\nmark %.4f %.4f\nmark %.4f %.4f\n", parabola.focal_mm, a_mm, depth_mm, -a_mm, depth_mm);
  appendFormatted(out, "text 3 %.4f focus: %.2f mm from the vertex\n", parabola.focal_mm + 1.5, parabola.focal_mm);
  appendFormatted(out, "text 1.5 1.5 vertex\n");
  appendFormatted(out, "text %.4f %.4f rim: %.2f mm from the axis, %.2f mm above the vertex\n", a_mm - 62.0, depth_mm + 3.5, a_mm,
      depth_mm);
  appendFormatted(out, "text %.4f %.4f rim: %.2f mm from the axis, %.2f mm above the vertex\n", -a_mm + 2.0, depth_mm + 3.5, a_mm,
      depth_mm);
  appendFormatted(out, "map %d %d %zu\n", tiling.grid.rows, tiling.grid.columns, plan.drawing_sheets.size());
  for (const long long index : plan.drawing_sheets) appendFormatted(out, "%lld\n", index);
  for (const long long index : plan.drawing_sheets) {
    const int row = static_cast<int>(index / tiling.grid.columns);
    const int column = static_cast<int>(index % tiling.grid.columns);
    const RectMm window = sheetWindow(tiling, row, column);
    appendFormatted(out, "page %.6f %.6f %d %d %s\n", window.left_mm, window.top_mm, row, column, sheetLabel(row, column).c_str());
    const std::vector<PointMm> marks = registrationMarks(tiling, row, column);
    appendFormatted(out, "reg %zu\n", marks.size());
    for (const PointMm& mark : marks) appendFormatted(out, "%.6f %.6f\n", mark.x_mm, mark.y_mm);
    const SheetFurniture furniture = templateFurniture(content, plan, SheetSet::Template, row, column);
    appendFormatted(out, "bar %.4f %.4f %.4f %.4f %.4f %.4f\n", furniture.bar.left_mm, furniture.bar.top_mm, furniture.bar.right_mm,
        furniture.bar.bottom_mm, furniture.bar_caption.x_mm, furniture.bar_caption.y_mm);
    appendFormatted(out, "label %.4f %.4f %.4f %.4f %.6f %.6f\n", furniture.label_baseline.x_mm, furniture.label_baseline.y_mm,
        furniture.map.left_mm, furniture.map.top_mm, furniture.map.widthMm() / tiling.grid.columns,
        (furniture.map.bottom_mm - furniture.map.top_mm) / tiling.grid.rows);
  }
  return out;
}

std::vector<std::string> templateCommand(const std::vector<std::string>& design, const fs::path& pdf) {
  std::vector<std::string> argv = {VELQUARIN_BINARY, "design"};
  argv.insert(argv.end(), design.begin(), design.end());
  argv.insert(argv.end(), {"--pdf", pdf.string()});
  return argv;
}

// What the program draws for the design's template, as bare_template_pdf
// reads it: recorded from one run of the program with cairo_ops standing in
// for cairo (see bench/cairo_ops.cpp). Empty when the run failed.
fs::path floorRecords(const std::vector<std::string>& design, const std::string& name) {
  const fs::path records = benchFile(name + ".ops", "");
  std::vector<std::string> argv = {"/usr/bin/env", std::string("LD_LIBRARY_PATH=") + CAIRO_OPS_DIR,
                                   "CAIRO_OPS_OUT=" + records.string()};
  const std::vector<std::string> command = templateCommand(design, benchFile(name + "-recorded.pdf", ""));
  argv.insert(argv.end(), command.begin(), command.end());
  if (runChild(argv).status != 0 || fs::file_size(records) == 0) return {};
  return records;
}

// The program's own peak memory, from one run of it outside the timing.
double peakResidentKib(const std::vector<std::string>& argv) {
  const fs::path out = benchFile("peak.txt", "");
  std::vector<std::string> wrapped = {PEAK_RESIDENT_BINARY, out.string()};
  wrapped.insert(wrapped.end(), argv.begin(), argv.end());
  if (runChild(wrapped).status != 0) return 0.0;
  std::ifstream in(out);
  double kib = 0.0;
  in >> kib;
  return kib;
}

void reportRun(benchmark::State& state, const std::vector<std::string>& argv, const fs::path& pdf, long long sheets) {
  state.counters["peak_kib"] = peakResidentKib(argv);
  state.counters["pdf_bytes"] = static_cast<double>(fs::file_size(pdf));
  state.counters["sheets"] = static_cast<double>(sheets);
}

long long pagesOf(const std::vector<std::string>& design) {
  const auto parsed = parseDesignOptions(design);
  const auto numbers = designNumbers(parsed->options);
  const auto made = buildFullSizeTemplate(parsed->options, *numbers);
  return made ? made->pages.count : 0;
}

// A floor program drawing the design's pages from what it reads.
void runFloor(benchmark::State& state, const std::vector<std::string>& argv, const fs::path& pdf,
              const std::vector<std::string>& design) {
  double cpu_s = 0.0;
  for (auto _ : state) {
    const ChildRun run = runChild(argv);
    cpu_s += run.cpu_s;
    if (run.status != 0) state.SkipWithError("the floor program failed");
    state.SetIterationTime(run.wall_s);
  }
  state.counters["cpu_ms"] = 1e3 * cpu_s / static_cast<double>(state.iterations());
  reportRun(state, argv, pdf, pagesOf(design));
}

// bare_template_pdf drawing the design's pages.
void BM_TemplateFloorPdf(benchmark::State& state) {
  const std::string size = std::to_string(state.range(0));
  const std::vector<std::string> design = growthDesign(static_cast<int>(state.range(0)));
  const fs::path records = floorRecords(design, "floor-" + size);
  if (records.empty()) {
    state.SkipWithError("the program's drawing could not be recorded");
    return;
  }
  const fs::path pdf = benchFile("floor-" + size + ".pdf", "");
  runFloor(state, {BARE_TEMPLATE_PDF_BINARY, records.string(), pdf.string()}, pdf, design);
}
BENCHMARK(BM_TemplateFloorPdf)->Arg(3)->Arg(30)->UseManualTime()->Unit(benchmark::kMillisecond);

// The first floor, without the cover's legend, steps and cells' names (shown only).
void BM_TemplateFloorPdfPartial(benchmark::State& state) {
  const std::string size = std::to_string(state.range(0));
  const std::vector<std::string> design = growthDesign(static_cast<int>(state.range(0)));
  const fs::path layout = benchFile("partial-" + size + ".layout", partialFloorLayout(design));
  const fs::path pdf = benchFile("partial-" + size + ".pdf", "");
  runFloor(state, {BARE_TEMPLATE_PDF_PARTIAL_BINARY, layout.string(), pdf.string()}, pdf, design);
}
BENCHMARK(BM_TemplateFloorPdfPartial)->Arg(3)->Arg(30)->UseManualTime()->Unit(benchmark::kMillisecond);

// The program writing the same design's template, and nothing else. The
// floor also runs before each run of the program, so that the medians of the
// two taken in turns see the same machine (its speed drifts over minutes).
void BM_TemplateCommandPdf(benchmark::State& state) {
  const std::vector<std::string> design = growthDesign(static_cast<int>(state.range(0)));
  const fs::path pdf = benchFile("template-" + std::to_string(state.range(0)) + ".pdf", "");
  const std::vector<std::string> argv = templateCommand(design, pdf);
  const fs::path records = floorRecords(design, "turns-" + std::to_string(state.range(0)));
  if (records.empty()) {
    state.SkipWithError("the program's drawing could not be recorded");
    return;
  }
  const fs::path floorPdf = benchFile("turns-" + std::to_string(state.range(0)) + ".pdf", "");
  const std::vector<std::string> floorArgv = {BARE_TEMPLATE_PDF_BINARY, records.string(), floorPdf.string()};
  std::vector<double> floorTurns;
  std::vector<double> programTurns;
  double cpu_s = 0.0;
  for (auto _ : state) {
    const ChildRun floor = runChild(floorArgv);
    const ChildRun run = runChild(argv);
    cpu_s += run.cpu_s;
    if (run.status != 0 || floor.status != 0) state.SkipWithError("the program or its floor failed");
    state.SetIterationTime(run.wall_s);
    floorTurns.push_back(floor.wall_s);
    programTurns.push_back(run.wall_s);
  }
  state.counters["cpu_ms"] = 1e3 * cpu_s / static_cast<double>(state.iterations());
  state.counters["turns_floor_ms"] = 1e3 * median(floorTurns);
  state.counters["turns_program_ms"] = 1e3 * median(programTurns);
  reportRun(state, argv, pdf, pagesOf(design));
}
BENCHMARK(BM_TemplateCommandPdf)->Arg(3)->Arg(30)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
