// One --dump snapshot (the picture as a PNG and the text rows) of the plot
// screen and of the main menu, in-process; next to it, two floors: the
// snapshot's own bytes (the same PNG and text) each written to a temporary
// file and renamed into place, in a folder that fills as the snapshots' does;
// and the same 640 x 480 picture as 24-bit RGB (what a picture viewer holds)
// written raw to a new file in an empty folder.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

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

void BM_Snapshot(benchmark::State& state) {
  const int mode = static_cast<int>(state.range(0));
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
  int written = 0;
  for (auto _ : state) {
    snapshotDisplay(run);
    // A folder of thousands of files costs every write more: start again now and then.
    if (++written % 500 == 0) {
      state.PauseTiming();
      stopSnapshots(run);
      std::filesystem::remove_all(dir);
      std::filesystem::create_directories(dir);
      startIn(dir);
      state.ResumeTiming();
    }
  }
  // A run that ended just after starting again has none yet.
  if (!std::filesystem::exists(dir / "0001.png")) snapshotDisplay(run);
  stopSnapshots(run);
  state.counters["png_bytes"] = static_cast<double>(std::filesystem::file_size(dir / "0001.png"));
  std::filesystem::remove_all(dir);
}
BENCHMARK(BM_Snapshot)->Arg(12)->Arg(0)->Unit(benchmark::kMillisecond);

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

void BM_SnapshotFloorOwnBytes(benchmark::State& state) {
  const std::vector<std::string> files = snapshotBytes(static_cast<int>(state.range(0)));
  if (files.size() != 2 || files[0].empty() || files[1].empty()) {
    state.SkipWithError("no snapshot to copy");
    return;
  }
  const auto dir = freshFolder("ownbytes");
  int dirFd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  int written = 0;
  for (auto _ : state) {
    ++written;
    bool ok = true;
    char temporary[2][32];
    char final[2][32];
    for (int i = 0; i < 2; ++i) {
      const char* suffix = i == 0 ? "png" : "txt";
      std::snprintf(temporary[i], sizeof temporary[i], ".%04d.%s.part", written, suffix);
      std::snprintf(final[i], sizeof final[i], "%04d.%s", written, suffix);
      ok = ok && writeNew(dirFd, temporary[i], files[static_cast<std::size_t>(i)]);
    }
    for (int i = 0; i < 2; ++i) ok = ok && ::renameat(dirFd, temporary[i], dirFd, final[i]) == 0;
    if (!ok) {
      state.SkipWithError("cannot write the snapshot's bytes");
      break;
    }
    // As the snapshots' benchmark does, start again in an empty folder now and then.
    if (written % 500 == 0) {
      state.PauseTiming();
      ::close(dirFd);
      std::filesystem::remove_all(dir);
      std::filesystem::create_directories(dir);
      dirFd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
      written = 0;
      state.ResumeTiming();
    }
  }
  ::close(dirFd);
  state.counters["png_bytes"] = static_cast<double>(files[0].size());
  std::filesystem::remove_all(dir);
}
BENCHMARK(BM_SnapshotFloorOwnBytes)->Arg(12)->Arg(0)->Unit(benchmark::kMillisecond);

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
