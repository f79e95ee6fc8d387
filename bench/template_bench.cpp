// The full-size outputs of a 3 m trough with a 90° rim angle on A4 (60
// sheets): the PDF template, the SVG and the DXF in one run of the real
// program, against the floor of a program that writes as many bytes to three
// files (target: well under 200 ms); and the template's PDF alone, made in
// the process, for itself.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <vector>

#include "bench_support.h"
#include "design/model/numbers.h"
#include "design/option_parsing.h"
#include "design/outputs/full_size_template.h"

using namespace velquarin;

namespace {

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

// In the process: the options to the 60-sheet PDF in memory.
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

}  // namespace
