#include "design/outputs/output_file.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <utility>

namespace velquarin::design {

namespace {

// The temporary file beside `name`: hidden, and named after it and this process.
std::string temporaryNameFor(const std::string& name, unsigned attempt) {
  static std::atomic<unsigned> counter{0};
  const std::filesystem::path path(name);
  std::string file = "." + path.filename().string() + ".tmp-" + std::to_string(getpid()) + "-" +
                     std::to_string(counter.fetch_add(1)) + "-" + std::to_string(attempt);
  return (path.parent_path() / file).string();
}

}  // namespace

Result<OutputFile> OutputFile::open(const std::string& name) {
  OutputFile output;
  output.name_ = name;
  if (name == "-") {
    output.display_name_ = "standard output";
    output.fd_ = STDOUT_FILENO;
    return output;
  }
  output.display_name_ = name;
  if (name.empty()) return Failure{"cannot write a file with an empty name"};
  if (name.back() == '/') return Failure{"cannot write " + name + ": it names a folder, not a file", EISDIR};

  struct stat existing {};
  if (stat(name.c_str(), &existing) == 0) {
    if (S_ISDIR(existing.st_mode)) return Failure{"cannot write " + name + ": it is a folder", EISDIR};
    if (!S_ISREG(existing.st_mode)) {
      // A device or a pipe: nothing can be renamed over it, so it is written straight.
      output.fd_ = ::open(name.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
      if (output.fd_ < 0) {
        const int error = errno;
        return Failure{"cannot write " + name + ": " + std::strerror(error), error};
      }
      output.owns_fd_ = true;
      return output;
    }
  }
  for (unsigned attempt = 0;; ++attempt) {
    output.temporary_ = temporaryNameFor(name, attempt);
    output.fd_ = ::open(output.temporary_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
    if (output.fd_ >= 0) break;
    const int error = errno;
    if (error != EEXIST || attempt >= 100) {
      output.temporary_.clear();
      return Failure{"cannot write " + name + ": " + std::strerror(error), error};
    }
  }
  output.owns_fd_ = true;
  return output;
}

OutputFile::OutputFile(OutputFile&& other) noexcept
    : name_(std::move(other.name_)),
      display_name_(std::move(other.display_name_)),
      temporary_(std::exchange(other.temporary_, {})),
      fd_(std::exchange(other.fd_, -1)),
      owns_fd_(std::exchange(other.owns_fd_, false)),
      failed_(other.failed_),
      failure_(std::move(other.failure_)),
      failure_errno_(other.failure_errno_) {}

OutputFile& OutputFile::operator=(OutputFile&& other) noexcept {
  if (this != &other) {
    discard();
    name_ = std::move(other.name_);
    display_name_ = std::move(other.display_name_);
    temporary_ = std::exchange(other.temporary_, {});
    fd_ = std::exchange(other.fd_, -1);
    owns_fd_ = std::exchange(other.owns_fd_, false);
    failed_ = other.failed_;
    failure_ = std::move(other.failure_);
    failure_errno_ = other.failure_errno_;
  }
  return *this;
}

OutputFile::~OutputFile() { discard(); }

void OutputFile::discard() {
  if (owns_fd_ && fd_ >= 0) ::close(fd_);
  fd_ = -1;
  owns_fd_ = false;
  if (!temporary_.empty()) ::unlink(temporary_.c_str());
  temporary_.clear();
}

Status OutputFile::fail(const std::string& what, int error) {
  if (!failed_) {
    failed_ = true;
    failure_errno_ = error;
    failure_ = "cannot " + what + " " + display_name_ + ": " + std::strerror(error);
  }
  discard();
  return Failure{failure_, failure_errno_};
}

Status OutputFile::write(std::string_view bytes) {
  if (failed_) return Failure{failure_, failure_errno_};
  if (fd_ < 0) return fail("write", EBADF);
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd_, bytes.data(), bytes.size());
    if (written > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(written));
      continue;
    }
    if (written < 0 && errno == EINTR) continue;
    if (written < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      pollfd ready{fd_, POLLOUT, 0};
      ::poll(&ready, 1, -1);
      continue;
    }
    return fail("write", written == 0 ? EIO : errno);
  }
  return Done{};
}

Status OutputFile::commit() {
  if (failed_) return Failure{failure_, failure_errno_};
  if (fd_ < 0) return fail("write", EBADF);
  if (!owns_fd_) return Done{};  // standard output: every byte has been handed over
  const int fd = std::exchange(fd_, -1);
  owns_fd_ = false;
  if (::close(fd) != 0 && errno != EINTR) return fail("write", errno);
  if (temporary_.empty()) return Done{};
  if (::rename(temporary_.c_str(), name_.c_str()) != 0) return fail("write", errno);
  temporary_.clear();
  return Done{};
}

Status writeOutputFile(const std::string& name, std::string_view bytes) {
  Result<OutputFile> output = OutputFile::open(name);
  if (!output) return output.failure();
  if (Status written = output->write(bytes); !written) return written;
  return output->commit();
}

}  // namespace velquarin::design
