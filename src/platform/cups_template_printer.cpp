// The job asks for the paper as its media (by its PWG name, so any IPP
// printer knows it) and for print-scaling=none, so that neither CUPS nor the
// printer fits the page to the sheet: the template must come out full size.
//
// Every request goes over a connection of the job's own whose waits are cut
// into short slices; between slices the wait limit of the request in hand is
// checked, and the end signals. libcups's own lookups by name and its default
// connection are not used: they wait a minute and more per request, and
// retry. Once the document is sent, the scheduler is asked what it holds of
// the job, so a job it took only in part is a failure, not a success.
#include "platform/cups_template_printer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "platform/console.h"
#include "platform/cups_library.h"

namespace velquarin {

namespace {

// How often a wait looks at the clock and the end signals.
constexpr double kWaitSlice_s = 0.2;

// The PWG media name of a paper, in hundredths of a millimetre.
std::string mediaName(const CupsLibrary& cups, const design::Paper& paper) {
  const int width = static_cast<int>(std::lround(paper.width_mm * 100.0));
  const int length = static_cast<int>(std::lround(paper.height_mm * 100.0));
  if (const pwg_media_t* media = cups.pwgMediaForSize(width, length); media && media->pwg) return media->pwg;
  char name[128];
  cups.pwgFormatSizeName(name, sizeof name, "custom", "template", width, length, nullptr);
  return name;
}

std::string secondsText(std::chrono::milliseconds limit) {
  char text[32];
  std::snprintf(text, sizeof text, "%g s", static_cast<double>(limit.count()) / 1000.0);
  return text;
}

// The request being waited for, and how it stands.
struct Wait {
  std::chrono::milliseconds limit = kTemplatePrintWaitLimit;
  std::chrono::steady_clock::time_point since{};
  std::string asked;  // what the scheduler was asked, for the message
  bool timedOut = false;
  bool ended = false;  // SIGTERM or SIGHUP arrived
};

// Called by libcups after each slice without an answer: 1 waits on.
int keepWaiting(http_t*, void* data) {
  Wait& wait = *static_cast<Wait*>(data);
  if (endRequested()) wait.ended = true;
  if (std::chrono::steady_clock::now() - wait.since >= wait.limit) wait.timedOut = true;
  return wait.ended || wait.timedOut ? 0 : 1;
}

class PrintJob {
 public:
  PrintJob(const CupsLibrary& cups, std::chrono::milliseconds limit) : cups_(cups) { wait_.limit = limit; }
  ~PrintJob() {
    if (info_) cups_.freeDestInfo(info_);
    if (dest_) cups_.freeDests(1, dest_);
    if (http_) cups_.httpClose(http_);
  }
  PrintJob(const PrintJob&) = delete;
  PrintJob& operator=(const PrintJob&) = delete;

  Result<design::PrintedJob> print(const std::string& destination, std::string_view pdf, const design::Paper& paper,
                                   const std::string& title);

 private:
  void ask(std::string what) {
    wait_.asked = std::move(what);
    wait_.since = std::chrono::steady_clock::now();
  }
  // After each request: an end signal cancels what was made and ends the process.
  void endIfSignalled();
  Failure failed(const std::string& what) const;
  Failure unanswered() const {
    return Failure{"--print: the CUPS server at " + server_ + " did not answer within " + secondsText(wait_.limit) +
                   " when " + wait_.asked};
  }
  Status findDest(const std::string& destination);
  Status checkJobHeld(std::size_t bytes);
  void cancel();

  const CupsLibrary& cups_;
  Wait wait_{};
  std::string server_;
  http_t* http_ = nullptr;
  cups_dest_t* dest_ = nullptr;
  cups_dinfo_t* info_ = nullptr;
  std::string printer_;
  int jobId_ = 0;
};

void PrintJob::endIfSignalled() {
  if (!wait_.ended && !endRequested()) return;
  cancel();
  endAsKilledBy(endSignal());
}

Failure PrintJob::failed(const std::string& what) const {
  if (wait_.timedOut) return unanswered();
  const std::string reason =
      cups_.lastError() == IPP_STATUS_OK ? std::string("no answer") : std::string(cups_.lastErrorString());
  return Failure{"--print: " + what + ": " + reason};
}

// A job already made is taken back, within the same bound, so that nothing
// half sent is left waiting on the printer.
void PrintJob::cancel() {
  if (jobId_ <= 0 || wait_.timedOut) return;
  ask("asked to cancel job " + std::to_string(jobId_));
  cups_.cancelDestJob(http_, dest_, jobId_);
  jobId_ = 0;
}

Status PrintJob::findDest(const std::string& destination) {
  ask("asked for its printers");
  cups_dest_t* all = nullptr;
  const int count = cups_.getDests2(http_, &all);
  endIfSignalled();
  if (wait_.timedOut) {
    cups_.freeDests(count, all);
    return unanswered();
  }
  cups_dest_t* found = cups_.getDest(destination.empty() ? nullptr : destination.c_str(), nullptr, count, all);
  if (found) cups_.copyDest(found, 0, &dest_);
  cups_.freeDests(count, all);
  if (dest_) return Done{};
  if (count == 0 && cups_.lastError() > IPP_STATUS_OK_CONFLICTING) {
    return failed("cannot list the printers of the CUPS server at " + server_);
  }
  return Failure{destination.empty() ? "--print: there is no default CUPS printer (name one with --print cups:NAME)"
                                     : "--print: there is no CUPS printer named '" + destination + "'"};
}

// The scheduler's own count of the job: still to print or printed, and with
// all of the document's kilobytes.
Status PrintJob::checkJobHeld(std::size_t bytes) {
  ask("asked about job " + std::to_string(jobId_) + " on " + printer_);
  ipp_t* request = cups_.ippNewRequest(IPP_OP_GET_JOB_ATTRIBUTES);
  const std::string uri = "ipp://localhost/jobs/" + std::to_string(jobId_);
  cups_.ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "job-uri", nullptr, uri.c_str());
  const char* wanted[] = {"job-state", "job-k-octets"};
  cups_.ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", 2, nullptr, wanted);
  ipp_t* response = cups_.doRequest(http_, request, "/");
  endIfSignalled();
  if (!response) return failed("cannot ask about job " + std::to_string(jobId_) + " on " + printer_);
  ipp_attribute_t* state = cups_.ippFindAttribute(response, "job-state", IPP_TAG_ENUM);
  ipp_attribute_t* size = cups_.ippFindAttribute(response, "job-k-octets", IPP_TAG_INTEGER);
  const int stateValue = state ? cups_.ippGetInteger(state, 0) : 0;
  const long kilobytes = size ? cups_.ippGetInteger(size, 0) : -1;
  cups_.ippDelete(response);
  const long expected = static_cast<long>((bytes + 1023) / 1024);
  const bool alive = stateValue != IPP_JSTATE_CANCELED && stateValue != IPP_JSTATE_ABORTED && stateValue != 0;
  if (!alive) {
    return Failure{"--print: job " + std::to_string(jobId_) + " on " + printer_ + " was " +
                   (stateValue == IPP_JSTATE_CANCELED ? "cancelled" : "stopped") + " by the CUPS server"};
  }
  if (kilobytes >= 0 && kilobytes < expected) {
    const Failure failure{"--print: the CUPS server holds only " + std::to_string(kilobytes) + " of the template's " +
                          std::to_string(expected) + " kB in job " + std::to_string(jobId_) + " on " + printer_};
    cancel();
    return failure;
  }
  return Done{};
}

Result<design::PrintedJob> PrintJob::print(const std::string& destination, std::string_view pdf,
                                           const design::Paper& paper, const std::string& title) {
  server_ = cups_.server();
  endIfSignalled();
  http_ = cups_.httpConnect2(server_.c_str(), cups_.ippPort(), nullptr, AF_UNSPEC, cups_.encryption(), 1,
                             static_cast<int>(wait_.limit.count()), nullptr);
  if (!http_) return Failure{"--print: cannot reach the CUPS server at " + server_};
  cups_.httpSetTimeout(http_, std::min(kWaitSlice_s, static_cast<double>(wait_.limit.count()) / 1000.0), keepWaiting,
                       &wait_);
  if (Status found = findDest(destination); !found) return found.failure();
  printer_ = dest_->name;

  ask("asked about the printer " + printer_);
  info_ = cups_.copyDestInfo(http_, dest_);
  endIfSignalled();
  if (!info_) return failed("cannot reach the printer " + printer_);

  cups_option_t* options = nullptr;
  int count = 0;
  const std::string media = mediaName(cups_, paper);
  count = cups_.addOption("media", media.c_str(), count, &options);
  count = cups_.addOption("print-scaling", "none", count, &options);
  ask("asked to make a job on " + printer_);
  const ipp_status_t made = cups_.createDestJob(http_, dest_, info_, &jobId_, title.c_str(), count, options);
  cups_.freeOptions(count, options);
  endIfSignalled();
  if (made != IPP_STATUS_OK || jobId_ <= 0 || wait_.timedOut) {
    const Failure failure = failed("the printer " + printer_ + " refused the job");
    cancel();
    return failure;
  }

  ask("asked to take the template for job " + std::to_string(jobId_) + " on " + printer_);
  const http_status_t started =
      cups_.startDestDocument(http_, dest_, info_, jobId_, title.c_str(), CUPS_FORMAT_PDF, 0, nullptr, 1);
  endIfSignalled();
  if (started != HTTP_STATUS_CONTINUE || wait_.timedOut) {
    const Failure failure = failed("cannot send the template to " + printer_);
    cancel();
    return failure;
  }
  constexpr std::size_t kChunk = 64 * 1024;
  for (std::size_t at = 0; at < pdf.size(); at += kChunk) {
    const std::size_t length = std::min(kChunk, pdf.size() - at);
    ask("sent the template for job " + std::to_string(jobId_) + " on " + printer_);
    const http_status_t sent = cups_.writeRequestData(http_, pdf.data() + at, length);
    endIfSignalled();
    if (sent != HTTP_STATUS_CONTINUE || wait_.timedOut) {
      const Failure failure = failed("sending the template to " + printer_ + " failed");
      cancel();
      return failure;
    }
  }
  ask("asked to finish job " + std::to_string(jobId_) + " on " + printer_);
  const ipp_status_t finished = cups_.finishDestDocument(http_, dest_, info_);
  endIfSignalled();
  if (finished != IPP_STATUS_OK || wait_.timedOut) {
    const Failure failure = failed("the printer " + printer_ + " did not take the template");
    cancel();
    return failure;
  }
  if (Status held = checkJobHeld(pdf.size()); !held) return held.failure();
  return design::PrintedJob{printer_, jobId_};
}

}  // namespace

std::optional<std::chrono::milliseconds> templatePrintWaitLimit(const char* value) {
  if (value == nullptr) return kTemplatePrintWaitLimit;
  char* end = nullptr;
  const double seconds = std::strtod(value, &end);
  if (end == value || *end != '\0' || !(seconds >= 0.1 && seconds <= 3600.0)) return std::nullopt;
  return std::chrono::milliseconds(std::lround(seconds * 1000.0));
}

Result<design::PrintedJob> CupsTemplatePrinter::printPdf(const std::string& destination, std::string_view pdf,
                                                         const design::Paper& paper, const std::string& title) {
  const std::optional<std::chrono::milliseconds> limit = templatePrintWaitLimit(std::getenv("VELQUARIN_PRINT_WAIT"));
  if (!limit) return Failure{"--print: VELQUARIN_PRINT_WAIT must be a number of seconds from 0.1 to 3600"};
  if (library_ == nullptr) {
    // libcups is loaded now, the first time anything is printed through it.
    const auto library = cupsLibrary();
    if (!library) return Failure{"--print: " + library.error()};
    library_ = *library;
  }
  PrintJob job(*library_, *limit);
  return job.print(destination, pdf, paper, title);
}

}  // namespace velquarin
