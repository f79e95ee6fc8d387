// The printer's connection on this system: a device or a file, a Linux line
// printer (parallel or USB), or a job on a CUPS destination. The bytes are
// handed on as they are given; failures come back as the program's failure codes,
// through the one table below.
#pragma once

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "services/printer.h"
#include "services/types.h"

namespace velquarin {

// How long a busy device may go without taking a byte before "Device timeout".
inline constexpr std::chrono::milliseconds kPrinterWaitLimit{30000};

// The system's printer connection for one run (one connection is open at a time).
// Opening: the target for writing. Default: /dev/lp0 when it exists, else the
// default CUPS destination when CUPS has one, else "Device unavailable".
// A path that does not exist is created as a regular file (never in a folder
// that resolves to /dev or below it, however the path is spelt), an existing
// regular file is emptied. Writing: the bytes in as few writes as the device
// takes; waits while the device is busy, at most the wait limit without
// progress. Closing sends nothing and says why a CUPS job could not be finished.
std::unique_ptr<PrinterConnection> makePrinterConnection(std::chrono::milliseconds waitLimit = kPrinterWaitLimit);

// What the system reports, mapped to the program's messages. Anything not in
// the table is "Device I/O error"; EAGAIN is not here: it means wait.
struct SystemErrorCode {
  int error = 0;
  FatalCode code = FatalCode::DeviceIoError;
};
inline constexpr SystemErrorCode kSystemErrorCodes[] = {
    {ENOSPC, FatalCode::OutOfPaper},  // a line printer out of paper, a full disk, /dev/full
    {ENOENT, FatalCode::DeviceUnavailable},
    {ENODEV, FatalCode::DeviceUnavailable},
    {ENXIO, FatalCode::DeviceUnavailable},  // also a FIFO nobody reads
    {EACCES, FatalCode::PermissionDenied},
    {EPERM, FatalCode::PermissionDenied},
    {EROFS, FatalCode::PermissionDenied},
    {EBUSY, FatalCode::PermissionDenied},  // a line printer already open elsewhere
    {EISDIR, FatalCode::PermissionDenied},
};
FatalCode codeForSystemError(int error);
// An I/O error of a line printer, read against its status byte (LPGETSTATUS):
// not selected (off line) is a time-out, an active error line a fault.
FatalCode codeForLinePrinterStatus(int statusByte);
// True when a CUPS destination's "printer-state-reasons" say it has no paper
// (media-empty, media-empty-error, media-empty-warning; not -report).
bool stateReasonsSayMediaEmpty(std::string_view reasons);

}  // namespace velquarin
