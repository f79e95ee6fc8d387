// The program in its window, under the virtual X server that scripts/bench
// starts: start-up next to a bare SDL2 program in the same run, and the key
// echo measured inside the program.
#include <SDL.h>
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "app/program.h"
#include "bench_support.h"
#include "services/keyboard.h"

using namespace velquarin;

namespace {

using Clock = std::chrono::steady_clock;

// The renderer the program is to use: the argument 0 is the default
// (software), 1 the accelerated one.
void chooseRenderer(const benchmark::State& state) {
  if (state.range(0) == 1) {
    setenv("VELQUARIN_RENDERER", "accelerated", 1);
  } else {
    unsetenv("VELQUARIN_RENDERER");
  }
}

// Exec to exit, the first key wait ending it (an empty key script), against
// two bare SDL2 programs' exec to exit: one with SDL's default renderer, and
// one with the software renderer and no framebuffer acceleration, as the
// program opens its window by default. The three take turns so that all see
// the same machine.
void BM_WindowStartup(benchmark::State& state) {
  const auto keys = benchFile("empty.keys", "");
  chooseRenderer(state);
  std::vector<double> bare;
  std::vector<double> bareSoftware;
  std::vector<double> program;
  long barePeak_kib = 0;
  long bareSoftwarePeak_kib = 0;
  long programPeak_kib = 0;
  for (auto _ : state) {
    const ChildRun floor = runChild({BARE_SDL_WINDOW_BINARY});
    const ChildRun softwareFloor = runChild({BARE_SDL_WINDOW_BINARY, "software"});
    const ChildRun run = runChild({VELQUARIN_BINARY, "--keys", keys.string()});
    if (floor.status != 0 || softwareFloor.status != 0 || run.status != 0) {
      state.SkipWithError(run.status != 0 ? "the program did not end with status 0"
                                          : "the bare SDL2 program found no window");
      break;
    }
    state.SetIterationTime(run.wall_s);
    bare.push_back(floor.wall_s);
    bareSoftware.push_back(softwareFloor.wall_s);
    program.push_back(run.wall_s);
    barePeak_kib = std::max(barePeak_kib, floor.peakResident_kib);
    bareSoftwarePeak_kib = std::max(bareSoftwarePeak_kib, softwareFloor.peakResident_kib);
    programPeak_kib = std::max(programPeak_kib, run.peakResident_kib);
  }
  unsetenv("VELQUARIN_RENDERER");
  state.counters["bare_peak_MiB"] = static_cast<double>(barePeak_kib) / 1024;
  state.counters["bare_software_peak_MiB"] = static_cast<double>(bareSoftwarePeak_kib) / 1024;
  state.counters["program_peak_MiB"] = static_cast<double>(programPeak_kib) / 1024;
  const double bare_ms = median(bare) * 1e3;
  const double bareSoftware_ms = median(bareSoftware) * 1e3;
  const double program_ms = median(program) * 1e3;
  state.counters["bare_ms"] = bare_ms;
  state.counters["bare_software_ms"] = bareSoftware_ms;
  state.counters["program_ms"] = program_ms;
  state.counters["ratio"] = bareSoftware_ms > 0 ? program_ms / bareSoftware_ms : 0;
}
BENCHMARK(BM_WindowStartup)->Arg(0)->Arg(1)->UseManualTime()->Iterations(30)->Unit(benchmark::kMillisecond);

// Every key handed out, every present begun and every key wait begun (the frame presented).
std::vector<Clock::time_point> gTaken;
std::vector<Clock::time_point> gPresenting;
std::vector<Clock::time_point> gShown;
std::atomic<bool> gFirstFrame{false};

void observeEcho(KeyWaitPoint point) {
  const auto now = Clock::now();
  if (point == KeyWaitPoint::KeyTaken) {
    gTaken.push_back(now);
  } else if (point == KeyWaitPoint::Presenting) {
    gPresenting.push_back(now);
  } else {
    gShown.push_back(now);
    gFirstFrame.store(true);
  }
}

// Types the keys into the program's window through the X server, as a user's
// keyboard would. True when xdotool ran to its end without a complaint; the
// last keys end the program, and when its window is gone before xdotool has
// finished with it, xdotool says so, though every key arrived.
bool typeIntoWindow(const std::vector<std::string>& keys) {
  std::vector<std::string> argv = {"/usr/bin/xdotool", "search", "--sync", "--name", "^VELQUARIN$",
                                   "windowfocus", "--sync", "%1", "key", "--delay", "5"};
  argv.insert(argv.end(), keys.begin(), keys.end());
  return runChild(argv).status == 0;
}

// A digit typed and rubbed out again, over and over, at a prompt the
// `before` keys lead to; `after` ends the program through its menus.
void measureEcho(benchmark::State& state, const std::vector<std::string>& before, const std::vector<std::string>& after) {
  if (access("/usr/bin/xdotool", X_OK) != 0) {
    state.SkipWithError("xdotool is not installed");
    return;
  }
  // The window is the keyboard only while standard input is not redirected.
  const int devNull = open("/dev/null", O_RDONLY);
  dup2(devNull, 0);
  close(devNull);

  constexpr int kPairs = 150;
  std::vector<std::string> keys = before;
  for (int i = 0; i < kPairs; ++i) {
    keys.push_back("1");
    keys.push_back("BackSpace");
  }
  const std::size_t firstMeasured = before.size();
  const std::size_t measured = 2 * kPairs;
  keys.insert(keys.end(), after.begin(), after.end());

  ProgramOptions options;
  options.presentation = Presentation::Window;
  chooseRenderer(state);
  std::vector<double> echo_us;
  std::vector<double> before_us;  // from the key to the start of the present
  // One run of the program with the keys typed into it; empty when every key arrived.
  auto runOnce = [&]() -> std::string {
    for (auto* points : {&gTaken, &gPresenting, &gShown}) {
      points->clear();
      points->reserve(keys.size() + 16);
    }
    gFirstFrame.store(false);
    std::atomic<bool> typed{false};
    std::atomic<bool> ended{false};
    std::thread typist([&] {
      while (!gFirstFrame.load()) {
        if (ended.load()) return;  // the program never showed its window
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
      typed.store(typeIntoWindow(keys));
      // Should the keys not all arrive, closing the window ends the program.
      for (int i = 0; i < 1000 && !ended.load(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
      if (!ended.load()) {
        SDL_Event quit{};
        quit.type = SDL_QUIT;
        SDL_PushEvent(&quit);
      }
    });
    const int status = runProgram(options, observeEcho);
    ended.store(true);
    typist.join();
    // What counts is whether the keys arrived, not how xdotool ended.
    if (status != 0) return "the program found no window";
    if (gTaken.size() < firstMeasured + measured) {
      return "the keys did not all reach the window (xdotool " + std::string(typed.load() ? "ended" : "failed") +
             ", " + std::to_string(gTaken.size()) + " of " + std::to_string(keys.size()) + " keys taken)";
    }
    return "";
  };
  for (auto _ : state) {
    // X servers under load drop a typist's keys now and then: a few tries
    // before the benchmark says it has no figure.
    constexpr int kTries = 3;
    std::string failure;
    for (int attempt = 0; attempt < kTries; ++attempt) {
      failure = runOnce();
      if (failure.empty()) break;
    }
    if (!failure.empty()) {
      unsetenv("VELQUARIN_RENDERER");
      state.SkipWithError((failure + ", " + std::to_string(kTries) + " tries").c_str());
      return;
    }
    for (std::size_t i = firstMeasured; i < firstMeasured + measured; ++i) {
      const auto presenting = std::lower_bound(gPresenting.begin(), gPresenting.end(), gTaken[i]);
      const auto shown = std::lower_bound(gShown.begin(), gShown.end(), gTaken[i]);
      if (presenting == gPresenting.end() || shown == gShown.end()) break;
      echo_us.push_back(std::chrono::duration<double, std::micro>(*shown - gTaken[i]).count());
      before_us.push_back(std::chrono::duration<double, std::micro>(*presenting - gTaken[i]).count());
    }
    double sum = 0;
    for (double us : echo_us) sum += us;
    state.SetIterationTime(echo_us.empty() ? 0 : sum / static_cast<double>(echo_us.size()) * 1e-6);
  }
  unsetenv("VELQUARIN_RENDERER");
  std::sort(echo_us.begin(), echo_us.end());
  if (echo_us.empty()) return;
  state.counters["keys"] = static_cast<double>(echo_us.size());
  state.counters["median_us"] = median(echo_us);
  state.counters["p99_us"] = echo_us[echo_us.size() * 99 / 100];
  state.counters["max_us"] = echo_us.back();
  state.counters["before_present_median_us"] = median(before_us);
}

// At the main menu's prompt, in the 80 x 25 text mode.
void BM_WindowKeyEchoText(benchmark::State& state) {
  measureEcho(state, {}, {"3", "Return", "2", "Return"});
}
BENCHMARK(BM_WindowKeyEchoText)->Arg(0)->Arg(1)->UseManualTime()->Iterations(1)->Unit(benchmark::kMicrosecond);

// In the width field of the parabola entry screen, in the 640 x 480 mode.
void BM_WindowKeyEchoGraphics(benchmark::State& state) {
  measureEcho(state, {"2", "Return"}, {"1", "Return", "3", "Return", "2", "Return"});
}
BENCHMARK(BM_WindowKeyEchoGraphics)->Arg(0)->Arg(1)->UseManualTime()->Iterations(1)->Unit(benchmark::kMicrosecond);

// The floor for a present: a bare SDL2 window of the program's size and kind
// showing a new 640 x 480 frame, written into a streaming texture and drawn
// once, as fast as SDL and the X server take them.
void BM_WindowPresentFloor(benchmark::State& state) {
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    state.SkipWithError("no window");
    return;
  }
  SDL_Window* window = SDL_CreateWindow("floor", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 640, 480,
                                        SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
  SDL_Renderer* renderer = window ? SDL_CreateRenderer(window, -1, 0) : nullptr;
  SDL_Texture* frame = renderer ? SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                                    640, 480)
                                : nullptr;
  if (!frame) {
    state.SkipWithError("no window");
    SDL_Quit();
    return;
  }
  std::vector<double> figures;
  uint32_t shade = 0;
  for (auto _ : state) {
    const auto start = Clock::now();
    void* pixels = nullptr;
    int pitch = 0;
    SDL_LockTexture(frame, nullptr, &pixels, &pitch);
    for (int y = 0; y < 480; ++y) {
      auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(pixels) + static_cast<std::ptrdiff_t>(y) * pitch);
      std::fill(row, row + 640, 0xff000000u | (shade & 0xff));
    }
    SDL_UnlockTexture(frame);
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
    SDL_RenderClear(renderer);
    SDL_RenderCopy(renderer, frame, nullptr, nullptr);
    SDL_RenderPresent(renderer);
    const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
    state.SetIterationTime(elapsed);
    figures.push_back(elapsed);
    ++shade;
    SDL_PumpEvents();
  }
  SDL_DestroyTexture(frame);
  SDL_DestroyRenderer(renderer);
  SDL_DestroyWindow(window);
  SDL_Quit();
  state.counters["median_us"] = median(figures) * 1e6;
}
BENCHMARK(BM_WindowPresentFloor)->UseManualTime()->Iterations(300)->Unit(benchmark::kMicrosecond);

}  // namespace
