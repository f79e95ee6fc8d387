// `--print` through CUPS: the template's PDF as one job at actual size.
#pragma once

#include <chrono>
#include <optional>

#include "design/outputs/template_printer.h"
#include "platform/cups_library.h"

namespace velquarin {

// How long `--print` waits for the scheduler to answer any one request, and
// for each part of the document to be taken: 30 s, or the seconds in
// VELQUARIN_PRINT_WAIT (0.1 to 3600; `value` is its text, null when unset).
// Nothing for a value that is not such a number.
inline constexpr std::chrono::milliseconds kTemplatePrintWaitLimit{30000};
std::optional<std::chrono::milliseconds> templatePrintWaitLimit(const char* value);

class CupsTemplatePrinter : public design::TemplatePrinter {
 public:
  // Through `library` (a test's, whose calls may stop the scheduler first);
  // null: libcups, loaded at the first job.
  explicit CupsTemplatePrinter(const CupsLibrary* library = nullptr) : library_(library) {}
  // Every wait on the scheduler is bounded by the limit; SIGTERM or SIGHUP
  // while waiting cancels the job and ends the process as killed by it.
  Result<design::PrintedJob> printPdf(const std::string& destination, std::string_view pdf, const design::Paper& paper,
                                      const std::string& title) override;

 private:
  const CupsLibrary* library_ = nullptr;
};

}  // namespace velquarin
