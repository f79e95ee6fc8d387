// The real program as a user starts it: from exec to its first key wait
// (an empty key script ends it there), and its peak memory over whole sessions.
#include <benchmark/benchmark.h>

#include <algorithm>

#include "bench_support.h"

namespace {

std::string childFailure(const ChildRun& run) {
  return run.status < 0 ? "the program did not exit normally" : "the program ended with status " + std::to_string(run.status);
}

// Exec, start-up, the main menu drawn, the first key wait finding the script
// used up, and the ending steps.
void BM_StartupHeadless(benchmark::State& state) {
  const auto keys = benchFile("empty.keys", "");
  std::vector<double> figures;
  for (auto _ : state) {
    const ChildRun run = runChild({VELQUARIN_BINARY, "--headless", "--keys", keys.string()});
    if (run.status != 0) {
      state.SkipWithError(childFailure(run).c_str());
      break;
    }
    state.SetIterationTime(run.wall_s);
    figures.push_back(run.wall_s);
  }
  state.counters["median_ms"] = median(figures) * 1e3;
}
BENCHMARK(BM_StartupHeadless)->UseManualTime()->Iterations(100)->Unit(benchmark::kMillisecond);

// Peak resident memory of the real program over a headless session of
// `cycles` tours through every screen.
void BM_SessionPeakMemory(benchmark::State& state) {
  const int cycles = static_cast<int>(state.range(0));
  const auto keys = benchFile("session" + std::to_string(cycles) + ".keys", sessionKeys(cycles));
  long peak_kib = 0;
  for (auto _ : state) {
    const ChildRun run =
        runChild({VELQUARIN_BINARY, "--headless", "--keys", keys.string(), "--printer", "/dev/null"});
    if (run.status != 0) {
      state.SkipWithError(childFailure(run).c_str());
      break;
    }
    state.SetIterationTime(run.wall_s);
    peak_kib = std::max(peak_kib, run.peakResident_kib);
  }
  state.counters["peak_MiB"] = static_cast<double>(peak_kib) / 1024;
  state.counters["screens"] = cycles * kScreensPerCycle + 2;
}
BENCHMARK(BM_SessionPeakMemory)
    ->Arg(1)
    ->Arg(100)
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

}  // namespace
