/*
 * Writes sets of files into one folder so that a set either arrives complete or leaves nothing
 * behind. Opening makes the folder if needed, requires one that already existed to be empty, and
 * keeps a descriptor that all later file operations are relative to. A write first puts the whole
 * set under temporary names and starts renaming only when each of them is on disk under such a
 * name. The snapshot writer at the end wraps an opened folder as a callable and keeps it open for
 * as long as the callable lives.
 */
#include "platform/dump_folder.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <system_error>
#include <utility>

#include "platform/console.h"
#include "services/standard_output.h"

namespace velquarin {

namespace {

std::string reason(int error) { return std::strerror(error); }

// True when the folder open on `fd` holds nothing but "." and "..".
Result<bool> isEmpty(int fd) {
  // closedir() closes the descriptor its stream was made from, so the listing runs on a duplicate
  // and the caller's `fd` stays open.
  const int listing = ::dup(fd);
  if (listing < 0) return Failure{reason(errno), errno};
  DIR* dir = ::fdopendir(listing);
  if (dir == nullptr) {
    const int error = errno;
    ::close(listing);
    return Failure{reason(error), error};
  }
  bool empty = true;
  // readdir() returns null both at the end and on an error; only an errno cleared beforehand tells
  // the two apart.
  errno = 0;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string_view name = entry->d_name;
    if (name != "." && name != "..") {
      empty = false;
      break;
    }
  }
  // Saved at once, since closedir() may change errno.
  const int error = errno;
  ::closedir(dir);
  // Once an entry was found the answer is certain, so errno counts only when the loop ran to its
  // null.
  if (empty && error != 0) return Failure{reason(error), error};
  return empty;
}

std::string temporaryName(const std::string& name) { return "." + name + ".part"; }

// Writes `bytes` as a new file under the temporary name of `name`.
Status writeTemporary(int dirFd, const std::string& name, std::string_view bytes) {
  const std::string temporary = temporaryName(name);
  int fd = -1;
  do {
    // O_EXCL makes an existing entry of that name, a link included, an EEXIST failure instead of
    // something to write into.
    fd = ::openat(dirFd, temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return Failure{reason(errno), errno};
  Status written = writeWhole(fd, bytes);
  // Closing can report a write error that came late, so it counts as a failure, but it does not
  // replace an earlier one.
  if (::close(fd) != 0 && written) written = Failure{reason(errno), errno};
  return written;
}

}  // namespace

Result<DumpFolder> DumpFolder::open(const std::filesystem::path& path) {
  std::error_code error;
  const bool made = std::filesystem::create_directories(path, error);
  if (error) return Failure{"cannot make the dump folder " + path.string() + ": " + error.message(), error.value()};
  const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) {
    const int why = errno;
    if (why == ENOTDIR) return Failure{"the dump folder " + path.string() + " is not a folder", why};
    return Failure{"cannot open the dump folder " + path.string() + ": " + reason(why), why};
  }
  // From here the object owns `fd`, so the early returns below close it through the destructor.
  DumpFolder folder(fd, path);
  // create_directories() returns true only when it made the folder, which then needs no look
  // inside.
  if (!made) {
    const Result<bool> empty = isEmpty(fd);
    if (!empty) return Failure{"cannot read the dump folder " + path.string() + ": " + empty.error(), 0};
    if (!*empty) {
      return Failure{"the dump folder " + path.string() + " is not empty (give a new or empty folder)", ENOTEMPTY};
    }
  }
  return folder;
}

// The source is left with -1, so its destructor closes nothing and the descriptor has one owner.
DumpFolder::DumpFolder(DumpFolder&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), path_(std::move(other.path_)) {}

DumpFolder& DumpFolder::operator=(DumpFolder&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = std::exchange(other.fd_, -1);
    path_ = std::move(other.path_);
  }
  return *this;
}

DumpFolder::~DumpFolder() {
  if (fd_ >= 0) ::close(fd_);
}

Status DumpFolder::write(const std::vector<File>& files) const {
  ignoreWriteSignals();  // a file at its size limit is an error, not a death
  std::size_t done = 0;
  Status status = Done{};
  std::string failedName;
  // `done` ends as the number of temporary files written whole, which is the range the clean-up at
  // the end goes through.
  for (; done < files.size(); ++done) {
    status = writeTemporary(fd_, files[done].name, files[done].bytes);
    if (!status) {
      failedName = files[done].name;
      ::unlinkat(fd_, temporaryName(failedName).c_str(), 0);
      break;
    }
  }
  if (status) {
    // Here `done` equals files.size(), so if the second of three renames fails, the clean-up
    // covers all three files under both of their names.
    for (const File& file : files) {
      if (::renameat(fd_, temporaryName(file.name).c_str(), fd_, file.name.c_str()) != 0) {
        status = Failure{reason(errno), errno};
        failedName = file.name;
        break;
      }
    }
  }
  if (status) return status;
  // Nothing of a set that failed is left: neither its temporary files nor
  // the ones already renamed.
  for (std::size_t i = 0; i < done; ++i) {
    ::unlinkat(fd_, temporaryName(files[i].name).c_str(), 0);
    ::unlinkat(fd_, files[i].name.c_str(), 0);
  }
  return Failure{(path_ / failedName).string() + ": " + status.error(), status.failure().system_error};
}

SnapshotWriter snapshotWriterInto(DumpFolder folder) {
  // A DumpFolder cannot be copied; holding it through a shared_ptr lets the lambda be copied, and
  // the last copy to go closes the folder.
  return [kept = std::make_shared<DumpFolder>(std::move(folder))](const std::vector<SnapshotFile>& files) {
    std::vector<DumpFolder::File> named;
    for (const SnapshotFile& file : files) named.push_back({file.name, file.bytes});
    return kept->write(named);
  };
}

}  // namespace velquarin
