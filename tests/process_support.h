// Running the real program as a process: a scratch folder and the files in
// it, one run with its standard streams, environment and limits set up (by
// fork and exec, so no shell quoting), and the snapshots it dumps with --dump
// (NNNN.txt text rows beside NNNN.png pictures).
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

namespace session {

namespace fs = std::filesystem;

inline std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

inline void writeFile(const fs::path& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

// A scratch folder of the test's own, removed at the end.
class Scratch {
 public:
  Scratch() {
    std::string pattern = (fs::temp_directory_path() / "velquarin-test-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot make a scratch folder in " + pattern);
    dir_ = pattern;
  }
  ~Scratch() {
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
  }
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;

  fs::path operator/(const std::string& name) const { return dir_ / name; }
  const fs::path& dir() const { return dir_; }

 private:
  fs::path dir_;
};

// Where the program's standard input comes from: /dev/null (a console with no
// keys), a regular file or a pipe holding `inputBytes` and then ending, or a
// pipe the test keeps open and types into while the program runs.
enum class Input { DevNull, File, Pipe, OpenPipe };
// Where its standard output goes. /dev/null and /dev/full count as the console.
enum class Output { Pipe, File, ClosedPipe, DevFull, DevNull };

struct ProcessRun {
  std::vector<std::string> args;  // after the program's path
  Input input = Input::DevNull;
  std::string inputBytes;
  Output output = Output::Pipe;
  std::vector<std::string> environment;       // NAME=value entries set over the test's own
  std::vector<std::string> unsetEnvironment;  // names taken out of the test's own
  std::optional<rlim_t> fileSizeLimit;        // RLIMIT_FSIZE for the program, in bytes
  std::optional<rlim_t> addressSpaceLimit;    // RLIMIT_AS for the program, in bytes
  std::vector<int> closedDescriptors;         // of 0, 1 and 2: closed when the program starts
  int timeoutSeconds = 60;
  std::string program = VELQUARIN_BINARY;     // the program's path (a copy of it elsewhere, say)
};

struct Outcome {
  bool exited = false;
  int status = -1;  // exit status when exited
  int signal = 0;   // the signal that ended it otherwise
  bool timedOut = false;
  std::string out;  // standard output (Output::Pipe and Output::File)
  std::string err;  // standard error, always a pipe
  long peakRssKib = 0;
};

inline std::string describe(const Outcome& o) {
  std::ostringstream text;
  if (o.timedOut) text << "timed out; ";
  if (o.exited) text << "exit status " << o.status;
  if (o.signal) text << "killed by signal " << o.signal << " (" << strsignal(o.signal) << ")";
  text << "\nstdout: " << o.out.substr(0, 2000) << "\nstderr: " << o.err.substr(0, 2000);
  return text.str();
}

// The program started with the redirections of a ProcessRun. finish() waits
// for it (killing it after the time-out) and collects its output, status and
// peak memory; a program not finished is killed when this goes away.
class RunningProcess {
 public:
  explicit RunningProcess(const ProcessRun& run) : output_(run.output) {
    std::vector<std::string> argv{run.program};
    argv.insert(argv.end(), run.args.begin(), run.args.end());
    std::vector<char*> argvPtrs;
    for (auto& a : argv) argvPtrs.push_back(a.data());
    argvPtrs.push_back(nullptr);
    std::vector<std::string> env = environmentFor(run);
    std::vector<char*> envPtrs;
    for (auto& e : env) envPtrs.push_back(e.data());
    envPtrs.push_back(nullptr);

    int inFd = -1;
    switch (run.input) {
      case Input::DevNull: inFd = open("/dev/null", O_RDONLY | O_CLOEXEC); break;
      case Input::File:
        writeFile(scratch_ / "stdin", run.inputBytes);
        inFd = open((scratch_ / "stdin").c_str(), O_RDONLY | O_CLOEXEC);
        break;
      case Input::Pipe:
      case Input::OpenPipe: {
        int p[2];
        EXPECT_EQ(pipe2(p, O_CLOEXEC), 0);
        inFd = p[0];
        inputFd_ = p[1];
        EXPECT_LT(run.inputBytes.size(), 60000u);  // fits in the pipe before the program reads
        type(run.inputBytes);
        if (run.input == Input::Pipe) closeInput();
        break;
      }
    }

    int outFd = -1;
    switch (run.output) {
      case Output::Pipe:
      case Output::ClosedPipe: {
        int p[2];
        EXPECT_EQ(pipe2(p, O_CLOEXEC), 0);
        outRead_ = p[0];
        outFd = p[1];
        if (run.output == Output::ClosedPipe) {
          close(outRead_);
          outRead_ = -1;
        }
        break;
      }
      case Output::File: outFd = open(outFile().c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600); break;
      case Output::DevFull: outFd = open("/dev/full", O_WRONLY | O_CLOEXEC); break;
      case Output::DevNull: outFd = open("/dev/null", O_WRONLY | O_CLOEXEC); break;
    }
    int errPipe[2];
    EXPECT_EQ(pipe2(errPipe, O_CLOEXEC), 0);
    errRead_ = errPipe[0];

    deadline_ = std::chrono::steady_clock::now() + std::chrono::seconds(run.timeoutSeconds);
    child_ = fork();
    if (child_ == 0) {
      dup2(inFd, STDIN_FILENO);
      dup2(outFd, STDOUT_FILENO);
      dup2(errPipe[1], STDERR_FILENO);
      // SIGPIPE and SIGXFSZ as a shell leaves them, so a program that does not
      // guard against a closed pipe or a full file dies of them here too.
      signal(SIGPIPE, SIG_DFL);
      signal(SIGXFSZ, SIG_DFL);
      if (run.fileSizeLimit) {
        struct rlimit limit {*run.fileSizeLimit, *run.fileSizeLimit};
        setrlimit(RLIMIT_FSIZE, &limit);
      }
      if (run.addressSpaceLimit) {
        struct rlimit limit {*run.addressSpaceLimit, *run.addressSpaceLimit};
        setrlimit(RLIMIT_AS, &limit);
      }
      for (int fd : run.closedDescriptors) close(fd);
      execve(argvPtrs[0], argvPtrs.data(), envPtrs.data());
      _exit(127);
    }
    EXPECT_GT(child_, 0) << "cannot start the program";
    close(inFd);
    close(outFd);
    close(errPipe[1]);
  }
  ~RunningProcess() {
    closeInput();
    if (outRead_ >= 0) close(outRead_);
    if (errRead_ >= 0) close(errRead_);
    if (child_ > 0) {
      kill(child_, SIGKILL);
      waitpid(child_, nullptr, 0);
    }
  }
  RunningProcess(const RunningProcess&) = delete;
  RunningProcess& operator=(const RunningProcess&) = delete;

  // Writes bytes to the program's standard input (Input::OpenPipe).
  void type(std::string_view bytes) {
    while (!bytes.empty()) {
      const ssize_t sent = write(inputFd_, bytes.data(), bytes.size());
      if (sent <= 0) {
        ADD_FAILURE() << "cannot write to the program's standard input: " << std::strerror(errno);
        return;
      }
      bytes.remove_prefix(static_cast<std::size_t>(sent));
    }
  }
  // Ends the program's standard input.
  void closeInput() {
    if (inputFd_ >= 0) close(inputFd_);
    inputFd_ = -1;
  }
  void sendSignal(int number) { kill(child_, number); }
  pid_t pid() const { return child_; }

  Outcome finish() {
    Outcome outcome;
    if (child_ <= 0) return outcome;
    const int outFd = outRead_;
    std::vector<pollfd> fds;
    if (outRead_ >= 0) fds.push_back({outRead_, POLLIN, 0});
    fds.push_back({errRead_, POLLIN, 0});
    outRead_ = errRead_ = -1;  // closed below
    while (!fds.empty()) {
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline_ - std::chrono::steady_clock::now());
      if (left.count() <= 0) {
        outcome.timedOut = true;
        kill(child_, SIGKILL);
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
          (fds[i].fd == outFd ? outcome.out : outcome.err).append(buffer, static_cast<std::size_t>(got));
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
    wait4(child_, &status, 0, &usage);
    child_ = -1;
    outcome.peakRssKib = usage.ru_maxrss;
    if (WIFEXITED(status)) {
      outcome.exited = true;
      outcome.status = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
      outcome.signal = WTERMSIG(status);
    }
    if (output_ == Output::File) outcome.out = readFile(outFile());
    return outcome;
  }

 private:
  // The test's own environment with the run's names taken out or set anew.
  static std::vector<std::string> environmentFor(const ProcessRun& run) {
    auto nameOf = [](std::string_view entry) { return entry.substr(0, entry.find('=')); };
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
      const std::string_view name = nameOf(*e);
      bool replaced = false;
      for (const std::string& gone : run.unsetEnvironment) replaced = replaced || name == gone;
      for (const std::string& set : run.environment) replaced = replaced || name == nameOf(set);
      if (!replaced) env.emplace_back(*e);
    }
    env.insert(env.end(), run.environment.begin(), run.environment.end());
    return env;
  }
  fs::path outFile() const { return scratch_ / "stdout"; }

  Scratch scratch_;
  Output output_ = Output::Pipe;
  pid_t child_ = -1;
  int inputFd_ = -1;  // the test's end of a standard input pipe
  int outRead_ = -1;
  int errRead_ = -1;
  std::chrono::steady_clock::time_point deadline_{};
};

// Runs the program to its end.
inline Outcome runProcess(const ProcessRun& run) { return RunningProcess(run).finish(); }

// A small file system of the test's own (a tmpfs) mounted on a folder, seen
// by this test process and the programs it starts, gone when the process
// ends. The mount is made in a mount namespace of the process's own (with a
// user namespace of its own when not run as root); mounted() is false when
// the system allows neither.
class SmallDisk {
 public:
  SmallDisk(const fs::path& dir, std::size_t bytes) : dir_(dir) {
    fs::create_directories(dir);
    if (!privateMounts()) return;
    const std::string options = "size=" + std::to_string(bytes);
    mounted_ = ::mount("tmpfs", dir.c_str(), "tmpfs", 0, options.c_str()) == 0;
  }
  ~SmallDisk() {
    if (mounted_) ::umount2(dir_.c_str(), MNT_DETACH);
  }
  SmallDisk(const SmallDisk&) = delete;
  SmallDisk& operator=(const SmallDisk&) = delete;
  bool mounted() const { return mounted_; }

 private:
  static bool writeProc(const char* path, const std::string& text) {
    std::ofstream out(path);
    out << text;
    out.close();
    return static_cast<bool>(out);
  }
  static bool privateMounts() {
    static const bool done = [] {
      const uid_t uid = ::getuid();
      const gid_t gid = ::getgid();
      if (::unshare(CLONE_NEWNS) != 0) {
        if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) return false;
        writeProc("/proc/self/setgroups", "deny");
        if (!writeProc("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1") ||
            !writeProc("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1")) {
          return false;
        }
      }
      // Nothing mounted here reaches the rest of the system.
      return ::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
    }();
    return done;
  }

  fs::path dir_;
  bool mounted_ = false;
};

// The text snapshots a run dumped into `dump` (0001.txt, 0002.txt, ...), in
// order; each picture is the .png of the same name beside its text.
inline std::vector<fs::path> snapshotFiles(const fs::path& dump) {
  std::vector<fs::path> found;
  for (int n = 1;; ++n) {
    char name[16];
    std::snprintf(name, sizeof name, "%04d.txt", n);
    if (!fs::exists(dump / name)) return found;
    found.push_back(dump / name);
  }
}

// The text rows of a snapshot, 1-based like the screen: rows[0] is empty.
inline std::vector<std::string> snapshotRows(const fs::path& txt) {
  std::vector<std::string> rows{""};
  std::istringstream text(readFile(txt));
  for (std::string line; std::getline(text, line);) rows.push_back(line);
  return rows;
}

}  // namespace session
