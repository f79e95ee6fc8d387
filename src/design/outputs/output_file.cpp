#include "design/outputs/output_file.h"

#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <utility>

namespace velquarin::design {

namespace {

constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP};
constexpr int kMostLinks = 40;  // as the kernel follows them

// The named temporaries of every set, where a signal handler can find them:
// a slot is claimed (1) while its path is copied in and live (2) after.
struct TemporarySlot {
  std::atomic<int> state{0};
  char path[PATH_MAX] = {};
};
constexpr int kSlots = 64;
TemporarySlot temporarySlots[kSlots];

// Signals held back while a temporary appears or goes and its slot follows,
// so a handler never sees one without the other.
class HoldEndingSignals {
 public:
  HoldEndingSignals() {
    sigset_t set;
    sigemptyset(&set);
    for (int number : kEndingSignals) sigaddset(&set, number);
    pthread_sigmask(SIG_BLOCK, &set, &previous_);
  }
  ~HoldEndingSignals() { pthread_sigmask(SIG_SETMASK, &previous_, nullptr); }
  HoldEndingSignals(const HoldEndingSignals&) = delete;
  HoldEndingSignals& operator=(const HoldEndingSignals&) = delete;

 private:
  sigset_t previous_{};
};

int claimSlot(const std::string& path) {
  if (path.size() >= PATH_MAX) return -1;
  for (int i = 0; i < kSlots; ++i) {
    int free = 0;
    if (!temporarySlots[i].state.compare_exchange_strong(free, 1)) continue;
    std::memcpy(temporarySlots[i].path, path.c_str(), path.size() + 1);
    temporarySlots[i].state.store(2);
    return i;
  }
  return -1;
}

void releaseSlot(int slot) {
  if (slot >= 0) temporarySlots[slot].state.store(0);
}

void onEndingSignal(int number) {
  const int saved = errno;
  for (TemporarySlot& slot : temporarySlots) {
    if (slot.state.load() == 2) ::unlink(slot.path);
  }
  struct sigaction standard {};
  standard.sa_handler = SIG_DFL;
  sigemptyset(&standard.sa_mask);
  ::sigaction(number, &standard, nullptr);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, number);
  ::pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
  ::raise(number);
  errno = saved;  // reached only if the signal was held elsewhere
}

bool allDigits(std::string_view text) {
  if (text.empty()) return false;
  for (char ch : text) {
    if (ch < '0' || ch > '9') return false;
  }
  return true;
}

// N of "N", as the kernel reads a descriptor's name: no sign, no leading zero.
std::optional<int> descriptorNumber(std::string_view text) {
  if (!allDigits(text) || (text.size() > 1 && text[0] == '0')) return std::nullopt;
  int number = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return number;
}

std::string systemMessage(const std::string& display, int error) {
  return "cannot write " + display + ": " + std::strerror(error);
}

Failure systemFailure(const std::string& display, int error) { return Failure{systemMessage(display, error), error}; }

// What an output is written to.
enum class Route {
  Temporary,   // a regular file, old or new, replaced by a rename
  Straight,    // an existing device or pipe, opened and written
  Descriptor,  // a descriptor the program already holds
};

Status writeAll(int fd, std::string_view bytes, const std::string& display) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(written));
      continue;
    }
    if (written < 0 && errno == EINTR) continue;
    if (written < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      pollfd ready{fd, POLLOUT, 0};
      ::poll(&ready, 1, -1);
      continue;
    }
    return systemFailure(display, written == 0 ? EIO : errno);
  }
  return Done{};
}

}  // namespace

std::optional<int> descriptorNamed(std::string_view name, pid_t pid) {
  if (name == "-") return STDOUT_FILENO;
  if (name.empty() || name.front() != '/') return std::nullopt;
  const std::string path = std::filesystem::path(name).lexically_normal().string();
  if (path == "/dev/stdin") return STDIN_FILENO;
  if (path == "/dev/stdout") return STDOUT_FILENO;
  if (path == "/dev/stderr") return STDERR_FILENO;
  const std::string own = "/proc/" + std::to_string(pid) + "/fd/";
  for (const std::string_view folder : {std::string_view("/dev/fd/"), std::string_view("/proc/self/fd/"),
                                        std::string_view("/proc/thread-self/fd/"), std::string_view(own)}) {
    if (path.starts_with(folder)) return descriptorNumber(std::string_view(path).substr(folder.size()));
  }
  return std::nullopt;
}

std::string temporaryNameFor(std::string_view file_name, pid_t pid, unsigned serial, std::size_t name_max) {
  const std::string suffix = ".tmp-" + std::to_string(pid) + "-" + std::to_string(serial);
  const std::size_t room = name_max > suffix.size() + 1 ? name_max - suffix.size() - 1 : 0;
  std::string_view kept = file_name.substr(0, std::min(room, file_name.size()));
  // Cut between characters, not inside one written in several bytes.
  if (kept.size() < file_name.size()) {
    while (!kept.empty() && (static_cast<unsigned char>(file_name[kept.size()]) & 0xC0) == 0x80) {
      kept.remove_suffix(1);
    }
  }
  // The suffix alone is hidden already.
  if (kept.empty()) return suffix;
  // Appended rather than "." + std::string: GCC 12 at -O3 warns (-Wrestrict)
  // about an overlap that cannot happen in the insert that operator inlines.
  std::string name = ".";
  name += kept;
  name += suffix;
  return name;
}

bool isSystemFolder(std::string_view real_folder) {
  for (const std::string_view top : {std::string_view("/dev"), std::string_view("/proc")}) {
    if (real_folder == top || (real_folder.starts_with(top) && real_folder.size() > top.size() &&
                               real_folder[top.size()] == '/')) {
      return true;
    }
  }
  return false;
}

struct OutputSet::Entry {
  std::string label;
  std::string display;  // the name in messages
  std::string bytes;
  Source source;  // when set, the bytes are made as they are written
  std::optional<Failure> failure;  // found while resolving, reported by write()
  Route route = Route::Temporary;
  int descriptor = -1;   // Route::Descriptor
  std::string target;    // the file at the end of any links
  std::string folder;    // Route::Temporary: the target's folder and its name there
  std::string file_name;
  std::optional<struct stat> existing;  // the file found under the target
  // What identifies the file: an existing one's device and inode, or the
  // folder's and the name for one not yet there.
  bool identified = false;
  dev_t device = 0;
  ino_t inode = 0;
  mode_t type = 0;  // S_IFMT bits of an existing file; 0 for a new one

  int fd = -1;  // Route::Straight and Route::Descriptor, once opened
  bool owns_fd = false;
  int unnamed_fd = -1;    // Route::Temporary: the unnamed temporary, written
  std::string temporary;  // a named temporary's path, while it exists
  int slot = -1;
};

namespace {

// Writes the entry's bytes, as they stand or as its source makes them.
Status writeEntry(int fd, const OutputSet::Entry& entry) {
  if (!entry.source) return writeAll(fd, entry.bytes, entry.display);
  return entry.source([&](std::string_view piece) { return writeAll(fd, piece, entry.display); });
}

}  // namespace

namespace {

using Entry = OutputSet::Entry;

void identify(Entry& entry, const struct stat& info) {
  entry.identified = true;
  entry.device = info.st_dev;
  entry.inode = info.st_ino;
  entry.type = info.st_mode & S_IFMT;
}

// Follows the name to the file it stands for and decides how it is written.
void resolve(Entry& entry, const std::string& name) {
  const pid_t pid = ::getpid();
  std::string path = name;
  if (name.empty()) {
    entry.failure = Failure{"cannot write a file with an empty name"};
    return;
  }
  if (name.back() == '/') {
    entry.failure = Failure{"cannot write " + name + ": it names a folder, not a file", EISDIR};
    return;
  }
  struct stat info {};
  bool exists = false;
  for (int hops = 0;; ++hops) {
    if (const std::optional<int> descriptor = descriptorNamed(path, pid)) {
      entry.route = Route::Descriptor;
      entry.descriptor = *descriptor;
      if (::fstat(*descriptor, &info) == 0) identify(entry, info);
      return;
    }
    if (hops == kMostLinks) {
      entry.failure = systemFailure(entry.display, ELOOP);
      return;
    }
    if (::lstat(path.c_str(), &info) != 0) {
      if (errno != ENOENT) {
        entry.failure = systemFailure(entry.display, errno);
        return;
      }
      break;
    }
    if (!S_ISLNK(info.st_mode)) {
      exists = true;
      break;
    }
    std::string link(PATH_MAX, '\0');
    const ssize_t length = ::readlink(path.c_str(), link.data(), link.size());
    if (length < 0) {
      entry.failure = systemFailure(entry.display, errno);
      return;
    }
    link.resize(static_cast<std::size_t>(length));
    // A relative link is read from the folder that holds it.
    const std::filesystem::path at(path);
    path = link.starts_with('/') || !at.has_parent_path() ? link : (at.parent_path() / link).string();
  }

  entry.target = path;
  const std::filesystem::path target(path);
  entry.file_name = target.filename().string();
  entry.folder = target.has_parent_path() ? target.parent_path().string() : ".";
  if ((exists && S_ISDIR(info.st_mode)) || entry.file_name == "." || entry.file_name == "..") {
    entry.failure = Failure{"cannot write " + entry.display + ": it is a folder", EISDIR};
    return;
  }
  char* real = ::realpath(entry.folder.c_str(), nullptr);
  if (real == nullptr) {
    entry.failure = systemFailure(entry.display, errno);
    return;
  }
  const std::string real_folder(real);
  std::free(real);
  struct stat folder_info {};
  if (::stat(entry.folder.c_str(), &folder_info) != 0) {
    entry.failure = systemFailure(entry.display, errno);
    return;
  }

  if (exists) {
    identify(entry, info);
    entry.existing = info;
    if (!S_ISREG(info.st_mode) || isSystemFolder(real_folder)) {
      // A device or a pipe: nothing can be renamed over it.
      entry.route = Route::Straight;
      return;
    }
    // The rename only needs the folder; the file's own protection counts.
    if (::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0) {
      entry.failure = systemFailure(entry.display, errno);
      return;
    }
    entry.route = Route::Temporary;
    return;
  }
  if (isSystemFolder(real_folder)) {
    entry.failure = Failure{"cannot write " + entry.display + ": no new files are made under /dev or /proc", EPERM};
    return;
  }
  entry.route = Route::Temporary;
  entry.identified = true;
  entry.device = folder_info.st_dev;
  entry.inode = folder_info.st_ino;
  entry.type = 0;
}

// True when two outputs would land in one file and one of them be lost.
bool sameFile(const Entry& a, const Entry& b) {
  if (a.route == Route::Descriptor && b.route == Route::Descriptor && a.descriptor == b.descriptor) return true;
  if (!a.identified || !b.identified || a.type != b.type || a.device != b.device || a.inode != b.inode) return false;
  // Two new files in one folder clash only under the same name; a terminal
  // or /dev/null takes both outputs whole, one after the other.
  if (a.type == 0) return a.file_name == b.file_name;
  if (a.type == S_IFREG) return true;
  // A pipe named twice would be opened twice; one handed over as two
  // descriptors (stdout and stderr on one pipe) takes both, one after the other.
  return a.type == S_IFIFO && a.route == Route::Straight && b.route == Route::Straight;
}

bool onStandardOutput(const Entry& entry) {
  return entry.route == Route::Descriptor && entry.descriptor == STDOUT_FILENO;
}

unsigned nextSerial() {
  static std::atomic<unsigned> serial{0};
  return serial.fetch_add(1);
}

std::size_t nameMaxIn(const std::string& folder) {
  const long most = ::pathconf(folder.c_str(), _PC_NAME_MAX);
  return most > 0 ? static_cast<std::size_t>(most) : NAME_MAX;
}

// An existing file's mode, and its owner when run as root (otherwise its
// group where the user may give it), go to the file that replaces it.
Status keepModeAndOwner(const Entry& entry, int fd) {
  if (!entry.existing) return Done{};
  const struct stat& old = *entry.existing;
  if (::geteuid() == 0) {
    if (::fchown(fd, old.st_uid, old.st_gid) != 0) return systemFailure(entry.display, errno);
  } else if (old.st_gid != ::getegid()) {
    [[maybe_unused]] const int ignored = ::fchown(fd, static_cast<uid_t>(-1), old.st_gid);
  }
  if (::fchmod(fd, old.st_mode & 07777) != 0) return systemFailure(entry.display, errno);
  return Done{};
}

void removeTemporary(Entry& entry) {
  if (entry.temporary.empty()) return;
  HoldEndingSignals held;
  ::unlink(entry.temporary.c_str());
  releaseSlot(entry.slot);
  entry.slot = -1;
  entry.temporary.clear();
}

// Links the unnamed file `fd` under `path`: by the descriptor itself where
// the process may, else through /proc. False, with errno set, when neither can.
bool linkUnnamed(int fd, const std::string& path) {
  if (::linkat(fd, "", AT_FDCWD, path.c_str(), AT_EMPTY_PATH) == 0) return true;
  if (errno == EEXIST) return false;
  const std::string by_descriptor = "/proc/self/fd/" + std::to_string(fd);
  return ::linkat(AT_FDCWD, by_descriptor.c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) == 0;
}

std::string newTemporaryPath(const Entry& entry, std::size_t name_max) {
  return (std::filesystem::path(entry.folder) / temporaryNameFor(entry.file_name, ::getpid(), nextSerial(), name_max))
      .string();
}

// Writes the entry's bytes to a named temporary beside its target, closed.
Status writeNamedTemporary(Entry& entry) {
  const std::size_t name_max = nameMaxIn(entry.folder);
  int fd = -1;
  for (int attempt = 0; fd < 0; ++attempt) {
    const std::string path = newTemporaryPath(entry, name_max);
    HoldEndingSignals held;
    fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
    if (fd >= 0) {
      entry.temporary = path;
      entry.slot = claimSlot(path);
    } else if (errno != EEXIST || attempt >= 100) {
      return systemFailure(entry.display, errno);
    }
  }
  Status written = writeEntry(fd, entry);
  if (written) written = keepModeAndOwner(entry, fd);
  if (::close(fd) != 0 && errno != EINTR && written) written = systemFailure(entry.display, errno);
  if (!written) removeTemporary(entry);
  return written;
}

// Writes the entry's bytes to a temporary beside its target: an unnamed one,
// left open, where the file system makes them, else a named one.
Status writeTemporary(Entry& entry) {
  const int unnamed = ::open(entry.folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
  if (unnamed < 0) {
    if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) return systemFailure(entry.display, errno);
    return writeNamedTemporary(entry);
  }
  Status written = writeEntry(unnamed, entry);
  if (written) written = keepModeAndOwner(entry, unnamed);
  if (!written) {
    ::close(unnamed);
    return written;
  }
  entry.unnamed_fd = unnamed;
  return Done{};
}

// Puts the written file under the entry's name: a new one is linked there at
// once; one that replaces a file gets a name beside it first, for the rename.
Status place(Entry& entry) {
  if (entry.unnamed_fd >= 0) {
    const int fd = std::exchange(entry.unnamed_fd, -1);
    if (!entry.existing && linkUnnamed(fd, entry.target)) {
      ::close(fd);
      return Done{};
    }
    // A file came under the name meanwhile (EEXIST), or one is replaced.
    const std::size_t name_max = nameMaxIn(entry.folder);
    bool named = false;
    for (int attempt = 0; attempt < 100 && !named; ++attempt) {
      const std::string path = newTemporaryPath(entry, name_max);
      HoldEndingSignals held;
      named = linkUnnamed(fd, path);
      if (named) {
        entry.temporary = path;
        entry.slot = claimSlot(path);
      } else if (errno != EEXIST) {
        break;
      }
    }
    const int link_error = errno;
    ::close(fd);
    if (!named) {
      // Without /proc, or without the right to link: written again with a name.
      if (link_error != EPERM && link_error != EACCES && link_error != ENOENT) {
        return systemFailure(entry.display, link_error);
      }
      if (Status written = writeNamedTemporary(entry); !written) return written;
    }
  }
  HoldEndingSignals held;
  if (::rename(entry.temporary.c_str(), entry.target.c_str()) != 0) return systemFailure(entry.display, errno);
  releaseSlot(entry.slot);
  entry.slot = -1;
  entry.temporary.clear();
  return Done{};
}

// Opens what is written straight: a descriptor is checked, a device or pipe opened.
Status openStraight(Entry& entry, const StandardDescriptors& standard) {
  if (entry.route == Route::Descriptor) {
    if (entry.descriptor <= STDERR_FILENO && standard.closed_at_start[static_cast<std::size_t>(entry.descriptor)]) {
      return Failure{"cannot write " + entry.display + ": it is closed", EBADF};
    }
    const int flags = ::fcntl(entry.descriptor, F_GETFL);
    if (flags < 0) return systemFailure(entry.display, errno);
    if ((flags & O_ACCMODE) == O_RDONLY) return systemFailure(entry.display, EBADF);
    entry.fd = entry.descriptor;
    return Done{};
  }
  const int truncate = entry.existing && S_ISREG(entry.existing->st_mode) ? O_TRUNC : 0;
  entry.fd = ::open(entry.target.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY | truncate);
  if (entry.fd < 0) return systemFailure(entry.display, errno);
  entry.owns_fd = true;
  return Done{};
}

}  // namespace

OutputSet::OutputSet(StandardDescriptors standard) : standard_(standard) {}

OutputSet::~OutputSet() { discard(); }

void OutputSet::discard() {
  for (Entry& entry : entries_) {
    if (entry.owns_fd && entry.fd >= 0) ::close(entry.fd);
    entry.fd = -1;
    entry.owns_fd = false;
    if (entry.unnamed_fd >= 0) ::close(entry.unnamed_fd);
    entry.unnamed_fd = -1;
    removeTemporary(entry);
  }
}

Status OutputSet::add(const std::string& label, const std::string& name, std::string bytes) {
  Source none;
  return add(label, name, std::move(bytes), std::move(none));
}

Status OutputSet::add(const std::string& label, const std::string& name, Source source) {
  return add(label, name, std::string(), std::move(source));
}

Status OutputSet::add(const std::string& label, const std::string& name, std::string bytes, Source source) {
  Entry entry;
  entry.label = label;
  entry.display = name == "-" ? "standard output" : name;
  entry.bytes = std::move(bytes);
  entry.source = std::move(source);
  resolve(entry, name);
  if (!entry.failure) {
    for (const Entry& earlier : entries_) {
      if (earlier.failure || !sameFile(earlier, entry)) continue;
      const bool standard_output = onStandardOutput(earlier) && onStandardOutput(entry);
      return Failure{earlier.label + " and " + label +
                     (standard_output ? " both ask for standard output" : " name the same file")};
    }
  }
  entries_.push_back(std::move(entry));
  return Done{};
}

bool OutputSet::takesStandardOutput() const {
  for (const Entry& entry : entries_) {
    if (onStandardOutput(entry)) return true;
  }
  return false;
}

Status OutputSet::write() {
  for (const Entry& entry : entries_) {
    if (entry.failure) return *entry.failure;
  }
  for (Entry& entry : entries_) {
    if (entry.route != Route::Temporary) continue;
    if (Status written = writeTemporary(entry); !written) {
      discard();
      return written;
    }
  }
  // Every pipe and device is opened before any file is replaced: one that
  // cannot be fails the whole set, and one without a reader holds it back.
  for (Entry& entry : entries_) {
    if (entry.route == Route::Temporary) continue;
    if (Status opened = openStraight(entry, standard_); !opened) {
      discard();
      return opened;
    }
  }
  for (Entry& entry : entries_) {
    if (entry.route != Route::Temporary) continue;
    if (Status placed = place(entry); !placed) {
      discard();
      return placed;
    }
  }
  for (Entry& entry : entries_) {
    if (entry.route == Route::Temporary) continue;
    Status written = writeEntry(entry.fd, entry);
    if (written && entry.owns_fd && ::close(entry.fd) != 0 && errno != EINTR) {
      written = systemFailure(entry.display, errno);
    }
    if (entry.owns_fd) entry.fd = -1;
    entry.owns_fd = false;
    if (!written) {
      discard();
      return written;
    }
  }
  entries_.clear();
  return Done{};
}

Status writeOutputFile(const std::string& name, std::string_view bytes, StandardDescriptors standard) {
  OutputSet set(standard);
  if (Status added = set.add(name, name, std::string(bytes)); !added) return added;
  return set.write();
}

RemoveTemporariesOnSignals::RemoveTemporariesOnSignals() {
  struct sigaction action {};
  action.sa_handler = onEndingSignal;
  sigemptyset(&action.sa_mask);
  for (int number : kEndingSignals) sigaddset(&action.sa_mask, number);
  for (std::size_t i = 0; i < previous_.size(); ++i) {
    ::sigaction(kEndingSignals[i], nullptr, &previous_[i]);
    if (previous_[i].sa_handler == SIG_IGN) continue;
    ::sigaction(kEndingSignals[i], &action, nullptr);
  }
}

RemoveTemporariesOnSignals::~RemoveTemporariesOnSignals() {
  for (std::size_t i = 0; i < previous_.size(); ++i) ::sigaction(kEndingSignals[i], &previous_[i], nullptr);
}

}  // namespace velquarin::design
