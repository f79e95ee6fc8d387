// What the real program maps, read from the dynamic loader's own account
// (LD_DEBUG=files): SDL2 comes only with a window, libcups only with a CUPS
// job, cairo only with a PDF or SVG, libpaper only with a paper size and
// libpng only with a snapshot, so a headless run and the design command's
// report load none of them; GTK and the design window's module come only
// with `design --window`.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "process_support.h"

namespace {

using namespace session;

struct Loaded {
  Outcome outcome;
  std::string log;  // every line the loader wrote
};

Loaded runLogged(const Scratch& scratch, std::vector<std::string> args, std::vector<std::string> environment = {},
                 std::vector<std::string> unset = {}) {
  ProcessRun run;
  run.unsetEnvironment = std::move(unset);
  run.args = std::move(args);
  run.output = Output::Pipe;
  run.environment = std::move(environment);
  run.environment.push_back("LD_DEBUG=files");
  run.environment.push_back("LD_DEBUG_OUTPUT=" + (scratch / "ld").string());
  Loaded loaded{runProcess(run), ""};
  for (const auto& entry : fs::directory_iterator(scratch.dir())) {
    if (entry.path().filename().string().rfind("ld.", 0) == 0) {
      loaded.log += readFile(entry.path());
      fs::remove(entry.path());
    }
  }
  return loaded;
}

bool mentions(const std::string& log, const std::string& library) { return log.find(library) != std::string::npos; }

enum class Snapshots { None, Written };

TEST(LoadedLibraries, AHeadlessRunAndTheDesignCommandLoadNeitherSdlNorCupsNorCairo) {
  const Scratch scratch;
  writeFile(scratch / "empty.keys", "");
  // The whole printed list to a file: a printer that is no CUPS job.
  writeFile(scratch / "print.keys", "2\n48\n12\n1\n1\n");
  const struct {
    const char* what;
    std::vector<std::string> args;
    Snapshots snapshots;
  } runs[] = {
      {"headless to the first key wait", {"--headless", "--keys", (scratch / "empty.keys").string()},
       Snapshots::None},
      {"headless, printing to a file",
       {"--headless", "--keys", (scratch / "print.keys").string(), "--printer", (scratch / "list.txt").string()},
       Snapshots::None},
      {"headless, printing to a file, with snapshots",
       {"--headless", "--keys", (scratch / "print.keys").string(), "--printer", (scratch / "dumped-list.txt").string(),
        "--dump", (scratch / "dump").string()},
       Snapshots::Written},
      {"the design command's usage", {"design", "--help"}, Snapshots::None},
      {"the design command's report and point table",
       {"design", "--width", "1200", "--focal", "300", "--csv", (scratch / "points.csv").string()}, Snapshots::None},
      {"a design saved for the window, read back by the command",
       {"design", "--from", (scratch / "saved.velquarin").string()}, Snapshots::None},
  };
  writeFile(scratch / "saved.velquarin",
            R"({"format": "velquarin-design", "version": 1, "shape": "trough", "options": {"width": "1.2m", "rim-angle": "90"}})");
  for (const auto& r : runs) {
    const Loaded loaded = runLogged(scratch, r.args);
    EXPECT_EQ(loaded.outcome.status, 0) << r.what << ": " << describe(loaded.outcome);
    ASSERT_TRUE(mentions(loaded.log, "libc.so.6")) << r.what << ": the loader wrote no account";
    EXPECT_FALSE(mentions(loaded.log, "libSDL2")) << r.what;
    EXPECT_FALSE(mentions(loaded.log, "libvelquarin_window")) << r.what;
    EXPECT_FALSE(mentions(loaded.log, "libcups")) << r.what;
    EXPECT_FALSE(mentions(loaded.log, "libcairo")) << r.what;
    EXPECT_FALSE(mentions(loaded.log, "libpaper")) << r.what;
    EXPECT_FALSE(mentions(loaded.log, "libgtk")) << r.what;
    EXPECT_FALSE(mentions(loaded.log, "libvelquarin_designer")) << r.what;
    // libpng comes with the first snapshot, and only then.
    EXPECT_EQ(mentions(loaded.log, "libpng16.so.16"), r.snapshots == Snapshots::Written) << r.what;
  }
  EXPECT_TRUE(fs::exists(scratch / "list.txt"));
  EXPECT_TRUE(fs::exists(scratch / "dumped-list.txt"));
  EXPECT_EQ(readFile(scratch / "dump" / "0001.png").substr(0, 4), "\x89PNG");
}

// The first CUPS job loads libcups; a server that is not there is then
// "Device unavailable" as before.
TEST(LoadedLibraries, ACupsJobLoadsLibcupsWhenItOpens) {
  const Scratch scratch;
  writeFile(scratch / "print.keys", "2\n48\n12\n1\n");
  const Loaded loaded =
      runLogged(scratch, {"--headless", "--keys", (scratch / "print.keys").string(), "--printer", "cups:nowhere"},
                {"CUPS_SERVER=" + (scratch / "no-server.sock").string()});
  EXPECT_EQ(loaded.outcome.status, 0) << describe(loaded.outcome);
  EXPECT_NE(loaded.outcome.out.find("Device unavailable"), std::string::npos) << loaded.outcome.out;
  EXPECT_TRUE(mentions(loaded.log, "libcups.so.2"));
  EXPECT_FALSE(mentions(loaded.log, "libSDL2"));
}

// A library that cannot be loaded: a file of its name that is no library,
// found first on the loader's path.
std::string unloadable(const Scratch& scratch, const std::string& soname) {
  const fs::path folder = scratch / "broken-libraries";
  fs::create_directories(folder);
  writeFile(folder / soname, "not a library\n");
  return "LD_LIBRARY_PATH=" + folder.string();
}

std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = text.find('\n', start);
    lines.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return lines;
}

// Without libcups the screen says "Device unavailable" as it always has, and
// one line on standard error names the library.
TEST(LoadedLibraries, WithoutLibcupsTheScreenSaysDeviceUnavailableAndOneLineNamesTheLibrary) {
  const Scratch scratch;
  writeFile(scratch / "print.keys", "2\n48\n12\n1\n");
  ProcessRun run;
  run.args = {"--headless", "--keys", (scratch / "print.keys").string(), "--printer", "cups:anywhere"};
  run.environment = {unloadable(scratch, "libcups.so.2")};
  const Outcome outcome = runProcess(run);
  EXPECT_EQ(outcome.status, 0) << describe(outcome);
  EXPECT_NE(outcome.out.find("Device unavailable in module"), std::string::npos) << outcome.out;
  const std::vector<std::string> lines = linesOf(outcome.err);
  ASSERT_EQ(lines.size(), 1u) << outcome.err;
  EXPECT_EQ(lines[0].rfind("velquarin: cannot load libcups.so.2", 0), 0u) << outcome.err;
}

// Without cairo or libpaper the design command says so in one line, with
// status 1, and writes nothing.
TEST(LoadedLibraries, WithoutCairoOrLibpaperTheDesignCommandSaysSoInOneLine) {
  const struct {
    const char* soname;
    const char* output;
  } cases[] = {
      {"libcairo.so.2", "--pdf"},
      {"libcairo.so.2", "--svg"},
      {"libpaper.so.1", "--pdf"},
  };
  for (const auto& c : cases) {
    const Scratch scratch;
    ProcessRun run;
    run.args = {"design", "--width", "1200", "--focal", "300", c.output, (scratch / "out").string()};
    run.environment = {unloadable(scratch, c.soname)};
    const Outcome outcome = runProcess(run);
    const std::string what = std::string(c.soname) + " with " + c.output + ": " + describe(outcome);
    EXPECT_EQ(outcome.status, 1) << what;
    const std::vector<std::string> lines = linesOf(outcome.err);
    ASSERT_EQ(lines.size(), 1u) << what;
    EXPECT_EQ(lines[0].rfind(std::string("velquarin design: cannot load ") + c.soname, 0), 0u) << what;
    EXPECT_FALSE(fs::exists(scratch / "out")) << what;
    EXPECT_EQ(outcome.out, "") << what;
  }
}

// The first drawing loads cairo, asking for the system's paper size loads
// libpaper, and the files come out as ever.
TEST(LoadedLibraries, APdfOrSvgLoadsCairoWhenItIsDrawn) {
  const Scratch scratch;
  const Loaded loaded = runLogged(scratch, {"design", "--width", "1200", "--focal", "300", "--pdf",
                                            (scratch / "t.pdf").string(), "--svg", (scratch / "c.svg").string()});
  EXPECT_EQ(loaded.outcome.status, 0) << describe(loaded.outcome);
  EXPECT_TRUE(mentions(loaded.log, "libcairo.so.2"));
  EXPECT_TRUE(mentions(loaded.log, "libpaper.so.1"));
  EXPECT_FALSE(mentions(loaded.log, "libSDL2"));
  EXPECT_EQ(readFile(scratch / "t.pdf").substr(0, 5), "%PDF-");
  EXPECT_NE(readFile(scratch / "c.svg").find("<svg"), std::string::npos);
}

// `design --window` loads the design window's module, and GTK with it; with
// no display to open on, that is one line and status 1, and an output option
// beside --window is refused before anything is loaded.
TEST(LoadedLibraries, TheDesignWindowLoadsGtkAndOnlyIt) {
  const Scratch scratch;
  const std::vector<std::string> no_display = {"DISPLAY", "WAYLAND_DISPLAY"};
  const Loaded refused = runLogged(scratch, {"design", "--window", "--width", "1200", "--focal", "300", "--pdf",
                                             (scratch / "t.pdf").string()});
  EXPECT_EQ(refused.outcome.status, 2) << describe(refused.outcome);
  EXPECT_NE(refused.outcome.err.find("--window and --pdf"), std::string::npos) << refused.outcome.err;
  EXPECT_FALSE(mentions(refused.log, "libgtk"));
  EXPECT_FALSE(fs::exists(scratch / "t.pdf"));

  // GTK's pango sets fontconfig up on a thread of its own as it loads. Ended
  // at once for want of a display, a run under the leak checker on a loaded
  // machine now and then reports 288 of fontconfig's own bytes lost, allocated
  // inside fontconfig (letting pango's thread end first does not prevent it).
  // They are fontconfig's, not the program's: passed over for this run only.
  writeFile(scratch / "lsan.supp", "leak:libfontconfig.so\n");
  const Loaded windowless =
      runLogged(scratch, {"design", "--window", "--width", "1200", "--focal", "300"},
                {"LSAN_OPTIONS=suppressions=" + (scratch / "lsan.supp").string() + ":print_suppressions=0"}, no_display);
  EXPECT_EQ(windowless.outcome.status, 1) << describe(windowless.outcome);
  EXPECT_NE(windowless.outcome.err.find("no display to show it on"), std::string::npos) << windowless.outcome.err;
  EXPECT_EQ(std::count(windowless.outcome.err.begin(), windowless.outcome.err.end(), '\n'), 1)
      << windowless.outcome.err;
  EXPECT_TRUE(mentions(windowless.log, "libvelquarin_designer.so"));
  EXPECT_TRUE(mentions(windowless.log, "libgtk-4.so"));
  EXPECT_FALSE(mentions(windowless.log, "libSDL2"));
}

// The window module is found beside the program (the build folder) and, for
// an installed program, in the library folder relative to its own; without it
// the window is one line and status 1. With no display to open on, the
// module's own message shows it was loaded.
TEST(LoadedLibraries, TheWindowModuleIsFoundBesideTheProgramOrWhereItIsInstalled) {
  const Scratch scratch;
  const fs::path bin = scratch / "bin";
  fs::create_directories(bin);
  fs::copy_file(VELQUARIN_BINARY, bin / "velquarin");
  auto runWindow = [&] {
    ProcessRun run;
    run.program = (bin / "velquarin").string();
    run.unsetEnvironment = {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER", "LD_LIBRARY_PATH"};
    return runProcess(run);
  };
  const Outcome alone = runWindow();
  EXPECT_EQ(alone.status, 1) << describe(alone);
  EXPECT_NE(alone.err.find("libvelquarin_window.so"), std::string::npos) << alone.err;

  const fs::path installed = (bin / VELQUARIN_MODULE_SUBDIR).lexically_normal();
  fs::create_directories(installed);
  fs::copy_file(VELQUARIN_WINDOW_MODULE, installed / "libvelquarin_window.so");
  const Outcome found = runWindow();
  EXPECT_EQ(found.status, 1) << describe(found);
  EXPECT_NE(found.err.find("no display to show it on"), std::string::npos) << found.err;

  fs::remove(installed / "libvelquarin_window.so");
  fs::copy_file(VELQUARIN_WINDOW_MODULE, bin / "libvelquarin_window.so");
  const Outcome beside = runWindow();
  EXPECT_NE(beside.err.find("no display to show it on"), std::string::npos) << beside.err;
}

}  // namespace
