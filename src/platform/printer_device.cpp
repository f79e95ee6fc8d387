// The printer's connection. A path is opened non-blocking, so a device that
// is not ready answers at once instead of holding the program: EAGAIN is waited
// out (bounded), every other report is mapped by the table. A Linux line
// printer is also told to abort on errors (LPABORT), so paper out and off line
// come back as errors rather than as an endless retry inside the driver.
// A CUPS destination gets one text/plain job whose document is streamed as the
// bytes come and finished when the connection is closed.
#include "platform/printer_device.h"

#include <fcntl.h>
#include <linux/lp.h>
#include <linux/major.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <thread>

#include "platform/console.h"
#include "platform/cups_library.h"
#include "services/fatal_error.h"

namespace velquarin {

namespace {

// A failure as the program reports it: its message, the program's failure
// number in `code`, and the errno behind it where there is one.
Failure deviceFailure(FatalCode code, int systemError = 0) {
  return Failure{std::string(fatalMessage(code)), systemError, static_cast<int>(code)};
}

enum class DescriptorKind { Plain, LinePrinter };

constexpr const char* kDefaultDevice = "/dev/lp0";
constexpr const char* kJobTitle = "Velquarin point list";
// How often a busy device is asked again.
constexpr std::chrono::milliseconds kRetryStep{20};

bool isLinePrinter(const struct stat& info) {
  if (!S_ISCHR(info.st_mode)) return false;
  const unsigned majorNumber = major(info.st_rdev);
  // Parallel printers are lp0.., USB printers usb/lp0..lp15 on the USB character major.
  return majorNumber == LP_MAJOR || (majorNumber == USB_CHAR_MAJOR && minor(info.st_rdev) < 16);
}

// Whether a resolved folder is /dev or below it, where nothing is created.
bool isDevFolder(const std::string& resolved) { return resolved == "/dev" || resolved.starts_with("/dev/"); }

// Opens the printer path for writing, without blocking. A path that exists
// (through any links) is opened as what it resolves to, an existing regular
// file emptied. A path that does not exist is created as a regular file, in
// the folder its parent resolves to, unless that is /dev or below it; a
// dangling link is no file to create. -1 with errno set on failure.
int openPrinterPath(const std::string& path) {
  constexpr int kWriteFlags = O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
  for (int attempt = 0; attempt < 2; ++attempt) {
    struct stat linkInfo {};
    if (::lstat(path.c_str(), &linkInfo) == 0) {
      char resolved[PATH_MAX];
      if (::realpath(path.c_str(), resolved) == nullptr) return -1;
      int fd = -1;
      do {
        fd = ::open(resolved, kWriteFlags);
      } while (fd < 0 && errno == EINTR);
      struct stat info {};
      if (fd >= 0 && ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && ::ftruncate(fd, 0) != 0) {
        const int error = errno;
        ::close(fd);
        errno = error;
        return -1;
      }
      return fd;
    }
    if (errno != ENOENT) return -1;

    const std::filesystem::path asTyped(path);
    std::filesystem::path parent = asTyped.parent_path();
    if (parent.empty()) parent = ".";
    char resolvedParent[PATH_MAX];
    if (::realpath(parent.c_str(), resolvedParent) == nullptr) return -1;
    if (isDevFolder(resolvedParent)) {
      errno = ENOENT;  // a device that is not there
      return -1;
    }
    const int folder = ::open(resolvedParent, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0) return -1;
    int fd = -1;
    do {
      fd = ::openat(folder, asTyped.filename().c_str(), kWriteFlags | O_CREAT | O_EXCL | O_NOFOLLOW, 0666);
    } while (fd < 0 && errno == EINTR);
    const int error = errno;
    ::close(folder);
    if (fd >= 0) return fd;
    errno = error;
    if (error != EEXIST) return -1;  // made meanwhile: opened as an existing path
  }
  return -1;
}

struct CupsJob {
  http_t* http = nullptr;  // the job's own connection to the scheduler
  bool timedOut = false;   // the scheduler let the wait limit pass without an answer
  cups_dest_t* dest = nullptr;
  cups_dinfo_t* info = nullptr;
  int jobId = 0;
  std::string name;  // empty for the default destination
};

}  // namespace

FatalCode codeForSystemError(int error) {
  for (const auto& entry : kSystemErrorCodes) {
    if (entry.error == error) return entry.code;
  }
  return FatalCode::DeviceIoError;
}

FatalCode codeForLinePrinterStatus(int statusByte) {
  if (!(statusByte & LP_PSELECD)) return FatalCode::DeviceTimeout;
  if (!(statusByte & LP_PERRORP)) return FatalCode::DeviceFault;
  return FatalCode::DeviceIoError;
}

bool stateReasonsSayMediaEmpty(std::string_view reasons) {
  // A comma-separated list of keywords, each with an optional severity suffix.
  while (!reasons.empty()) {
    const std::size_t comma = reasons.find(',');
    const std::string_view reason = reasons.substr(0, comma);
    if (reason == "media-empty" || reason == "media-empty-warning" || reason == "media-empty-error") return true;
    if (comma == std::string_view::npos) break;
    reasons.remove_prefix(comma + 1);
  }
  return false;
}

namespace {

// One connection at a time: a device or file descriptor, or a CUPS job.
class SystemPrinterConnection final : public PrinterConnection {
 public:
  explicit SystemPrinterConnection(std::chrono::milliseconds waitLimit) : waitLimit_(waitLimit) {}
  SystemPrinterConnection(const SystemPrinterConnection&) = delete;
  SystemPrinterConnection& operator=(const SystemPrinterConnection&) = delete;
  // A run that ends without closing its printer (a test's) leaves nothing open.
  ~SystemPrinterConnection() override { (void)close(); }

  Status open(const PrinterTarget& target) override;
  PrinterWrite write(std::span<const uint8_t> bytes) override;
  Status close() override;

 private:
  enum class Connection { None, Descriptor, CupsJob };

  Status openPath(const std::string& path);
  PrinterWrite writeDescriptor(std::span<const uint8_t> bytes);
  Status loadCups();
  void freeJob();
  static int giveUpWaiting(http_t* http, void* connection);
  bool connectToScheduler();
  cups_dest_t* findDest(const std::string& name);
  bool destIsOutOfPaper(const cups_dest_t* dest);
  FatalCode cupsFailure();
  Status openCupsJob(const std::string& name);
  PrinterWrite writeCupsJob(std::span<const uint8_t> bytes);
  Status finishCupsJob();

  std::chrono::milliseconds waitLimit_ = kPrinterWaitLimit;
  Connection connection_ = Connection::None;
  int descriptor_ = -1;
  DescriptorKind descriptorKind_ = DescriptorKind::Plain;
  CupsJob job_;
  const CupsLibrary* cups_ = nullptr;  // libcups, loaded when the first CUPS job is opened
};

Status SystemPrinterConnection::loadCups() {
  if (cups_ != nullptr) return Done{};
  const auto loaded = cupsLibrary();
  if (!loaded) {
    // The screen says only "Device unavailable"; which library is missing is told here.
    std::fprintf(stderr, "velquarin: %s\n", loaded.failure().message.c_str());
    return deviceFailure(FatalCode::DeviceUnavailable);
  }
  cups_ = *loaded;
  return Done{};
}

Status SystemPrinterConnection::openPath(const std::string& path) {
  const int fd = openPrinterPath(path);
  if (fd < 0) {
    const int error = errno;
    return deviceFailure(codeForSystemError(error), error);
  }

  struct stat info {};
  descriptorKind_ = DescriptorKind::Plain;
  if (::fstat(fd, &info) == 0 && isLinePrinter(info)) {
    descriptorKind_ = DescriptorKind::LinePrinter;
    ::ioctl(fd, LPABORT, 1);
  }
  descriptor_ = fd;
  connection_ = Connection::Descriptor;
  return Done{};
}

PrinterWrite SystemPrinterConnection::writeDescriptor(std::span<const uint8_t> bytes) {
  std::size_t sent = 0;
  auto waitingSince = std::chrono::steady_clock::now();
  while (sent < bytes.size()) {
    const ssize_t written = ::write(descriptor_, bytes.data() + sent, bytes.size() - sent);
    if (written > 0) {
      sent += static_cast<std::size_t>(written);
      waitingSince = std::chrono::steady_clock::now();
      continue;
    }
    const int error = written < 0 ? errno : EAGAIN;
    if (error == EINTR) continue;
    if (error == EAGAIN || error == EWOULDBLOCK) {
      if (std::chrono::steady_clock::now() - waitingSince >= waitLimit_) return {sent, deviceFailure(FatalCode::DeviceTimeout)};
      pollfd ready{descriptor_, POLLOUT, 0};
      // A line printer says it is ready at once whether it is or not.
      if (::poll(&ready, 1, static_cast<int>(kRetryStep.count())) != 0 &&
          descriptorKind_ == DescriptorKind::LinePrinter) {
        std::this_thread::sleep_for(kRetryStep);
      }
      continue;
    }
    if (error == EIO && descriptorKind_ == DescriptorKind::LinePrinter) {
      int status = 0;
      if (::ioctl(descriptor_, LPGETSTATUS, &status) == 0) return {sent, deviceFailure(codeForLinePrinterStatus(status), EIO)};
    }
    return {sent, deviceFailure(codeForSystemError(error), error)};
  }
  return {sent, Done{}};
}

void SystemPrinterConnection::freeJob() {
  if (job_.info) cups_->freeDestInfo(job_.info);
  if (job_.dest) cups_->freeDests(1, job_.dest);
  if (job_.http) cups_->httpClose(job_.http);
  job_ = CupsJob{};
}

// Called by libcups when the scheduler has said nothing for the wait limit:
// the request is given up (a scheduler that hangs must not hold the program).
int SystemPrinterConnection::giveUpWaiting(http_t* http, void* connection) {
  auto& self = *static_cast<SystemPrinterConnection*>(connection);
  self.job_.timedOut = true;
  // The requests libcups still makes in the same call give up at once: the
  // limit is for the whole lookup, open or finish, not for each request.
  self.cups_->httpSetTimeout(http, 0.001, giveUpWaiting, connection);
  return 0;
}

// A connection of the job's own, so that every request on it, the document's
// bytes and the finish included, waits at most the wait limit.
bool SystemPrinterConnection::connectToScheduler() {
  const int limitMs = static_cast<int>(waitLimit_.count());
  job_.http = cups_->httpConnect2(cups_->server(), cups_->ippPort(), nullptr, AF_UNSPEC, cups_->encryption(), 1,
                                  limitMs, nullptr);
  if (!job_.http) return false;
  cups_->httpSetTimeout(job_.http, static_cast<double>(waitLimit_.count()) / 1000.0, giveUpWaiting, this);
  return true;
}

// The destination by name (empty: the default one), asked on the job's
// connection only: libcups's own lookup by name falls back to requests of its
// own that wait a minute each.
cups_dest_t* SystemPrinterConnection::findDest(const std::string& name) {
  cups_dest_t* all = nullptr;
  const int count = cups_->getDests2(job_.http, &all);
  cups_dest_t* found = cups_->getDest(name.empty() ? nullptr : name.c_str(), nullptr, count, all);
  cups_dest_t* copy = nullptr;
  if (found) cups_->copyDest(found, 0, &copy);
  cups_->freeDests(count, all);
  return copy;
}

bool SystemPrinterConnection::destIsOutOfPaper(const cups_dest_t* dest) {
  const char* reasons = cups_->getOption("printer-state-reasons", dest->num_options, dest->options);
  return reasons && stateReasonsSayMediaEmpty(reasons);
}

// Opening the job failed: the destination is asked again, so one that has gone
// says so, and one that ran out of paper; anything else is an I/O error.
FatalCode SystemPrinterConnection::cupsFailure() {
  if (job_.timedOut) return FatalCode::DeviceTimeout;
  const ipp_status_t status = cups_->lastError();
  cups_dest_t* now = findDest(job_.name);
  FatalCode code = FatalCode::DeviceIoError;
  if (!now || status == IPP_STATUS_ERROR_NOT_FOUND) {
    code = FatalCode::DeviceUnavailable;
  } else if (destIsOutOfPaper(now)) {
    code = FatalCode::OutOfPaper;
  }
  if (now) cups_->freeDests(1, now);
  if (job_.timedOut) code = FatalCode::DeviceTimeout;
  return code;
}

// Opens a job on the named destination (empty: the default one).
Status SystemPrinterConnection::openCupsJob(const std::string& name) {
  job_ = CupsJob{};
  if (Status loaded = loadCups(); !loaded) return loaded;
  if (!connectToScheduler()) return deviceFailure(FatalCode::DeviceUnavailable);
  cups_dest_t* dest = findDest(name);
  if (!dest) {
    const FatalCode code = job_.timedOut ? FatalCode::DeviceTimeout : FatalCode::DeviceUnavailable;
    freeJob();
    return deviceFailure(code);
  }
  job_.dest = dest;
  job_.name = name;
  if (destIsOutOfPaper(dest)) {
    freeJob();
    return deviceFailure(FatalCode::OutOfPaper);
  }
  job_.info = cups_->copyDestInfo(job_.http, dest);
  bool started = job_.info && cups_->createDestJob(job_.http, dest, job_.info, &job_.jobId, kJobTitle, 0,
                                                   nullptr) == IPP_STATUS_OK;
  started = started && cups_->startDestDocument(job_.http, dest, job_.info, job_.jobId, kJobTitle,
                                               CUPS_FORMAT_TEXT, 0, nullptr, 1) == HTTP_STATUS_CONTINUE;
  if (!started) {
    const FatalCode code = cupsFailure();
    if (job_.jobId > 0 && !job_.timedOut) cups_->cancelDestJob(job_.http, dest, job_.jobId);
    freeJob();
    return deviceFailure(code);
  }
  connection_ = Connection::CupsJob;
  return Done{};
}

PrinterWrite SystemPrinterConnection::writeCupsJob(std::span<const uint8_t> bytes) {
  if (cups_->writeRequestData(job_.http, reinterpret_cast<const char*>(bytes.data()), bytes.size()) !=
      HTTP_STATUS_CONTINUE) {
    // The job's stream is broken (the scheduler went away, or takes nothing
    // more): nothing is left to finish, and which of the bytes got through is
    // not known.
    const FatalCode code = job_.timedOut ? FatalCode::DeviceTimeout : FatalCode::DeviceIoError;
    freeJob();
    connection_ = Connection::None;
    return {0, deviceFailure(code)};
  }
  return {bytes.size(), Done{}};
}

Status SystemPrinterConnection::finishCupsJob() {
  Status finished = Done{};
  if (cups_->finishDestDocument(job_.http, job_.dest, job_.info) != IPP_STATUS_OK || job_.timedOut) {
    finished = Failure{"the print job could not be finished: " +
                       (job_.timedOut ? "the print scheduler did not answer within " +
                                            std::to_string(waitLimit_.count() / 1000) + " s"
                                      : std::string(cups_->lastErrorString()))};
  }
  freeJob();
  return finished;
}

Status SystemPrinterConnection::open(const PrinterTarget& target) {
  // A reader that goes away, or a file that reaches the size limit, must be an
  // error on the next byte (EPIPE, EFBIG), not the end of the program.
  ignoreWriteSignals();
  switch (target.kind) {
    case PrinterKind::Path: return openPath(target.name);
    case PrinterKind::Cups: return openCupsJob(target.name);
    case PrinterKind::Default: {
      // A device node without a port behind it counts as no port: CUPS stands in.
      struct stat info {};
      if (::stat(kDefaultDevice, &info) == 0) {
        Status opened = openPath(kDefaultDevice);
        if (opened || opened.failure().code != static_cast<int>(FatalCode::DeviceUnavailable)) return opened;
      }
      return openCupsJob("");
    }
  }
  return deviceFailure(FatalCode::DeviceUnavailable);
}

PrinterWrite SystemPrinterConnection::write(std::span<const uint8_t> bytes) {
  switch (connection_) {
    case Connection::Descriptor: return writeDescriptor(bytes);
    case Connection::CupsJob: return writeCupsJob(bytes);
    case Connection::None: break;
  }
  return {0, deviceFailure(FatalCode::DeviceUnavailable)};
}

Status SystemPrinterConnection::close() {
  Status closed = Done{};
  if (connection_ == Connection::Descriptor) {
    ::close(descriptor_);
    descriptor_ = -1;
  } else if (connection_ == Connection::CupsJob) {
    closed = finishCupsJob();
  }
  connection_ = Connection::None;
  return closed;
}

}  // namespace

std::unique_ptr<PrinterConnection> makePrinterConnection(std::chrono::milliseconds waitLimit) {
  return std::make_unique<SystemPrinterConnection>(waitLimit);
}

}  // namespace velquarin
