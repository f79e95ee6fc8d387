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

enum class Connection { None, Descriptor, CupsJob };
enum class DescriptorKind { Plain, LinePrinter };

constexpr const char* kDefaultDevice = "/dev/lp0";
constexpr const char* kJobTitle = "Velquarin point list";
// How often a busy device is asked again.
constexpr std::chrono::milliseconds kRetryStep{20};

Connection connection = Connection::None;
std::chrono::milliseconds waitLimit = kPrinterWaitLimit;

int descriptor = -1;
DescriptorKind descriptorKind = DescriptorKind::Plain;

struct CupsJob {
  http_t* http = nullptr;  // the job's own connection to the scheduler
  bool timedOut = false;   // the scheduler let the wait limit pass without an answer
  cups_dest_t* dest = nullptr;
  cups_dinfo_t* info = nullptr;
  int jobId = 0;
  std::string name;  // empty for the default destination
};
CupsJob job;
// libcups, loaded when the first CUPS job is opened.
const velquarin::CupsLibrary* cups = nullptr;

Status loadCups() {
  if (cups != nullptr) return Done{};
  const auto loaded = velquarin::cupsLibrary();
  if (!loaded) return deviceFailure(FatalCode::DeviceUnavailable);
  cups = *loaded;
  return Done{};
}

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

Status openPath(const std::string& path) {
  const int fd = openPrinterPath(path);
  if (fd < 0) {
    const int error = errno;
    return deviceFailure(codeForSystemError(error), error);
  }

  struct stat info {};
  descriptorKind = DescriptorKind::Plain;
  if (::fstat(fd, &info) == 0 && isLinePrinter(info)) {
    descriptorKind = DescriptorKind::LinePrinter;
    ::ioctl(fd, LPABORT, 1);
  }
  descriptor = fd;
  connection = Connection::Descriptor;
  return Done{};
}

PrinterWrite writeDescriptor(std::span<const uint8_t> bytes) {
  std::size_t sent = 0;
  auto waitingSince = std::chrono::steady_clock::now();
  while (sent < bytes.size()) {
    const ssize_t written = ::write(descriptor, bytes.data() + sent, bytes.size() - sent);
    if (written > 0) {
      sent += static_cast<std::size_t>(written);
      waitingSince = std::chrono::steady_clock::now();
      continue;
    }
    const int error = written < 0 ? errno : EAGAIN;
    if (error == EINTR) continue;
    if (error == EAGAIN || error == EWOULDBLOCK) {
      if (std::chrono::steady_clock::now() - waitingSince >= waitLimit) return {sent, deviceFailure(FatalCode::DeviceTimeout)};
      pollfd ready{descriptor, POLLOUT, 0};
      // A line printer says it is ready at once whether it is or not.
      if (::poll(&ready, 1, static_cast<int>(kRetryStep.count())) != 0 &&
          descriptorKind == DescriptorKind::LinePrinter) {
        std::this_thread::sleep_for(kRetryStep);
      }
      continue;
    }
    if (error == EIO && descriptorKind == DescriptorKind::LinePrinter) {
      int status = 0;
      if (::ioctl(descriptor, LPGETSTATUS, &status) == 0) return {sent, deviceFailure(codeForLinePrinterStatus(status), EIO)};
    }
    return {sent, deviceFailure(codeForSystemError(error), error)};
  }
  return {sent, Done{}};
}

void freeJob() {
  if (job.info) cups->freeDestInfo(job.info);
  if (job.dest) cups->freeDests(1, job.dest);
  if (job.http) cups->httpClose(job.http);
  job = CupsJob{};
}

// Called by libcups when the scheduler has said nothing for the wait limit:
// the request is given up (a scheduler that hangs must not hold the program).
int giveUpWaiting(http_t* http, void*) {
  job.timedOut = true;
  // The requests libcups still makes in the same call give up at once: the
  // limit is for the whole lookup, open or finish, not for each request.
  cups->httpSetTimeout(http, 0.001, giveUpWaiting, nullptr);
  return 0;
}

// A connection of the job's own, so that every request on it, the document's
// bytes and the finish included, waits at most the wait limit.
bool connectToScheduler() {
  const int limitMs = static_cast<int>(waitLimit.count());
  job.http =
      cups->httpConnect2(cups->server(), cups->ippPort(), nullptr, AF_UNSPEC, cups->encryption(), 1, limitMs, nullptr);
  if (!job.http) return false;
  cups->httpSetTimeout(job.http, static_cast<double>(waitLimit.count()) / 1000.0, giveUpWaiting, nullptr);
  return true;
}

// The destination by name (empty: the default one), asked on the job's
// connection only: libcups's own lookup by name falls back to requests of its
// own that wait a minute each.
cups_dest_t* findDest(const std::string& name) {
  cups_dest_t* all = nullptr;
  const int count = cups->getDests2(job.http, &all);
  cups_dest_t* found = cups->getDest(name.empty() ? nullptr : name.c_str(), nullptr, count, all);
  cups_dest_t* copy = nullptr;
  if (found) cups->copyDest(found, 0, &copy);
  cups->freeDests(count, all);
  return copy;
}

bool destIsOutOfPaper(const cups_dest_t* dest) {
  const char* reasons = cups->getOption("printer-state-reasons", dest->num_options, dest->options);
  return reasons && stateReasonsSayMediaEmpty(reasons);
}

// Opening the job failed: the destination is asked again, so one that has gone
// says so, and one that ran out of paper; anything else is an I/O error.
FatalCode cupsFailure() {
  if (job.timedOut) return FatalCode::DeviceTimeout;
  const ipp_status_t status = cups->lastError();
  cups_dest_t* now = findDest(job.name);
  FatalCode code = FatalCode::DeviceIoError;
  if (!now || status == IPP_STATUS_ERROR_NOT_FOUND) {
    code = FatalCode::DeviceUnavailable;
  } else if (destIsOutOfPaper(now)) {
    code = FatalCode::OutOfPaper;
  }
  if (now) cups->freeDests(1, now);
  if (job.timedOut) code = FatalCode::DeviceTimeout;
  return code;
}

// Opens a job on the named destination (empty: the default one).
Status openCupsJob(const std::string& name) {
  job = CupsJob{};
  if (Status loaded = loadCups(); !loaded) return loaded;
  if (!connectToScheduler()) return deviceFailure(FatalCode::DeviceUnavailable);
  cups_dest_t* dest = findDest(name);
  if (!dest) {
    const FatalCode code = job.timedOut ? FatalCode::DeviceTimeout : FatalCode::DeviceUnavailable;
    freeJob();
    return deviceFailure(code);
  }
  job.dest = dest;
  job.name = name;
  if (destIsOutOfPaper(dest)) {
    freeJob();
    return deviceFailure(FatalCode::OutOfPaper);
  }
  job.info = cups->copyDestInfo(job.http, dest);
  bool started =
      job.info && cups->createDestJob(job.http, dest, job.info, &job.jobId, kJobTitle, 0, nullptr) == IPP_STATUS_OK;
  started = started && cups->startDestDocument(job.http, dest, job.info, job.jobId, kJobTitle, CUPS_FORMAT_TEXT, 0,
                                             nullptr, 1) == HTTP_STATUS_CONTINUE;
  if (!started) {
    const FatalCode code = cupsFailure();
    if (job.jobId > 0 && !job.timedOut) cups->cancelDestJob(job.http, dest, job.jobId);
    freeJob();
    return deviceFailure(code);
  }
  connection = Connection::CupsJob;
  return Done{};
}

PrinterWrite writeCupsJob(std::span<const uint8_t> bytes) {
  if (cups->writeRequestData(job.http, reinterpret_cast<const char*>(bytes.data()), bytes.size()) !=
      HTTP_STATUS_CONTINUE) {
    // The job's stream is broken (the scheduler went away, or takes nothing
    // more): nothing is left to finish, and which of the bytes got through is
    // not known.
    const FatalCode code = job.timedOut ? FatalCode::DeviceTimeout : FatalCode::DeviceIoError;
    freeJob();
    connection = Connection::None;
    return {0, deviceFailure(code)};
  }
  return {bytes.size(), Done{}};
}

Status finishCupsJob() {
  Status finished = Done{};
  if (cups->finishDestDocument(job.http, job.dest, job.info) != IPP_STATUS_OK || job.timedOut) {
    finished = Failure{"the print job could not be finished: " +
                       (job.timedOut ? "the print scheduler did not answer within " +
                                           std::to_string(waitLimit.count() / 1000) + " s"
                                     : std::string(cups->lastErrorString()))};
  }
  freeJob();
  return finished;
}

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

Status openPrinterDevice(const PrinterTarget& target) {
  // A reader that goes away, or a file that reaches the size limit, must be an
  // error on the next byte (EPIPE, EFBIG), not the end of the program.
  velquarin::ignoreWriteSignals();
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

PrinterWrite writePrinterBytes(std::span<const uint8_t> bytes) {
  switch (connection) {
    case Connection::Descriptor: return writeDescriptor(bytes);
    case Connection::CupsJob: return writeCupsJob(bytes);
    case Connection::None: break;
  }
  return {0, deviceFailure(FatalCode::DeviceUnavailable)};
}

Status closePrinterDevice() {
  Status closed = Done{};
  if (connection == Connection::Descriptor) {
    ::close(descriptor);
    descriptor = -1;
  } else if (connection == Connection::CupsJob) {
    closed = finishCupsJob();
  }
  connection = Connection::None;
  return closed;
}

class SystemPrinterConnection final : public PrinterConnection {
 public:
  explicit SystemPrinterConnection(std::chrono::milliseconds limit) : waitLimit_(limit) {}
  // A run that ends without closing its printer (a test's) leaves nothing open.
  ~SystemPrinterConnection() override {
    if (opened_) (void)closePrinterDevice();
  }

  velquarin::Status open(const PrinterTarget& target) override {
    waitLimit = waitLimit_;
    opened_ = true;
    return openPrinterDevice(target);
  }
  PrinterWrite write(std::span<const uint8_t> bytes) override { return writePrinterBytes(bytes); }
  velquarin::Status close() override {
    opened_ = false;
    return closePrinterDevice();
  }

 private:
  std::chrono::milliseconds waitLimit_ = kPrinterWaitLimit;
  bool opened_ = false;
};

}  // namespace

std::unique_ptr<PrinterConnection> makePrinterConnection(std::chrono::milliseconds waitLimit) {
  return std::make_unique<SystemPrinterConnection>(waitLimit);
}

}  // namespace velquarin
