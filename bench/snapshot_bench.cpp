// One --dump snapshot (the picture as a PNG and the text rows) of the plot
// screen and of the main menu, in-process; next to it, the floor: the same
// 640 x 480 picture as 24-bit RGB (what a picture viewer holds) written raw to
// a new file in the same folder.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <vector>

#include "app/run.h"
#include "bench_support.h"
#include "platform/console.h"
#include "platform/dump_folder.h"
#include "platform/presenters.h"
#include "screens/frame.h"
#include "screens/screens.h"
#include "services/display.h"
#include "services/keyboard.h"
#include "services/snapshot.h"
#include "services/standard_output.h"

using namespace velquarin;

namespace {

struct ScreenDrawn {};

void stopAtKeyWait(KeyWaitPoint point) {
  if (point == KeyWaitPoint::Waiting) throw ScreenDrawn{};
}

// Draws the plot of W = 166, p = 1 (mode 12) or the main menu (mode 0) on the display.
bool drawScreen(int mode) {
  beginRun();
  loadProgramFont();
  consoleFlags().inputIsConsole = true;
  const std::unique_ptr<Presenter> presenter = makeHeadlessPresenter();
  startKeyboard(KeySource::Script, {}, presenter.get());
  setKeyWaitObserver(stopAtKeyWait);
  bool drawn = false;
  try {
    startProgram();
    if (mode == 12) {
      parabolaPlot(ConcentratorSpec{166.0f, 1.0f});
    } else {
      mainMenu();
    }
  } catch (const ScreenDrawn&) {
    drawn = true;
  } catch (const ProgramEnd&) {
  }
  restoreBreakChecking();
  setKeyWaitObserver(nullptr);
  startKeyboard(KeySource::None, {}, nullptr);
  return drawn && display().mode == mode;
}

std::filesystem::path freshFolder(const std::string& name) {
  const std::filesystem::path dir = benchFile(name + ".keep", "").parent_path() / name;
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  return dir;
}

void BM_Snapshot(benchmark::State& state) {
  const int mode = static_cast<int>(state.range(0));
  if (!drawScreen(mode)) {
    state.SkipWithError("the screen was not drawn");
    return;
  }
  const auto dir = freshFolder("snapshots" + std::to_string(mode));
  // The dump folder as the program opens it: each pair written whole, then renamed.
  auto startIn = [](const std::filesystem::path& folder) {
    auto opened = velquarin::DumpFolder::open(folder);
    if (opened) startSnapshots(velquarin::snapshotWriterInto(std::move(*opened)));
    return opened.ok();
  };
  if (!startIn(dir)) {
    state.SkipWithError("the dump folder cannot be opened");
    return;
  }
  int written = 0;
  for (auto _ : state) {
    snapshotDisplay();
    // A folder of thousands of files costs every write more: start again now and then.
    if (++written % 500 == 0) {
      state.PauseTiming();
      stopSnapshots();
      std::filesystem::remove_all(dir);
      std::filesystem::create_directories(dir);
      startIn(dir);
      state.ResumeTiming();
    }
  }
  stopSnapshots();
  state.counters["png_bytes"] = static_cast<double>(std::filesystem::file_size(dir / "0001.png"));
  std::filesystem::remove_all(dir);
}
BENCHMARK(BM_Snapshot)->Arg(12)->Arg(0)->Unit(benchmark::kMillisecond);

void BM_SnapshotFloorRawWrite(benchmark::State& state) {
  const std::vector<uint8_t> picture(std::size_t{kWidthPx} * kHeightPx * 3, 0x55);
  const auto dir = freshFolder("raw");
  int written = 0;
  for (auto _ : state) {
    const auto path = dir / (std::to_string(++written % 500) + ".raw");
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0 || ::write(fd, picture.data(), picture.size()) != static_cast<ssize_t>(picture.size())) {
      state.SkipWithError("cannot write the raw picture");
      if (fd >= 0) ::close(fd);
      break;
    }
    ::close(fd);
  }
  std::filesystem::remove_all(dir);
}
BENCHMARK(BM_SnapshotFloorRawWrite)->Unit(benchmark::kMillisecond);

}  // namespace
