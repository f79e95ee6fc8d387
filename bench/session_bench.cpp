// A scripted headless session through every screen many times, run in-process:
// screen changes per second over the whole run, start-up and ending included.
#include <benchmark/benchmark.h>

#include <chrono>

#include "app/program.h"
#include "bench_support.h"

using namespace velquarin;

namespace {

void BM_SessionScreenChanges(benchmark::State& state) {
  const int cycles = static_cast<int>(state.range(0));
  ProgramOptions options;
  options.presentation = Presentation::Headless;
  // The key script is made once, before the loop, so writing it stays out of the timing and each
  // iteration replays the same keys.
  options.keysFile = benchFile("session-inprocess.keys", sessionKeys(cycles));
  options.printer = PrinterTarget{PrinterKind::Path, "/dev/null"};
  const double screens = cycles * kScreensPerCycle + 2;
  double total_s = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    const int status = runProgram(options);
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // Leaving here keeps the failed run's time out of total_s.
    if (status != 0) {
      state.SkipWithError("the session did not end with status 0");
      break;
    }
    state.SetIterationTime(elapsed);
    total_s += elapsed;
  }
  // Total screens over total seconds: 4 iterations in 2 s give twice the screens of one session.
  // The test avoids dividing by zero when the first run fails.
  state.counters["screens_per_s"] = total_s > 0 ? screens * static_cast<double>(state.iterations()) / total_s : 0;
  state.counters["screens"] = screens;
}
// UseManualTime makes the library go by the SetIterationTime figures.
BENCHMARK(BM_SessionScreenChanges)->Arg(50)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);

}  // namespace
