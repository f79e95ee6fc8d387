// The frame: main menu, closing screen, start-up and the endings, driven
// through the real program with key scripts and snapshots.
#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "app/run.h"
#include "process_support.h"
#include "screens/frame.h"
#include "services/fatal_error.h"

using namespace velquarin;

namespace fs = std::filesystem;
using namespace session;

namespace {

class FrameSession : public ::testing::Test {
 protected:
  // Runs the real program headless. Keys come from a script, or from standard
  // input when `stdinBytes` is given. /dev/null as standard output counts as
  // the console, so the report then shows on the display.
  Outcome run(const std::string& keys, Output out, const std::vector<std::string>& environment = {},
              const std::string* stdinBytes = nullptr) {
    fs::remove_all(dump());  // each run dumps into a new folder
    ProcessRun run;
    run.args = {"--headless", "--dump", dump().string()};
    if (stdinBytes) {
      run.input = Input::File;
      run.inputBytes = *stdinBytes;
    } else {
      writeFile(scratch_ / "keys", keys);
      run.args.insert(run.args.end(), {"--keys", (scratch_ / "keys").string()});
    }
    run.output = out;
    run.environment = environment;
    run.unsetEnvironment = {"NO87"};  // the NO87 text only where a test sets it
    return runProcess(run);
  }

  fs::path dump() const { return scratch_ / "dump"; }
  std::vector<fs::path> snapshots() const { return snapshotFiles(dump()); }
  std::vector<std::string> rowsOf(std::size_t index) const { return snapshotRows(snapshots().at(index)); }
  std::vector<std::string> lastRows() const { return snapshotRows(snapshots().back()); }

  Scratch scratch_;
};

TEST_F(FrameSession, MainMenuShowsItsTextAndAsksOnRow18) {
  const Outcome r = run("3\n2\n", Output::DevNull);
  ASSERT_EQ(r.status, 0);
  auto rows = rowsOf(0);
  ASSERT_EQ(rows.size(), 26u);
  for (std::size_t i = 1; i < rows.size(); ++i) EXPECT_EQ(rows[i].size(), 80u) << "row " << i;
  EXPECT_EQ(rows[2].substr(0, 33), "   ******** VELQUARIN ***********");
  EXPECT_EQ(rows[8].substr(0, 14), "*Menu Choices*");
  EXPECT_EQ(rows[16].substr(0, 9), "3.)  Quit");
  EXPECT_EQ(rows[18].substr(0, 12), "1, 2 or 3?  ");

  // The picture: 640 x 400 in mode 0, the title in yellow on black.
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  ASSERT_TRUE(png_image_begin_read_from_file(&image, (dump() / "0001.png").c_str()));
  image.format = PNG_FORMAT_RGB;
  std::vector<png_byte> rgb(PNG_IMAGE_SIZE(image));
  ASSERT_TRUE(png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr));
  EXPECT_EQ(image.width, 640u);
  EXPECT_EQ(image.height, 400u);
  bool yellowInTitle = false;
  for (int y = 16; y < 32; ++y) {
    for (int x = 8 * 11; x < 8 * 20; ++x) {
      const png_byte* px = &rgb[static_cast<std::size_t>((y * 640 + x) * 3)];
      if (px[0] == 255 && px[1] == 255 && px[2] == 85) yellowInTitle = true;
    }
  }
  EXPECT_TRUE(yellowInTitle);
  EXPECT_EQ(rgb[0], 0);
}

TEST_F(FrameSession, MainMenuAnswersWrongChoicesAndNonNumbersInPlace) {
  struct Case {
    std::string answer;
    int messageRow;
    std::string message;
    int promptRow;
  };
  const std::vector<Case> cases = {
      {"0", 19, "  Try again!  1,2 or 3 only ", 18},
      {"4", 19, "  Try again!  1,2 or 3 only ", 18},
      {"-1", 19, "  Try again!  1,2 or 3 only ", 18},
      {"x", 20, "Redo from start", 21},
      {"99999", 21, "Redo from start", 22},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    const Outcome r = run(c.answer + "\n3\n2\n", Output::DevNull);
    ASSERT_EQ(r.status, 0);
    auto rows = rowsOf(1);  // the second question
    EXPECT_EQ(rows.at(static_cast<std::size_t>(c.messageRow)).substr(0, c.message.size()), c.message);
    EXPECT_EQ(rows.at(static_cast<std::size_t>(c.promptRow)).substr(0, 11), "1, 2 or 3? ");
    if (c.messageRow == 19) {
      EXPECT_EQ(rows[18].substr(11, 3), "   ");  // the answer blanked
    }
  }
}

TEST_F(FrameSession, ClosingScreenEndsReturnsOrComesBack) {
  // Quit: the closing text stays, the bottom row is blanked.
  const Outcome quit = run("3\n2\n", Output::DevNull);
  EXPECT_EQ(quit.status, 0);
  auto shown = rowsOf(1);
  EXPECT_EQ(shown[25].substr(54, 24), "1.) Return   2.) Quit?  ");
  EXPECT_EQ(shown[2].substr(0, 30), "      ********** Thanks for us");
  EXPECT_EQ(shown[16], std::string("You can email me at: velquarin@example.org").append(38, ' '));
  EXPECT_EQ(shown[18].substr(0, 12), "or snail to:");
  EXPECT_EQ(shown[23], std::string(80, ' '));
  // The answer's line end scrolled rows 1 to 24 once more; the question's row is blanked.
  auto last = lastRows();
  EXPECT_EQ(last[1].substr(0, 30), "      ********** Thanks for us");
  EXPECT_EQ(last[15].substr(0, 20), "You can email me at:");
  EXPECT_EQ(last[25], std::string(80, ' '));
  // So is an answer that reaches the row's last column ("002" for 2).
  const Outcome padded = run("3\n002\n", Output::DevNull);
  EXPECT_EQ(padded.status, 0);
  EXPECT_EQ(lastRows()[25], std::string(80, ' '));

  // Any other answer comes back: the main menu leaves and the program ends.
  const Outcome back = run("3\n9\n", Output::DevNull);
  EXPECT_EQ(back.status, 0);
  EXPECT_EQ(snapshots().size(), 3u);

  // Return opens a fresh main menu inside the chain.
  const Outcome again = run("3\n1\n3\n2\n", Output::DevNull);
  EXPECT_EQ(again.status, 0);
  ASSERT_EQ(snapshots().size(), 5u);
  EXPECT_EQ(rowsOf(2)[2].substr(0, 33), "   ******** VELQUARIN ***********");
}

TEST_F(FrameSession, No87TextIsWrittenOnItsOwnLine) {
  struct Case {
    std::string environment;
    std::string written;
  };
  const std::vector<Case> cases = {
      {"NO87=  coprocessor off ", "coprocessor off \r\n"},
      {"NO87=   ", ""},
      {"NO87=", ""},
      {"no87=word", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.environment);
    const Outcome r = run("3\n2\n", Output::File, {c.environment});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, c.written);
  }
}

TEST_F(FrameSession, BreakAtTheMainMenuWaitsForAKeyAndExitsZero) {
  const Outcome r = run("1{Ctrl-C}", Output::DevNull);
  EXPECT_EQ(r.status, 0);
  auto waiting = rowsOf(1);  // the snapshot at the key wait
  EXPECT_EQ(waiting[18].substr(0, 20), "1, 2 or 3? 1*Break* ");
  EXPECT_EQ(waiting[19].substr(0, 32), "Hit any key to return to system ");
}

TEST_F(FrameSession, InterruptSignalIsTakenAsCtrlCAtTheQuestion) {
  // Standard input is a pipe kept open, so the program waits at the main menu
  // until the signal comes; then it ends like Ctrl-C typed there.
  ProcessRun run;
  run.args = {"--headless", "--dump", dump().string()};
  run.input = Input::OpenPipe;
  run.output = Output::File;
  RunningProcess program(run);
  program.type("1");
  for (int tries = 0; tries < 500 && !fs::exists(dump() / "0001.txt"); ++tries) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  program.sendSignal(SIGINT);
  const Outcome o = program.finish();
  ASSERT_TRUE(o.exited) << describe(o);
  EXPECT_EQ(o.status, 0);
  EXPECT_EQ(o.out, "*Break*");
}

TEST_F(FrameSession, InputEndingMidEntryIsReportedWithoutAKeyWait) {
  const std::string bytes = "3";
  const Outcome toFile = run("", Output::File, {}, &bytes);
  EXPECT_EQ(toFile.status, 0);
  EXPECT_EQ(toFile.out, "\r\nInput past end of file in module FOCALIX8 at address 0303:0001\r\n");

  const Outcome onScreen = run("", Output::DevNull, {}, &bytes);
  EXPECT_EQ(onScreen.status, 0);
  auto rows = lastRows();
  EXPECT_EQ(rows[18].substr(0, 13), "1, 2 or 3? 3 ");
  EXPECT_EQ(rows[19].substr(0, 56), "Input past end of file in module FOCALIX8 at address 030");
  EXPECT_EQ(rows[20].substr(0, 10), std::string(10, ' '));
}

TEST_F(FrameSession, NoDisplayIsOneLineAndStatusOne) {
  ProcessRun run;
  run.output = Output::DevNull;
  run.unsetEnvironment = {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"};
  const Outcome o = runProcess(run);
  EXPECT_EQ(o.status, 1) << describe(o);
  EXPECT_EQ(std::count(o.err.begin(), o.err.end(), '\n'), 1) << o.err;
  EXPECT_NE(o.err.find("--headless"), std::string::npos) << o.err;
}

TEST_F(FrameSession, WrongOptionsAndScriptsAreUsageErrors) {
  writeFile(scratch_ / "bad", "{NoSuchKey}");
  const std::vector<std::vector<std::string>> usages = {
      {"--no-such-option"},
      {"--headless", "--keys"},
      {"--headless", "--keys", (scratch_ / "bad").string()},
      {"--scale", "wide"},
      {"--scale"},
  };
  for (const auto& args : usages) {
    SCOPED_TRACE(args.back());
    ProcessRun run;
    run.args = args;
    EXPECT_EQ(runProcess(run).status, 2);
  }
  // A renderer the window does not know is named before any window is looked for.
  ProcessRun renderer;
  renderer.environment = {"VELQUARIN_RENDERER=vulkan"};
  renderer.unsetEnvironment = {"DISPLAY", "WAYLAND_DISPLAY"};
  const Outcome o = runProcess(renderer);
  EXPECT_EQ(o.status, 2) << describe(o);
  EXPECT_EQ(o.err, "velquarin: VELQUARIN_RENDERER must be software or accelerated\n");
}

}  // namespace

TEST(FatalPath, ReportLineAndEndingOutsideASession) {
  RunState run;
  EXPECT_EQ(reportLine(FatalCode::DeviceTimeout, FailureLocation{0x0302, 0x000A}),
            "Device timeout in module FOCALIX8 at address 0302:000A");
  beginRun(run);
  EXPECT_THROW(fatalError(run, FatalCode::Overflow, FailureLocation{1, 2}), ProgramEnd);
  EXPECT_EQ(lastFatalCode(run), FatalCode::Overflow);
  beginRun(run);
  EXPECT_FALSE(lastFatalCode(run).has_value());
}
