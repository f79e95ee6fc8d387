#include "bench_support.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "platform/psf_font.h"
#include "services/font.h"

using namespace velquarin;

extern char** environ;

void loadProgramFont() {
  auto loaded = readPsfFont(VELQUARIN_DEFAULT_FONT);
  if (!loaded) {
    std::fprintf(stderr, "velquarin_bench: cannot read the console font: %s\n", loaded.error().c_str());
    std::exit(1);
  }
  setFont(*loaded);
}

ChildRun runChild(const std::vector<std::string>& argv) {
  std::vector<char*> args;
  for (const auto& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);

  ChildRun run;
  const auto start = std::chrono::steady_clock::now();
  pid_t pid = 0;
  const int failed = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (failed) return run;
  int status = 0;
  rusage usage{};
  wait4(pid, &status, 0, &usage);
  run.wall_s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  run.cpu_s = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
              1e-6 * static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec);
  run.peakResident_kib = usage.ru_maxrss;
  run.cpu_s = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
              static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

namespace {

// Kept on the heap and never freed: the folder is removed at exit, after the
// function-local statics are gone.
const std::filesystem::path& benchFolder() {
  static const std::filesystem::path* folder = [] {
    std::string pattern = (std::filesystem::temp_directory_path() / "velquarin-bench-XXXXXX").string();
    if (!mkdtemp(pattern.data())) {
      std::perror("velquarin_bench: mkdtemp");
      std::exit(1);
    }
    std::atexit([] {
      std::error_code ignored;
      std::filesystem::remove_all(benchFolder(), ignored);
    });
    return new std::filesystem::path(pattern);
  }();
  return *folder;
}

}  // namespace

std::filesystem::path benchFile(const std::string& name, const std::string& content) {
  const auto path = benchFolder() / name;
  std::ofstream(path, std::ios::binary) << content;
  return path;
}

std::string sessionCycleKeys() {
  // Each answer opens one screen; the comment names it.
  return "1\n"        // quick study
         "1\n"        // main menu (Return)
         "3\n"        // closing screen
         "1\n"        // main menu (Return)
         "2\n"        // parabola entry
         "48\n12\n"   // plot
         "2\n"        // point list
         "1\n"        // tips
         "1\n"        // point list again
         "1\n"        // tips
         "2\n"        // printed point list
         "2\n"        // parabola entry (Plot another)
         "166\n3\n"   // plot
         "1\n"        // printed point list
         "2\n"        // parabola entry
         "50\n10\n"   // plot
         "3\n"        // parabola entry (Return)
         "6\n3\n"     // plot
         "2\n"        // point list
         "3\n"        // plot (See parabola again)
         "4\n"        // closing screen (Quit)
         "1\n";       // main menu (Return)
}

std::string sessionKeys(int cycles) {
  std::string keys;
  for (int i = 0; i < cycles; ++i) keys += sessionCycleKeys();
  return keys + "3\n2\n";
}

double median(std::vector<double>& figures) {
  if (figures.empty()) return 0;
  std::sort(figures.begin(), figures.end());
  const std::size_t mid = figures.size() / 2;
  return figures.size() % 2 ? figures[mid] : (figures[mid - 1] + figures[mid]) / 2;
}
