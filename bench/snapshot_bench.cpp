// One --dump snapshot (the picture as a PNG and the text rows) of the plot
// screen and of the main menu, in-process; next to it, two floors: the
// snapshot's own bytes (the same PNG and text) each written to a temporary
// file and renamed into place, in a folder that fills as the snapshots' does,
// taking turns with the snapshots; and the same 640 x 480 picture as 24-bit RGB (what a picture viewer holds)
// written raw to a new file in an empty folder.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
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
bool drawScreen(RunState& run, int mode) {
  beginRun(run);
  loadProgramFont();
  run.console.inputIsConsole = true;
  const std::unique_ptr<Presenter> presenter = makeHeadlessPresenter();
  startKeyboard(run, KeySource::Script, {}, presenter.get());
  setKeyWaitObserver(run, stopAtKeyWait);
  bool drawn = false;
  try {
    startProgram(run);
    if (mode == 12) {
      parabolaPlot(run, ConcentratorSpec{166.0f, 1.0f});
    } else {
      mainMenu(run);
    }
  } catch (const ScreenDrawn&) {
    drawn = true;
  } catch (const ProgramEnd&) {
  }
  restoreBreakChecking();
  setKeyWaitObserver(run, nullptr);
  startKeyboard(run, KeySource::None, {}, nullptr);
  return drawn && run.display.mode == mode;
}

std::filesystem::path freshFolder(const std::string& name) {
  const std::filesystem::path dir = benchFile(name + ".keep", "").parent_path() / name;
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  return dir;
}

// The bytes of one snapshot of the screen as the program writes them: the PNG, then the text.
std::vector<std::string> snapshotBytes(int mode) {
  const auto owned = std::make_unique<RunState>();
  RunState& run = *owned;
  if (!drawScreen(run, mode)) return {};
  const auto dir = freshFolder("own" + std::to_string(mode));
  auto opened = velquarin::DumpFolder::open(dir);
  if (!opened) return {};
  startSnapshots(run, velquarin::snapshotWriterInto(std::move(*opened)));
  snapshotDisplay(run);
  stopSnapshots(run);
  std::vector<std::string> files;
  for (const char* name : {"0001.png", "0001.txt"}) {
    std::ifstream in(dir / name, std::ios::binary);
    files.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  std::filesystem::remove_all(dir);
  return files;
}

bool writeNew(int dirFd, const char* name, const std::string& bytes) {
  const int fd = ::openat(dirFd, name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (fd < 0) return false;
  const bool whole = ::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
  return ::close(fd) == 0 && whole;
}

// The floor's own folder, filled as the snapshots' is: a pair of files a turn,
// each written to a temporary and renamed.
class OwnBytesFloor {
 public:
  explicit OwnBytesFloor(std::vector<std::string> files) : files_(std::move(files)) { restart(); }
  OwnBytesFloor(const OwnBytesFloor&) = delete;
  OwnBytesFloor& operator=(const OwnBytesFloor&) = delete;
  ~OwnBytesFloor() {
    ::close(dirFd_);
    std::filesystem::remove_all(dir_);
  }

  bool write() {
    ++written_;
    bool ok = true;
    char temporary[2][32];
    char final[2][32];
    for (int i = 0; i < 2; ++i) {
      const char* suffix = i == 0 ? "png" : "txt";
      std::snprintf(temporary[i], sizeof temporary[i], ".%04d.%s.part", written_, suffix);
      std::snprintf(final[i], sizeof final[i], "%04d.%s", written_, suffix);
      ok = ok && writeNew(dirFd_, temporary[i], files_[static_cast<std::size_t>(i)]);
    }
    for (int i = 0; i < 2; ++i) ok = ok && ::renameat(dirFd_, temporary[i], dirFd_, final[i]) == 0;
    return ok;
  }

  // An empty folder again, as the snapshots' benchmark starts again now and then.
  void restart() {
    if (dirFd_ >= 0) ::close(dirFd_);
    dir_ = freshFolder("ownbytes");
    dirFd_ = ::open(dir_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    written_ = 0;
  }

  std::size_t pngBytes() const { return files_[0].size(); }

 private:
  std::vector<std::string> files_;
  std::filesystem::path dir_;
  int dirFd_ = -1;
  int written_ = 0;
};

// The snapshot and its floor take turns, each timed on its own; both keep
// their medians (the time shown is the snapshot's).
void BM_Snapshot(benchmark::State& state) {
  using Clock = std::chrono::steady_clock;
  const int mode = static_cast<int>(state.range(0));
  const std::vector<std::string> files = snapshotBytes(mode);
  if (files.size() != 2 || files[0].empty() || files[1].empty()) {
    state.SkipWithError("no snapshot to copy");
    return;
  }
  OwnBytesFloor floor(files);
  const auto owned = std::make_unique<RunState>();
  RunState& run = *owned;
  if (!drawScreen(run, mode)) {
    state.SkipWithError("the screen was not drawn");
    return;
  }
  const auto dir = freshFolder("snapshots" + std::to_string(mode));
  // The dump folder as the program opens it: each pair written whole, then renamed.
  auto startIn = [&run](const std::filesystem::path& folder) {
    auto opened = velquarin::DumpFolder::open(folder);
    if (opened) startSnapshots(run, velquarin::snapshotWriterInto(std::move(*opened)));
    return opened.ok();
  };
  if (!startIn(dir)) {
    state.SkipWithError("the dump folder cannot be opened");
    return;
  }
  std::vector<double> program;
  std::vector<double> floorTimes;
  int written = 0;
  for (auto _ : state) {
    const auto start = Clock::now();
    snapshotDisplay(run);
    const auto snapped = Clock::now();
    if (!floor.write()) {
      state.SkipWithError("cannot write the snapshot's bytes");
      break;
    }
    const double program_s = std::chrono::duration<double>(snapped - start).count();
    program.push_back(program_s);
    floorTimes.push_back(std::chrono::duration<double>(Clock::now() - snapped).count());
    state.SetIterationTime(program_s);
    // A folder of thousands of files costs every write more: start again now and then.
    if (++written % 500 == 0) {
      stopSnapshots(run);
      std::filesystem::remove_all(dir);
      std::filesystem::create_directories(dir);
      startIn(dir);
      floor.restart();
    }
  }
  // A run that ended just after starting again has none yet.
  if (!std::filesystem::exists(dir / "0001.png")) snapshotDisplay(run);
  stopSnapshots(run);
  state.counters["png_bytes"] = static_cast<double>(std::filesystem::file_size(dir / "0001.png"));
  state.counters["program_us"] = median(program) * 1e6;
  state.counters["floor_us"] = median(floorTimes) * 1e6;
  std::filesystem::remove_all(dir);
}
BENCHMARK(BM_Snapshot)->Arg(12)->Arg(0)->UseManualTime()->Unit(benchmark::kMillisecond);

// Every iteration makes a new file in an empty folder; the one before it is
// removed outside the timing, so each costs the same however long the run.
void BM_SnapshotFloorRawWrite(benchmark::State& state) {
  const std::vector<uint8_t> picture(std::size_t{kWidthPx} * kHeightPx * 3, 0x55);
  const auto dir = freshFolder("raw");
  const auto path = dir / "picture.raw";
  for (auto _ : state) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0 || ::write(fd, picture.data(), picture.size()) != static_cast<ssize_t>(picture.size())) {
      state.SkipWithError("cannot write the raw picture");
      if (fd >= 0) ::close(fd);
      break;
    }
    ::close(fd);
    state.PauseTiming();
    ::unlink(path.c_str());
    state.ResumeTiming();
  }
  std::filesystem::remove_all(dir);
}
BENCHMARK(BM_SnapshotFloorRawWrite)->Unit(benchmark::kMillisecond);

}  // namespace
