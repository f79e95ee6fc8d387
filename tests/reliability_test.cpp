// Reliability: the real program run as a process against bad input and
// faults around it (standard input that ends, standard output that cannot be
// written, a printer that fails in the middle of the list, wrong options), the
// deep nest of open screens, and a few faults driven in-process.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "keyboard_fakes.h"
#include "screens/program.h"
#include "services/display.h"
#include "services/keyboard.h"
#include "services/line_input.h"
#include "services/snapshot.h"
#include "services/text_screen.h"
#include "test_support.h"

namespace fs = std::filesystem;

namespace {

// Where the child's standard output goes.
enum class Output { Pipe, File, ClosedPipe, DevFull, DevNull };
// Where its standard input comes from: a regular file, a pipe, or left as the test's.
enum class Input { File, Pipe, Inherit };

struct ProcessRun {
  std::vector<std::string> args;
  Input input = Input::Inherit;
  std::string inputBytes;
  Output output = Output::Pipe;
  std::vector<std::string> environment;  // NAME=value entries added to the test's own
  std::optional<rlim_t> fileSizeLimit;   // RLIMIT_FSIZE for the child, in bytes
  int timeoutSeconds = 60;
};

struct Outcome {
  bool exited = false;
  int status = -1;  // exit status when exited
  int signal = 0;   // the signal that ended it otherwise
  bool timedOut = false;
  std::string out;  // standard output (Output::Pipe and Output::File)
  std::string err;
  long peakRssKib = 0;
};

std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

void writeFile(const fs::path& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

// A scratch folder of the test's own, removed at the end.
class Scratch {
 public:
  Scratch() {
    std::string pattern = (fs::temp_directory_path() / "velquarin-reliability-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) std::abort();
    dir_ = pattern;
  }
  ~Scratch() {
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
  }
  fs::path operator/(const std::string& name) const { return dir_ / name; }
  const fs::path& dir() const { return dir_; }

 private:
  fs::path dir_;
};

// Runs the program with the given redirections and waits for it (killing it
// after the time-out); collects its output, status and peak memory.
Outcome runProcess(const ProcessRun& run) {
  Scratch scratch;
  Outcome outcome;
  std::vector<std::string> argv{VELQUARIN_BINARY};
  argv.insert(argv.end(), run.args.begin(), run.args.end());
  std::vector<char*> argvPtrs;
  for (auto& a : argv) argvPtrs.push_back(a.data());
  argvPtrs.push_back(nullptr);
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) env.emplace_back(*e);
  env.insert(env.end(), run.environment.begin(), run.environment.end());
  std::vector<char*> envPtrs;
  for (auto& e : env) envPtrs.push_back(e.data());
  envPtrs.push_back(nullptr);

  int inFd = -1;
  if (run.input == Input::File) {
    writeFile(scratch / "stdin", run.inputBytes);
    inFd = open((scratch / "stdin").c_str(), O_RDONLY | O_CLOEXEC);
  } else if (run.input == Input::Pipe) {
    int p[2];
    EXPECT_EQ(pipe2(p, O_CLOEXEC), 0);
    EXPECT_LT(run.inputBytes.size(), 60000u);  // fits in the pipe before the program reads
    EXPECT_EQ(write(p[1], run.inputBytes.data(), run.inputBytes.size()),
              static_cast<ssize_t>(run.inputBytes.size()));
    close(p[1]);
    inFd = p[0];
  }

  int outFd = -1;
  int outRead = -1;
  const fs::path outFile = scratch / "stdout";
  switch (run.output) {
    case Output::Pipe:
    case Output::ClosedPipe: {
      int p[2];
      EXPECT_EQ(pipe2(p, O_CLOEXEC), 0);
      outRead = p[0];
      outFd = p[1];
      if (run.output == Output::ClosedPipe) {
        close(outRead);
        outRead = -1;
      }
      break;
    }
    case Output::File: outFd = open(outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600); break;
    case Output::DevFull: outFd = open("/dev/full", O_WRONLY | O_CLOEXEC); break;
    case Output::DevNull: outFd = open("/dev/null", O_WRONLY | O_CLOEXEC); break;
  }
  int errPipe[2];
  EXPECT_EQ(pipe2(errPipe, O_CLOEXEC), 0);

  const pid_t child = fork();
  if (child == 0) {
    if (inFd >= 0) dup2(inFd, STDIN_FILENO);
    dup2(outFd, STDOUT_FILENO);
    dup2(errPipe[1], STDERR_FILENO);
    // SIGPIPE as a shell leaves it, so a program that does not guard against a
    // closed pipe dies of it here too.
    signal(SIGPIPE, SIG_DFL);
    if (run.fileSizeLimit) {
      signal(SIGXFSZ, SIG_IGN);
      struct rlimit limit {*run.fileSizeLimit, *run.fileSizeLimit};
      setrlimit(RLIMIT_FSIZE, &limit);
    }
    execve(argvPtrs[0], argvPtrs.data(), envPtrs.data());
    _exit(127);
  }
  if (inFd >= 0) close(inFd);
  close(outFd);
  close(errPipe[1]);

  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(run.timeoutSeconds);
  std::vector<pollfd> fds;
  if (outRead >= 0) fds.push_back({outRead, POLLIN, 0});
  fds.push_back({errPipe[0], POLLIN, 0});
  while (!fds.empty()) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      outcome.timedOut = true;
      kill(child, SIGKILL);
      break;
    }
    if (poll(fds.data(), fds.size(), static_cast<int>(left.count())) <= 0) continue;
    for (std::size_t i = 0; i < fds.size();) {
      if (fds[i].revents == 0) {
        ++i;
        continue;
      }
      char buffer[65536];
      const ssize_t got = read(fds[i].fd, buffer, sizeof buffer);
      if (got > 0) {
        (fds[i].fd == outRead ? outcome.out : outcome.err).append(buffer, static_cast<std::size_t>(got));
        ++i;
      } else {
        close(fds[i].fd);
        fds.erase(fds.begin() + static_cast<std::ptrdiff_t>(i));
      }
    }
  }
  for (const pollfd& fd : fds) close(fd.fd);

  int status = 0;
  struct rusage usage {};
  wait4(child, &status, 0, &usage);
  outcome.peakRssKib = usage.ru_maxrss;
  if (WIFEXITED(status)) {
    outcome.exited = true;
    outcome.status = WEXITSTATUS(status);
  } else if (WIFSIGNALED(status)) {
    outcome.signal = WTERMSIG(status);
  }
  if (run.output == Output::File) outcome.out = readFile(outFile);
  return outcome;
}

std::string describe(const Outcome& o) {
  std::ostringstream text;
  if (o.timedOut) text << "timed out; ";
  if (o.exited) text << "exit status " << o.status;
  if (o.signal) text << "killed by signal " << o.signal << " (" << strsignal(o.signal) << ")";
  text << "\nstdout: " << o.out.substr(0, 2000) << "\nstderr: " << o.err.substr(0, 2000);
  return text.str();
}

}  // namespace

// Wrong options and key scripts: one line on standard error, nothing on
// standard output, exit status 2, before anything is shown.
TEST(CommandLine, WrongOptionsAndKeyScriptsAreUsageErrors) {
  Scratch scratch;
  struct Case {
    std::vector<std::string> args;
    std::string script;  // written to a key script passed with --keys when not empty
  };
  const std::vector<Case> cases = {
      {{"--bogus"}, ""},
      {{"-x"}, ""},
      {{"--keys"}, ""},
      {{"--dump="}, ""},
      {{"--headless=yes"}, ""},
      {{"--nest-stack-mib", "0"}, ""},
      {{"--nest-stack-mib", "12x"}, ""},
      {{"--nest-stack-mib", "99999999999999999999"}, ""},
      {{"--headless", "--keys", (scratch / "missing.keys").string()}, ""},
      {{"--headless"}, "3\n{Nonsense}\n"},
      {{"--headless"}, "3\n{Esc"},
      {{"--headless"}, std::string("3\n\xC3\x28\n", 5)},  // not UTF-8
      {{"--headless"}, std::string("3\0\n", 3)},
  };
  for (const Case& c : cases) {
    ProcessRun run;
    run.args = c.args;
    if (!c.script.empty()) {
      writeFile(scratch / "bad.keys", c.script);
      run.args.push_back("--keys");
      run.args.push_back((scratch / "bad.keys").string());
    }
    const Outcome o = runProcess(run);
    std::string shown;
    for (const auto& a : run.args) shown += a + " ";
    SCOPED_TRACE(shown);
    EXPECT_TRUE(o.exited && o.status == 2) << describe(o);
    EXPECT_EQ(o.out, "");
    ASSERT_FALSE(o.err.empty());
    EXPECT_EQ(o.err.rfind("velquarin: ", 0), 0u) << o.err;
    EXPECT_EQ(o.err.find('\n'), o.err.size() - 1) << "one line: " << o.err;
  }
}

// A field that begins in column 80 of the last row: its first character stays
// there while the rest of the line goes on in the scroll area, which scrolls
// once for it. Deleting back to the start erases that character, and writing
// on past it again neither scrolls again nor leaves a second copy behind.
TEST(LineField, FieldThatBeginsInTheLastColumnOfTheLastRow) {
  resetRun();
  loadTestFont();
  FakePresenter presenter;
  for (Key key : {charKey('1'), charKey('2'), charKey(8), charKey(8), charKey('7'), charKey('8'),
                  extKey(ExtKey::Home), charKey('9'), charKey(kEnterCode)}) {
    presenter.events.push_back(keyEvent(key));
  }
  startKeyboard(KeySource::Window, {}, &presenter);
  setScreenMode(12);
  for (int16_t row = 26; row <= 29; ++row) {
    locate(row, 1);
    printString(std::string(80, static_cast<char>('A' + row - 26)), PrintEnd::KeepLine);
  }
  locate(30, 78);  // "? " in columns 78 and 79: the field begins in column 80
  EXPECT_EQ(inputInteger(""), 98);

  // Two scrolls: one when the line first passes column 80, one for Enter.
  std::vector<std::string> rows{""};
  std::istringstream text(displayText(display()));
  for (std::string line; std::getline(text, line);) rows.push_back(line);
  for (int row = 24; row <= 27; ++row) {
    EXPECT_EQ(rows[row], std::string(80, static_cast<char>('A' + row - 24))) << "row " << row;
  }
  EXPECT_EQ(rows[28], "8" + std::string(79, ' '));
  EXPECT_EQ(rows[29], std::string(80, ' '));
  EXPECT_EQ(rows[30], std::string(77, ' ') + "? 9");
  startKeyboard(KeySource::None, {}, nullptr);
  resetRun();
}
