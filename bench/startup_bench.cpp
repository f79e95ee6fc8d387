// The real program as a user starts it: from exec to its first key wait
// (an empty key script ends it there), and its peak memory over whole sessions.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>

#include "app/program.h"
#include "bench_support.h"
#include "services/keyboard.h"

using namespace velquarin;

namespace {

std::string childFailure(const ChildRun& run) {
  return run.status < 0 ? "the program did not exit normally" : "the program ended with status " + std::to_string(run.status);
}

// A whole run of the program, next to the exec of a program that does
// nothing, taking turns.
void timeNextToTheBareProgram(benchmark::State& state, const std::vector<std::string>& command) {
  std::vector<double> figures;
  std::vector<double> bare;
  for (auto _ : state) {
    bare.push_back(runChild({BARE_PROGRAM_BINARY}).wall_s);
    const ChildRun run = runChild(command);
    if (run.status != 0) {
      state.SkipWithError(childFailure(run).c_str());
      break;
    }
    state.SetIterationTime(run.wall_s);
    figures.push_back(run.wall_s);
  }
  state.counters["median_ms"] = median(figures) * 1e3;
  state.counters["bare_ms"] = median(bare) * 1e3;
}

// Exec, start-up, the main menu drawn, the first key wait finding the script
// used up, and the ending steps.
void BM_StartupHeadless(benchmark::State& state) {
  const auto keys = benchFile("empty.keys", "");
  timeNextToTheBareProgram(state, {VELQUARIN_BINARY, "--headless", "--keys", keys.string()});
}
BENCHMARK(BM_StartupHeadless)->UseManualTime()->Iterations(100)->Unit(benchmark::kMillisecond);

// The design command's usage.
void BM_StartupDesignHelp(benchmark::State& state) {
  timeNextToTheBareProgram(state, {VELQUARIN_BINARY, "design", "--help"});
}
BENCHMARK(BM_StartupDesignHelp)->UseManualTime()->Iterations(100)->Unit(benchmark::kMillisecond);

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

using Clock = std::chrono::steady_clock;
Clock::time_point gFirstWaitAt;
bool gWaited = false;

void noteFirstWait(KeyWaitPoint point) {
  if (point == KeyWaitPoint::Waiting && !gWaited) {
    gFirstWaitAt = Clock::now();
    gWaited = true;
  }
}

// The part of start-up inside the program: from runProgram (the font read,
// the screen stack reserved, the main menu drawn) to the main menu's key wait.
void BM_StartupInProcess(benchmark::State& state) {
  ProgramOptions options;
  options.presentation = Presentation::Headless;
  options.keysFile = benchFile("empty.keys", "");
  std::vector<double> figures;
  for (auto _ : state) {
    gWaited = false;
    const auto start = Clock::now();
    const int status = runProgram(options, noteFirstWait);
    if (status != 0 || !gWaited) {
      state.SkipWithError("the program did not reach its first key wait");
      break;
    }
    const double elapsed = std::chrono::duration<double>(gFirstWaitAt - start).count();
    state.SetIterationTime(elapsed);
    figures.push_back(elapsed);
  }
  state.counters["median_ms"] = median(figures) * 1e3;
}
BENCHMARK(BM_StartupInProcess)->UseManualTime()->Iterations(200)->Unit(benchmark::kMillisecond);

}  // namespace
