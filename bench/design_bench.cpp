// The design command next to the floor of writing the same bytes: the whole
// report and a 1,000-row point table, each as the real program run to
// standard output against a program that only writes those bytes (target:
// within 5 x), and the command's own work in the process (reading the
// options, working out the design, making the text), shown for itself.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>
#include <vector>

#include "bench_support.h"
#include "design/model/numbers.h"
#include "design/option_parsing.h"
#include "design/outputs/point_table.h"
#include "design/outputs/report.h"

using namespace velquarin;

namespace {

using namespace velquarin::design;
using velquarin::Result;

const std::vector<std::string> kReportArgs = {"--width", "1.2m", "--rim-angle", "90", "--length", "3m",
                                              "--error", "3"};
// x = 0, 10, …, 9980 below the rim at 9990 mm: 1,000 rows.
const std::vector<std::string> kTableArgs = {"--width", "19980", "--focal", "5000", "--step", "10mm", "--csv", "-"};

// The bytes the command prints for these arguments, made as the command makes them.
std::string outputFor(const std::vector<std::string>& args) {
  Result<ParsedDesign> parsed = parseDesignOptions(args);
  const DesignOptions& options = parsed->options;
  Result<DesignNumbers> numbers = designNumbers(options);
  if (options.csv_file) return *pointTableCsv(numbers->parabola, options.step_mm, options.unit, options.thickness_mm);
  if (options.format == ReportFormat::Json) return jsonReport(*numbers, options, std::nullopt);
  return textReport(*numbers, options, std::nullopt);
}

std::vector<std::string> programArgs(const std::vector<std::string>& args) {
  std::vector<std::string> argv = {VELQUARIN_BINARY, "design"};
  argv.insert(argv.end(), args.begin(), args.end());
  return argv;
}

// Runs a program per iteration, its standard output on /dev/null, timed by wall clock.
void runEach(benchmark::State& state, const std::vector<std::string>& argv, std::size_t bytes) {
  for (auto _ : state) {
    const ChildRun run = runChild(argv);
    if (run.status != 0) state.SkipWithError("the program failed");
    state.SetIterationTime(run.wall_s);
  }
  state.counters["bytes"] = static_cast<double>(bytes);
}

void BM_DesignFloorWriteReport(benchmark::State& state) {
  const std::string bytes = outputFor(kReportArgs);
  runEach(state, {BARE_WRITE_BINARY, bytes}, bytes.size());
}
BENCHMARK(BM_DesignFloorWriteReport)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_DesignCommandReport(benchmark::State& state) {
  runEach(state, programArgs(kReportArgs), outputFor(kReportArgs).size());
}
BENCHMARK(BM_DesignCommandReport)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_DesignFloorWriteCsv(benchmark::State& state) {
  const std::string bytes = outputFor(kTableArgs);
  runEach(state, {BARE_WRITE_BINARY, bytes}, bytes.size());
}
BENCHMARK(BM_DesignFloorWriteCsv)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_DesignCommandCsv(benchmark::State& state) {
  const std::string table = outputFor(kTableArgs);
  runEach(state, programArgs(kTableArgs), table.size());
  state.counters["rows"] = static_cast<double>(std::count(table.begin(), table.end(), '\n') - 1);
}
BENCHMARK(BM_DesignCommandCsv)->UseManualTime()->Unit(benchmark::kMillisecond);

// In the process: from the arguments to the bytes, without start-up or writing.
void BM_DesignReportInProcess(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(outputFor(kReportArgs));
}
BENCHMARK(BM_DesignReportInProcess)->Unit(benchmark::kMicrosecond);

void BM_DesignCsvInProcess(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(outputFor(kTableArgs));
}
BENCHMARK(BM_DesignCsvInProcess)->Unit(benchmark::kMicrosecond);

}  // namespace
