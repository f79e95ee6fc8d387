// Every file the design command writes goes through one OutputSet, so that
// the outputs of a run appear all or none:
//
// 1. add() each output with its bytes. The name is resolved at once: "-" and
//    the names of a descriptor (/dev/stdout, /dev/stderr, /dev/fd/N,
//    /proc/self/fd/N) are that descriptor; a symbolic link is followed to its
//    target; an existing device or named pipe is written straight. Two
//    outputs on the same file (the same descriptor, the same file found by
//    its device and inode, or the same name in the same folder for a file not
//    yet there) are refused here, a usage error, before anything is written.
// 2. write() writes each file to a temporary beside its target, keeping an
//    existing file's mode (and owner, as root); then opens the devices and
//    pipes; then puts every file in place; then writes the descriptors,
//    devices and pipes in the order added. A failure before the files are put
//    in place removes every temporary and leaves every earlier file as it was.
//    Where the file system makes unnamed files (O_TMPFILE), a temporary has no
//    name until then, so not even SIGKILL leaves one behind: a new file is
//    linked under its name whole, and one that replaces a file is named beside
//    it just before the rename. Elsewhere each temporary is named from the start.
//
// Nothing is ever created or renamed under /dev or /proc, and a file the
// user may not write is refused as the shell's `>` refuses it. While a
// RemoveTemporariesOnSignals is alive, SIGINT, SIGTERM and SIGHUP remove the
// named temporaries of every set and end the process as killed by the signal,
// whatever it is waiting on. The design command ignores SIGPIPE and SIGXFSZ,
// so a broken pipe or a file-size limit comes back here as a failure.
#pragma once

#include <sys/types.h>

#include <array>
#include <csignal>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "result.h"

namespace velquarin::design {

// Which of descriptors 0, 1 and 2 were closed when the program started. The
// entry opens them on /dev/null at once, so only it can tell; an output on one
// of them is refused rather than lost.
struct StandardDescriptors {
  std::array<bool, 3> closed_at_start{};
};

class OutputSet {
 public:
  explicit OutputSet(StandardDescriptors standard = {});
  OutputSet(const OutputSet&) = delete;
  OutputSet& operator=(const OutputSet&) = delete;
  ~OutputSet();

  // Adds an output: `label` names it in messages as the user asked for it
  // ("--csv points.csv", "--json"), `name` is the file ("-" for standard
  // output). The failure (a usage error) names both outputs that would share
  // one file. A name that cannot be written is refused by write(), not here.
  Status add(const std::string& label, const std::string& name, std::string bytes);
  // The same for an output made while it is written: `source` hands its
  // bytes to the sink it is given, a piece at a time, and gives the same bytes
  // every time it is called (it is called once for each file it is written to).
  using Sink = std::function<Status(std::string_view)>;
  using Source = std::function<Status(const Sink&)>;
  Status add(const std::string& label, const std::string& name, Source source);
  // True when an output added so far goes to standard output.
  bool takesStandardOutput() const;
  // Writes every output, as above. The failure is one line naming the file.
  Status write();

  struct Entry;  // an output as resolved and its state while written: the set's own

 private:
  void discard();
  Status add(const std::string& label, const std::string& name, std::string bytes, Source source);

  StandardDescriptors standard_;
  std::vector<Entry> entries_;
};

// Writes `bytes` as the one output of a set: to a file ("-" for standard output).
Status writeOutputFile(const std::string& name, std::string_view bytes, StandardDescriptors standard = {});

// SIGINT, SIGTERM and SIGHUP remove the named temporaries and end the process
// as killed by the signal, from construction until destruction, when the
// handlers found are put back. A signal ignored at construction stays ignored.
class RemoveTemporariesOnSignals {
 public:
  RemoveTemporariesOnSignals();
  RemoveTemporariesOnSignals(const RemoveTemporariesOnSignals&) = delete;
  RemoveTemporariesOnSignals& operator=(const RemoveTemporariesOnSignals&) = delete;
  ~RemoveTemporariesOnSignals();

 private:
  std::array<struct sigaction, 3> previous_{};
};

// The decisions behind the set, for tests.

// The descriptor a name stands for ("-", /dev/stdout, /dev/fd/3, ...), read
// from the name alone; `pid` is this process's, for /proc/PID/fd/N.
std::optional<int> descriptorNamed(std::string_view name, pid_t pid);
// The file name of the temporary for `file_name` (a name inside its folder):
// hidden, naming the file, this process and `serial`, and no longer than
// `name_max` bytes however long the file's name is.
std::string temporaryNameFor(std::string_view file_name, pid_t pid, unsigned serial, std::size_t name_max);
// True for a folder path (absolute, without links) under /dev or /proc.
bool isSystemFolder(std::string_view real_folder);

}  // namespace velquarin::design
