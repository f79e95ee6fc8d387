// Whole screens, headless and in-process: from the key that opens a screen
// (the Enter of the answer given to the screen before it) to the moment the
// new screen waits for its next key. The screen before it is drawn anew for
// every measurement and is not counted.
#include <benchmark/benchmark.h>

#include <chrono>
#include <functional>
#include <memory>

#include "app/run.h"
#include "bench_support.h"
#include "platform/console.h"
#include "platform/presenters.h"
#include "screens/frame.h"
#include "screens/screens.h"
#include "services/keyboard.h"
#include "services/standard_output.h"

using namespace velquarin;

namespace {

using Clock = std::chrono::steady_clock;

// Thrown from the key-wait observer to leave the screens once the figure is taken.
struct StopMeasuring {};

std::size_t gKeysToOpen = 0;  // keys still to be taken before the opening key
Clock::time_point gOpenedAt;
Clock::time_point gWaitingAt;

void observeKeyWait(KeyWaitPoint point) {
  if (point == KeyWaitPoint::KeyTaken) {
    if (gKeysToOpen > 0 && --gKeysToOpen == 0) gOpenedAt = Clock::now();
  } else if (point == KeyWaitPoint::Waiting && gKeysToOpen == 0) {
    gWaitingAt = Clock::now();
    throw StopMeasuring{};
  }
}

std::deque<Key> answer(const std::string& typed) {
  std::deque<Key> keys;
  for (char c : typed) keys.push_back(charKey(static_cast<uint8_t>(c)));
  keys.push_back(charKey(kEnterCode));
  return keys;
}

// `opener` draws the screen before, which takes `typed` and Enter as its answer.
void measureScreen(benchmark::State& state, const std::function<void(RunState&)>& opener, const std::string& typed) {
  const std::unique_ptr<Presenter> presenter = makeHeadlessPresenter();
  const auto owned = std::make_unique<RunState>();
  RunState& run = *owned;
  const std::deque<Key> keys = answer(typed);
  loadProgramFont();
  for (auto _ : state) {
    beginRun(run);
    setKeyWaitObserver(run, observeKeyWait);
    run.console.inputIsConsole = true;
    startProgram(run);
    startKeyboard(run, KeySource::Script, keys, presenter.get());
    gKeysToOpen = keys.size();
    bool measured = false;
    try {
      opener(run);
    } catch (const StopMeasuring&) {
      measured = true;
    } catch (const ProgramEnd&) {
    }
    systemConsoleSignals().restore();
    if (!measured) {
      state.SkipWithError("the screen ended before it waited for a key");
      break;
    }
    state.SetIterationTime(std::chrono::duration<double>(gWaitingAt - gOpenedAt).count());
  }
}

const ConcentratorSpec kHeaviest{166.0f, 1.0f};

// "See parabola again" on the point list opens the plot.
void BM_ScreenPlot(benchmark::State& state) {
  measureScreen(state, [](RunState& run) { pointListScreen(run, kHeaviest); }, "3");
}
BENCHMARK(BM_ScreenPlot)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_ScreenQuickStudy(benchmark::State& state) {
  measureScreen(state, [](RunState& run) { mainMenu(run); }, "1");
}
BENCHMARK(BM_ScreenQuickStudy)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_ScreenPointList(benchmark::State& state) {
  measureScreen(state, [](RunState& run) { parabolaPlot(run, kHeaviest); }, "2");
}
BENCHMARK(BM_ScreenPointList)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_ScreenParabolaEntry(benchmark::State& state) {
  measureScreen(state, [](RunState& run) { mainMenu(run); }, "2");
}
BENCHMARK(BM_ScreenParabolaEntry)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_ScreenMainMenu(benchmark::State& state) {
  measureScreen(state, [](RunState& run) { closingScreen(run); }, "1");
}
BENCHMARK(BM_ScreenMainMenu)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace
