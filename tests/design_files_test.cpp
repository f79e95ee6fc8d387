// `velquarin design` and the files a user names, run as the real program:
// outputs that share a file, a run that fails halfway, descriptors, a closed
// standard output, empty values, protected files, and the ending signals
// while the run waits on a pipe.
#include <gtest/gtest.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "process_support.h"

namespace {

namespace fs = std::filesystem;

const std::vector<std::string> kDesign = {"--width", "1.2m", "--rim-angle", "90"};

session::ProcessRun designRun(const std::vector<std::string>& args) {
  session::ProcessRun run;
  run.args = {"design"};
  run.args.insert(run.args.end(), kDesign.begin(), kDesign.end());
  run.args.insert(run.args.end(), args.begin(), args.end());
  run.timeoutSeconds = 20;
  return run;
}

session::Outcome design(const std::vector<std::string>& args) { return session::runProcess(designRun(args)); }

bool oneLine(const std::string& text) {
  return !text.empty() && text.back() == '\n' && text.find('\n') == text.size() - 1;
}

std::vector<std::string> entries(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// Each pair names one file twice: refused with status 2 before anything is
// written, the files already there untouched.
TEST(DesignFiles, TwoOutputsOnOneFileAreRefusedAndNothingIsWritten) {
  session::Scratch scratch;
  const std::string dir = scratch.dir().string();
  session::writeFile(scratch / "old.csv", "old");
  fs::create_symlink("old.csv", scratch / "soft.dxf");
  fs::create_hard_link(scratch / "old.csv", scratch / "hard.svg");
  fs::create_directory(scratch / "sub");
  const std::vector<std::vector<std::string>> runs = {
      {"--csv", dir + "/pts.csv", "--dxf", dir + "/pts.csv"},
      {"--pdf", dir + "/a.pdf", "--svg", dir + "/./a.pdf"},
      {"--pdf", dir + "/a.pdf", "--svg", dir + "/sub/../a.pdf"},
      {"--csv", dir + "/old.csv", "--dxf", dir + "/soft.dxf"},
      {"--csv", dir + "/old.csv", "--svg", dir + "/hard.svg"},
      {"--csv", "-", "--svg", "/dev/stdout"},
      {"--csv", "/proc/self/fd/1", "--json"},
  };
  for (const auto& args : runs) {
    const session::Outcome outcome = design(args);
    SCOPED_TRACE(args[1] + " " + args.back());
    EXPECT_EQ(outcome.status, 2) << session::describe(outcome);
    EXPECT_TRUE(oneLine(outcome.err)) << outcome.err;
    const bool standard_output = args[1] == "-" || args[1].starts_with("/proc");
    EXPECT_NE(outcome.err.find(standard_output ? "both ask for standard output" : "name the same file"),
              std::string::npos)
        << outcome.err;
    EXPECT_EQ(outcome.out, "");
    EXPECT_EQ(entries(scratch.dir()), (std::vector<std::string>{"hard.svg", "old.csv", "soft.dxf", "sub"}));
    EXPECT_TRUE(fs::is_empty(scratch / "sub"));
    EXPECT_EQ(session::readFile(scratch / "old.csv"), "old");
  }
}

TEST(DesignFiles, AFailedOutputLeavesNoneWritten) {
  session::Scratch scratch;
  session::writeFile(scratch / "ok.csv", "the earlier table");
  const session::Outcome outcome = design({"--csv", (scratch / "ok.csv").string(), "--svg",
                                           (scratch / "ok.svg").string(), "--pdf",
                                           (scratch / "nofolder" / "x.pdf").string()});
  EXPECT_EQ(outcome.status, 1) << session::describe(outcome);
  EXPECT_TRUE(oneLine(outcome.err)) << outcome.err;
  EXPECT_NE(outcome.err.find("nofolder/x.pdf: No such file or directory"), std::string::npos) << outcome.err;
  EXPECT_EQ(outcome.out, "") << "no report after a failed output";
  EXPECT_EQ(entries(scratch.dir()), std::vector<std::string>{"ok.csv"});
  EXPECT_EQ(session::readFile(scratch / "ok.csv"), "the earlier table");
}

// Run as root, a program that took /dev/stdout for a file would replace the
// system's link: such runs go to a /dev of their own, in a private mount
// namespace, which is listed after the run into `listing`. Not as root, /dev
// cannot be written, and the runs are made as they are.
struct PrivateDev {
  bool usable = false;
  std::string why_not;
};

PrivateDev privateDev() {
  if (geteuid() != 0) return {false, "not root"};
  session::ProcessRun probe;
  probe.program = "/usr/bin/unshare";
  probe.args = {"--mount", "/bin/sh", "-c", "mount -t tmpfs velquarin-dev /tmp"};
  const session::Outcome outcome = session::runProcess(probe);
  if (outcome.status != 0) return {false, "no private mount namespace: " + outcome.err};
  return {true, ""};
}

session::ProcessRun inPrivateDev(session::ProcessRun run, const fs::path& listing) {
  const char* script =
      "set -e\n"
      "mount -t tmpfs -o mode=755 velquarin-dev /dev\n"
      "mknod -m 666 /dev/null c 1 3\n"
      "ln -s /proc/self/fd /dev/fd\n"
      "ln -s /proc/self/fd/1 /dev/stdout\n"
      "ln -s /proc/self/fd/2 /dev/stderr\n"
      "set +e\n"
      "\"$@\"\n"
      "status=$?\n"
      "{ ls -A /dev; [ -L /dev/stdout ] && echo stdout-is-a-link; } > \"$LISTING\"\n"
      "exit $status\n";
  std::vector<std::string> args = {"--mount", "/bin/sh", "-c", script, "sh", run.program};
  args.insert(args.end(), run.args.begin(), run.args.end());
  run.args = args;
  run.program = "/usr/bin/unshare";
  run.environment.push_back("LISTING=" + listing.string());
  return run;
}

// Each name of standard output is written straight to the descriptor, into a
// pipe or a file, and nothing appears under /dev or /proc.
TEST(DesignFiles, NamesOfADescriptorAreWrittenStraight) {
  const PrivateDev dev = privateDev();
  if (geteuid() == 0 && !dev.usable) GTEST_SKIP() << "as root, only in a /dev of its own: " << dev.why_not;
  session::Scratch scratch;
  const fs::path listing = scratch / "dev-listing";
  const std::vector<std::string> before = entries("/dev");
  for (const char* name : {"/dev/stdout", "/dev/fd/1", "/proc/self/fd/1", "-"}) {
    for (session::Output output : {session::Output::Pipe, session::Output::File}) {
      session::ProcessRun run = designRun({"--csv", name, "--step", "100mm"});
      run.output = output;
      if (dev.usable) run = inPrivateDev(run, listing);
      const session::Outcome outcome = session::runProcess(run);
      SCOPED_TRACE(name);
      EXPECT_EQ(outcome.status, 0) << session::describe(outcome);
      EXPECT_TRUE(outcome.out.starts_with("x_mm,y_mm\n0,0\n100,")) << outcome.out;
      EXPECT_EQ(outcome.err, "");
      if (dev.usable) {
        EXPECT_EQ(session::readFile(listing), "fd\nnull\nstderr\nstdout\nstdout-is-a-link\n");
      }
    }
  }
  session::ProcessRun to_error = designRun({"--csv", "/dev/stderr", "--step", "100mm", "--json"});
  if (dev.usable) to_error = inPrivateDev(to_error, listing);
  const session::Outcome outcome = session::runProcess(to_error);
  EXPECT_EQ(outcome.status, 0) << session::describe(outcome);
  EXPECT_TRUE(outcome.err.starts_with("x_mm,y_mm\n0,0\n100,")) << outcome.err;
  EXPECT_TRUE(outcome.out.starts_with("{")) << outcome.out;
  if (dev.usable) {
    EXPECT_EQ(session::readFile(listing), "fd\nnull\nstderr\nstdout\nstdout-is-a-link\n");
  }
  EXPECT_EQ(entries("/dev"), before);
}

// Standard output closed when the program starts: every output asked of it
// fails with one line and status 1, and no file is written either.
TEST(DesignFiles, OutputOnAClosedStandardOutputIsAnError) {
  session::Scratch scratch;
  const std::vector<std::vector<std::string>> runs = {
      {"--csv", "-"},
      {"--json"},
      {"--pdf", (scratch / "t.pdf").string()},
      {"--csv", "/dev/stdout", "--svg", (scratch / "c.svg").string()},
      {"--help"},
      {"--version"},
  };
  for (const auto& args : runs) {
    session::ProcessRun run = designRun(args);
    run.closedDescriptors = {1};
    const session::Outcome outcome = session::runProcess(run);
    SCOPED_TRACE(args.front());
    EXPECT_EQ(outcome.status, 1) << session::describe(outcome);
    EXPECT_TRUE(oneLine(outcome.err)) << outcome.err;
    EXPECT_NE(outcome.err.find(": it is closed"), std::string::npos) << outcome.err;
    EXPECT_TRUE(fs::is_empty(scratch.dir()));
  }
}

// Every option that takes a value, found in the help: `--NAME=` with nothing
// after it is refused and never takes the next option as its value.
TEST(DesignFiles, AnEmptyValueNeverTakesTheNextOption) {
  session::ProcessRun help_run = designRun({"--help"});
  const std::string help = session::runProcess(help_run).out;
  const std::regex option_line(R"(^  (--[a-z-]+) (\S+) )");
  std::vector<std::pair<std::string, std::string>> options;  // name, value's name
  std::istringstream lines(help);
  for (std::string line; std::getline(lines, line);) {
    std::smatch found;
    if (std::regex_search(line, found, option_line)) options.emplace_back(found[1], found[2]);
  }
  ASSERT_GE(options.size(), 20u) << help;

  session::Scratch scratch;
  const fs::path cwd = fs::current_path();
  for (const auto& [name, value_name] : options) {
    for (const char* next : {"--json", "--half"}) {
      const session::Outcome outcome = design({name + "=", next});
      SCOPED_TRACE(name + "= " + next);
      EXPECT_EQ(outcome.status, 2) << session::describe(outcome);
      EXPECT_TRUE(oneLine(outcome.err)) << outcome.err;
      const std::string want = name + (value_name.starts_with("FILE") ? ": needs a file name" : ": needs a");
      EXPECT_TRUE(outcome.err.starts_with("velquarin design: " + want)) << outcome.err;
      EXPECT_EQ(outcome.out, "");
      EXPECT_FALSE(fs::exists(cwd / next)) << "a file named " << next << " was written";
      fs::remove(cwd / next);
    }
  }
  const session::Outcome separate = design({"--csv", "", "--json"});
  EXPECT_EQ(separate.status, 2) << session::describe(separate);
  EXPECT_NE(separate.err.find("--csv: needs a file name"), std::string::npos) << separate.err;
}

// setpriv runs the program as nobody; a file of theirs that they made
// read-only is refused as the shell's `>` refuses it.
TEST(DesignFiles, AFileTheUserMayNotWriteIsRefused) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to run the program as another, unprivileged user";
  if (!fs::exists("/usr/bin/setpriv")) GTEST_SKIP() << "needs setpriv (util-linux)";
  const passwd* nobody = getpwnam("nobody");
  const group* nogroup = getgrnam("nogroup");
  if (nobody == nullptr || nogroup == nullptr) GTEST_SKIP() << "needs the user nobody and the group nogroup";
  session::Scratch scratch;
  fs::permissions(scratch.dir(), fs::perms::all);
  const fs::path locked = scratch / "locked.csv";
  const fs::path open = scratch / "open.csv";
  for (const auto& [path, mode] : {std::pair{locked, 0444}, std::pair{open, 0644}}) {
    session::writeFile(path, "theirs");
    ASSERT_EQ(chown(path.c_str(), nobody->pw_uid, nogroup->gr_gid), 0);
    ASSERT_EQ(chmod(path.c_str(), static_cast<mode_t>(mode)), 0);
  }
  auto asNobody = [&](const fs::path& file) {
    session::ProcessRun run = designRun({"--csv", file.string()});
    run.args.insert(run.args.begin(), {"--reuid=nobody", "--regid=nogroup", "--clear-groups", run.program});
    run.program = "/usr/bin/setpriv";
    return session::runProcess(run);
  };
  const session::Outcome refused = asNobody(locked);
  EXPECT_EQ(refused.status, 1) << session::describe(refused);
  EXPECT_TRUE(oneLine(refused.err)) << refused.err;
  EXPECT_NE(refused.err.find("locked.csv: Permission denied"), std::string::npos) << refused.err;
  EXPECT_EQ(session::readFile(locked), "theirs");

  const session::Outcome written = asNobody(open);
  EXPECT_EQ(written.status, 0) << session::describe(written);
  EXPECT_TRUE(session::readFile(open).starts_with("x_mm,y_mm\n"));
  EXPECT_EQ(entries(scratch.dir()), (std::vector<std::string>{"locked.csv", "open.csv"}));
}

// Run as root, a file replaced keeps its owner and mode.
TEST(DesignFiles, AReplacedFileKeepsItsOwnerAndMode) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to give a file to another user";
  const passwd* nobody = getpwnam("nobody");
  const group* nogroup = getgrnam("nogroup");
  if (nobody == nullptr || nogroup == nullptr) GTEST_SKIP() << "needs the user nobody and the group nogroup";
  session::Scratch scratch;
  const fs::path file = scratch / "theirs.pdf";
  session::writeFile(file, "old");
  ASSERT_EQ(chown(file.c_str(), nobody->pw_uid, nogroup->gr_gid), 0);
  ASSERT_EQ(chmod(file.c_str(), 0640), 0);
  const session::Outcome outcome = design({"--pdf", file.string(), "--paper", "a4"});
  ASSERT_EQ(outcome.status, 0) << session::describe(outcome);
  struct stat info {};
  ASSERT_EQ(stat(file.c_str(), &info), 0);
  EXPECT_EQ(info.st_uid, nobody->pw_uid);
  EXPECT_EQ(info.st_gid, nogroup->gr_gid);
  EXPECT_EQ(info.st_mode & 07777, 0640u);
  EXPECT_TRUE(session::readFile(file).starts_with("%PDF"));
}

// The run waits on a named pipe with no reader, a pipe nobody reads, or a
// paper setting that is a named pipe: each ending signal ends it at once, as
// killed by that signal, with no temporary file left.
TEST(DesignFiles, EndingSignalsEndARunThatWaitsAndLeaveNoTemporaries) {
  for (const int number : {SIGTERM, SIGHUP, SIGINT}) {
    SCOPED_TRACE(strsignal(number));
    session::Scratch scratch;
    const fs::path fifo = scratch / "fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    struct Wait {
      const char* what;
      session::ProcessRun run;
    };
    std::vector<Wait> waits;
    waits.push_back({"a named pipe with no reader",
                     designRun({"--csv", (scratch / "ok.csv").string(), "--pdf", fifo.string(), "--paper", "a4"})});
    waits.push_back({"a pipe nobody reads",
                     designRun({"--svg", (scratch / "ok.svg").string(), "--csv", "-", "--step", "0.01mm"})});
    waits.push_back({"a paper setting that is a named pipe", designRun({"--pdf", (scratch / "t.pdf").string()})});
    waits.back().run.environment = {"PAPERCONF=" + fifo.string()};
    waits.back().run.unsetEnvironment = {"PAPERSIZE"};
    for (Wait& wait : waits) {
      SCOPED_TRACE(wait.what);
      wait.run.timeoutSeconds = 10;
      session::RunningProcess running(wait.run);
      std::this_thread::sleep_for(std::chrono::milliseconds(400));
      const auto sent = std::chrono::steady_clock::now();
      running.sendSignal(number);
      const session::Outcome outcome = running.finish();
      EXPECT_EQ(outcome.signal, number) << session::describe(outcome);
      EXPECT_LT(std::chrono::steady_clock::now() - sent, std::chrono::seconds(5));
      for (const std::string& name : entries(scratch.dir())) {
        EXPECT_TRUE(name == "fifo" || name == "ok.svg") << "left behind: " << name;
      }
    }
  }
}

}  // namespace

namespace {

// The files under `dir` the process holds open, as the kernel names them.
std::vector<std::string> openFilesUnder(pid_t pid, const fs::path& dir) {
  std::vector<std::string> found;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd", error)) {
    const fs::path target = fs::read_symlink(entry.path(), error);
    if (!error && target.string().starts_with(dir.string() + "/")) found.push_back(target.string());
  }
  return found;
}

// SIGKILL cannot be caught, so a temporary must have no name while its bytes
// are written: the run is killed the moment it is seen holding a file of the
// folder open. Nothing may be left but the table itself, whole. Where the
// file system cannot make unnamed files, this is not tried.
TEST(DesignFiles, SigkillWhileAFileIsWrittenLeavesNoTemporary) {
  session::Scratch scratch;
  const int probe = open(scratch.dir().c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
  if (probe < 0) GTEST_SKIP() << "the file system of " << scratch.dir() << " makes no unnamed files";
  close(probe);
  const fs::path table = scratch / "big.csv";
  const session::ProcessRun run = designRun({"--csv", table.string(), "--step", "0.001mm"});
  const session::Outcome whole = session::runProcess(run);
  ASSERT_EQ(whole.status, 0) << session::describe(whole);
  const std::uintmax_t whole_size = fs::file_size(table);
  fs::remove(table);

  int caught = 0;
  for (int attempt = 0; attempt < 20 && caught < 3; ++attempt) {
    session::RunningProcess running(run);
    bool killed = false;
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!killed && std::chrono::steady_clock::now() < give_up) {
      if (!openFilesUnder(running.pid(), scratch.dir()).empty()) {
        running.sendSignal(SIGKILL);
        killed = true;
      } else if (fs::exists(table)) {
        break;  // finished before it was seen
      }
    }
    const session::Outcome outcome = running.finish();
    if (killed && outcome.signal == SIGKILL) {
      ++caught;
      for (const std::string& name : entries(scratch.dir())) {
        EXPECT_EQ(name, "big.csv") << "left behind";
        if (name == "big.csv") {
          EXPECT_EQ(fs::file_size(table), whole_size);
        }
      }
    }
    std::error_code ignored;
    fs::remove(table, ignored);
  }
  if (caught == 0) GTEST_SKIP() << "no run was caught while it wrote its file";
}

}  // namespace
