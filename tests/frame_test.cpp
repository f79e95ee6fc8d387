// The frame: main menu, closing screen, start-up and the endings, driven
// through the real program with key scripts and snapshots.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <thread>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <png.h>

#include "screens/frame.h"
#include "screens/program.h"
#include "services/fatal_error.h"

namespace fs = std::filesystem;

namespace {

std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

void writeFile(const fs::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

// The rows of a text snapshot, 1-based like the screen.
std::vector<std::string> snapshotRows(const fs::path& txt) {
  std::vector<std::string> rows{""};
  std::istringstream in(readFile(txt));
  for (std::string line; std::getline(in, line);) rows.push_back(line);
  return rows;
}

enum class Stdout { Console, File };

struct SessionRun {
  int status = -1;
  std::string output;  // standard output when it went to a file
  fs::path dump;
  std::vector<fs::path> snapshots() const {
    std::vector<fs::path> found;
    for (int n = 1;; ++n) {
      char name[16];
      std::snprintf(name, sizeof name, "%04d.txt", n);
      if (!fs::exists(dump / name)) return found;
      found.push_back(dump / name);
    }
  }
  std::vector<std::string> rows(std::size_t index) const { return snapshotRows(snapshots().at(index)); }
  std::vector<std::string> lastRows() const { return snapshotRows(snapshots().back()); }
};

class FrameSession : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/velquarin-frame-XXXXXX";
    dir_ = mkdtemp(pattern);
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Runs the real program headless. Keys come from a script, or from standard
  // input when `stdinBytes` is given. "/dev/null" as standard output counts as
  // the console, so the report then shows on the display.
  SessionRun run(const std::string& keys, Stdout out, const std::string& environment = "",
          const std::string* stdinBytes = nullptr) {
    SessionRun result;
    result.dump = dir_ / "dump";
    std::string command = environment + " " VELQUARIN_BINARY " --headless --dump " + result.dump.string();
    if (stdinBytes) {
      writeFile(dir_ / "stdin", *stdinBytes);
      command += " < " + (dir_ / "stdin").string();
    } else {
      writeFile(dir_ / "keys", keys);
      command += " --keys " + (dir_ / "keys").string() + " < /dev/null";
    }
    command += out == Stdout::File ? " > " + (dir_ / "stdout").string() : " > /dev/null";
    const int raw = std::system(command.c_str());
    result.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    if (out == Stdout::File) result.output = readFile(dir_ / "stdout");
    return result;
  }

  fs::path dir_;
};

TEST_F(FrameSession, MainMenuShowsItsTextAndAsksOnRow18) {
  SessionRun r = run("3\n2\n", Stdout::Console);
  ASSERT_EQ(r.status, 0);
  auto rows = r.rows(0);
  ASSERT_EQ(rows.size(), 26u);
  for (std::size_t i = 1; i < rows.size(); ++i) EXPECT_EQ(rows[i].size(), 80u) << "row " << i;
  EXPECT_EQ(rows[2].substr(0, 33), "   ******** VELQUARIN ***********");
  EXPECT_EQ(rows[8].substr(0, 14), "*Menu Choices*");
  EXPECT_EQ(rows[16].substr(0, 9), "3.)  Quit");
  EXPECT_EQ(rows[18].substr(0, 12), "1, 2 or 3?  ");

  // The picture: 640 x 400 in mode 0, the title in yellow on black.
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  ASSERT_TRUE(png_image_begin_read_from_file(&image, (r.dump / "0001.png").c_str()));
  image.format = PNG_FORMAT_RGB;
  std::vector<png_byte> rgb(PNG_IMAGE_SIZE(image));
  ASSERT_TRUE(png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr));
  EXPECT_EQ(image.width, 640u);
  EXPECT_EQ(image.height, 400u);
  bool yellowInTitle = false;
  for (int y = 16; y < 32; ++y) {
    for (int x = 8 * 11; x < 8 * 20; ++x) {
      const png_byte* px = &rgb[(y * 640 + x) * 3];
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
    SessionRun r = run(c.answer + "\n3\n2\n", Stdout::Console);
    ASSERT_EQ(r.status, 0);
    auto rows = r.rows(1);  // the second question
    EXPECT_EQ(rows[c.messageRow].substr(0, c.message.size()), c.message);
    EXPECT_EQ(rows[c.promptRow].substr(0, 11), "1, 2 or 3? ");
    if (c.messageRow == 19) {
      EXPECT_EQ(rows[18].substr(11, 3), "   ");  // the answer blanked
    }
  }
}

TEST_F(FrameSession, ClosingScreenEndsReturnsOrComesBack) {
  // Quit: the closing text stays, the bottom row is blanked.
  SessionRun quit = run("3\n2\n", Stdout::Console);
  EXPECT_EQ(quit.status, 0);
  auto shown = quit.rows(1);
  EXPECT_EQ(shown[25].substr(54, 24), "1.) Return   2.) Quit?  ");
  EXPECT_EQ(shown[2].substr(0, 30), "      ********** Thanks for us");
  EXPECT_EQ(shown[16], std::string("You can email me at: velquarin@example.org").append(38, ' '));
  EXPECT_EQ(shown[18].substr(0, 12), "or snail to:");
  EXPECT_EQ(shown[23], std::string(80, ' '));
  // The answer's line end scrolled rows 1 to 24 once more; the question's row is blanked.
  auto last = quit.lastRows();
  EXPECT_EQ(last[1].substr(0, 30), "      ********** Thanks for us");
  EXPECT_EQ(last[15].substr(0, 20), "You can email me at:");
  EXPECT_EQ(last[25], std::string(80, ' '));

  // Any other answer comes back: the main menu leaves and the program ends.
  SessionRun back = run("3\n9\n", Stdout::Console);
  EXPECT_EQ(back.status, 0);
  EXPECT_EQ(back.snapshots().size(), 3u);

  // Return opens a fresh main menu inside the chain.
  SessionRun again = run("3\n1\n3\n2\n", Stdout::Console);
  EXPECT_EQ(again.status, 0);
  ASSERT_EQ(again.snapshots().size(), 5u);
  EXPECT_EQ(again.rows(2)[2].substr(0, 33), "   ******** VELQUARIN ***********");
}

TEST_F(FrameSession, No87TextIsWrittenOnItsOwnLine) {
  struct Case {
    std::string environment;
    std::string written;
  };
  const std::vector<Case> cases = {
      {"NO87='  coprocessor off '", "coprocessor off \r\n"},
      {"NO87='   '", ""},
      {"NO87=", ""},
      {"no87=word", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.environment);
    SessionRun r = run("3\n2\n", Stdout::File, "env -u NO87 " + c.environment);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.output, c.written);
  }
}

TEST_F(FrameSession, BreakAtTheMainMenuWaitsForAKeyAndExitsZero) {
  SessionRun r = run("1{Ctrl-C}", Stdout::Console);
  EXPECT_EQ(r.status, 0);
  auto waiting = r.rows(1);  // the snapshot at the key wait
  EXPECT_EQ(waiting[18].substr(0, 20), "1, 2 or 3? 1*Break* ");
  EXPECT_EQ(waiting[19].substr(0, 32), "Hit any key to return to system ");
}

TEST_F(FrameSession, InterruptSignalIsTakenAsCtrlCAtTheQuestion) {
  // Standard input is a pipe kept open, so the program waits at the main menu
  // until the signal comes; then it ends like Ctrl-C typed there.
  int input[2];
  ASSERT_EQ(pipe(input), 0);
  const fs::path dump = dir_ / "dump";
  const fs::path out = dir_ / "stdout";
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    dup2(input[0], STDIN_FILENO);
    const int file = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(file, STDOUT_FILENO);
    close(input[1]);
    execl(VELQUARIN_BINARY, VELQUARIN_BINARY, "--headless", "--dump", dump.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  close(input[0]);
  ASSERT_EQ(write(input[1], "1", 1), 1);
  for (int tries = 0; tries < 500 && !fs::exists(dump / "0001.txt"); ++tries) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  kill(child, SIGINT);
  int raw = 0;
  waitpid(child, &raw, 0);
  close(input[1]);
  ASSERT_TRUE(WIFEXITED(raw)) << "ended by signal " << WTERMSIG(raw);
  EXPECT_EQ(WEXITSTATUS(raw), 0);
  EXPECT_EQ(readFile(out), "*Break*");
}

TEST_F(FrameSession, InputEndingMidEntryIsReportedWithoutAKeyWait) {
  const std::string bytes = "3";
  SessionRun toFile = run("", Stdout::File, "", &bytes);
  EXPECT_EQ(toFile.status, 0);
  EXPECT_EQ(toFile.output, "\r\nInput past end of file in module FOCALIX8 at address 0303:0001\r\n");

  SessionRun onScreen = run("", Stdout::Console, "", &bytes);
  EXPECT_EQ(onScreen.status, 0);
  auto rows = onScreen.lastRows();
  EXPECT_EQ(rows[18].substr(0, 13), "1, 2 or 3? 3 ");
  EXPECT_EQ(rows[19].substr(0, 56), "Input past end of file in module FOCALIX8 at address 030");
  EXPECT_EQ(rows[20].substr(0, 10), std::string(10, ' '));
}

TEST_F(FrameSession, NoDisplayIsOneLineAndStatusOne) {
  const std::string err = (dir_ / "stderr").string();
  const std::string command = "env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER " VELQUARIN_BINARY
                              " < /dev/null > /dev/null 2> " + err;
  EXPECT_EQ(WEXITSTATUS(std::system(command.c_str())), 1);
  const std::string said = readFile(err);
  EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
  EXPECT_NE(said.find("--headless"), std::string::npos) << said;
}

TEST_F(FrameSession, WrongOptionsAndScriptsAreUsageErrors) {
  EXPECT_EQ(WEXITSTATUS(std::system(VELQUARIN_BINARY " --no-such-option 2>/dev/null")), 2);
  EXPECT_EQ(WEXITSTATUS(std::system(VELQUARIN_BINARY " --headless --keys 2>/dev/null")), 2);
  writeFile(dir_ / "bad", "{NoSuchKey}");
  const std::string command = VELQUARIN_BINARY " --headless --keys " + (dir_ / "bad").string() + " 2>/dev/null";
  EXPECT_EQ(WEXITSTATUS(std::system(command.c_str())), 2);
}

}  // namespace

TEST(FatalPath, ReportLineAndEndingOutsideASession) {
  EXPECT_EQ(reportLine(FatalCode::DeviceTimeout, FailureLocation{0x0302, 0x000A}),
            "Device timeout in module FOCALIX8 at address 0302:000A");
  resetRun();
  EXPECT_THROW(fatalError(FatalCode::Overflow, FailureLocation{1, 2}), ProgramEnd);
  EXPECT_EQ(lastFatalCode(), FatalCode::Overflow);
  resetRun();
  EXPECT_FALSE(lastFatalCode().has_value());
}
