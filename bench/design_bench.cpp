// The design command next to the floor of writing the same bytes: the whole
// report and a 1,000-row point table, each as the real program run to
// standard output against a program that only writes those bytes (target:
// within 5 x), and the command's own work in the process (reading the
// options, working out the design, making the text), shown for itself.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "bench_support.h"
#include "design/model/numbers.h"
#include "design/option_parsing.h"
#include "design/outputs/output_file.h"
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

// Point tables of about 10^3 to 10^6 rows (x = 0, s, 2s, ... to the rim at
// 9990 mm, with s = 10, 1, 0.1 and 0.01 mm) written to a file, in the process,
// as the command writes them (made a piece at a time into the output set's
// temporary, then renamed), and the floor: writing the same bytes, made
// beforehand, to a temporary and renaming it. The two take turns in every
// iteration (the file system's work, a discard of the replaced file's blocks
// among it, varies with the load), and each keeps its median. The command's
// peak memory at each size, from one run of the real program.
std::string stepFor(int64_t rows) { return std::to_string(1e4 / static_cast<double>(rows)) + "mm"; }

std::vector<std::string> tableFileArgs(int64_t rows, const std::string& file) {
  return {"--width", "19980", "--focal", "5000", "--step", stepFor(rows), "--csv", file};
}

bool writeFloorBytes(const std::string& bytes, const std::string& temporary, const std::string& file) {
  const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  const bool whole = fd >= 0 && ::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
  return fd >= 0 && ::close(fd) == 0 && whole && ::rename(temporary.c_str(), file.c_str()) == 0;
}

void BM_PointTableFile(benchmark::State& state) {
  using Clock = std::chrono::steady_clock;
  const auto file = benchFile("table.csv", "");
  const auto floorFile = benchFile("floor.csv", "");
  const std::string floorTemporary = floorFile.string() + ".part";
  Result<ParsedDesign> parsed = parseDesignOptions(tableFileArgs(state.range(0), file.string()));
  const DesignOptions& options = parsed->options;
  const Result<DesignNumbers> numbers = designNumbers(options);
  const Parabola parabola = numbers->parabola;
  // First, while this process is small: a child's peak counts what it was before its exec.
  const ChildRun run = runChild(programArgs(tableFileArgs(state.range(0), file.string())));
  const std::string bytes = *pointTableCsv(parabola, options.step_mm, options.unit, options.thickness_mm);
  std::vector<double> program;
  std::vector<double> floor;
  for (auto _ : state) {
    const auto start = Clock::now();
    OutputSet outputs;
    const Status added = outputs.add("--csv", file.string(), [&](const OutputSet::Sink& sink) {
      return writePointTable(parabola, options.step_mm, options.unit, options.thickness_mm, sink);
    });
    if (!added || !outputs.write()) {
      state.SkipWithError("cannot write the table");
      break;
    }
    const auto written = Clock::now();
    if (!writeFloorBytes(bytes, floorTemporary, floorFile.string())) {
      state.SkipWithError("cannot write the floor's bytes");
      break;
    }
    const double program_s = std::chrono::duration<double>(written - start).count();
    program.push_back(program_s);
    floor.push_back(std::chrono::duration<double>(Clock::now() - written).count());
    state.SetIterationTime(program_s);
  }
  state.counters["peak_MiB"] = static_cast<double>(run.peakResident_kib) / 1024;
  state.counters["bytes"] = static_cast<double>(std::filesystem::file_size(file));
  state.counters["program_ms"] = median(program) * 1e3;
  state.counters["floor_ms"] = median(floor) * 1e3;
}
BENCHMARK(BM_PointTableFile)->RangeMultiplier(10)->Range(1000, 1000000)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
