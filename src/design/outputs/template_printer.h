// Where `--print` sends the template: the design command only says what to
// print; the platform carries it to the printing system (CUPS).
#pragma once

#include <string>
#include <string_view>

#include "design/model/paper.h"
#include "result.h"

namespace velquarin::design {

// The job the printing system took: the printer's own name and the job's number.
struct PrintedJob {
  std::string printer;
  int job_id = 0;
};

class TemplatePrinter {
 public:
  virtual ~TemplatePrinter() = default;
  // Prints `pdf` as one job on `destination` (empty: the default one) at
  // actual size, no scaling, on `paper`. The failure is one line, naming --print.
  virtual Result<PrintedJob> printPdf(const std::string& destination, std::string_view pdf, const Paper& paper,
                                      const std::string& title) = 0;
};

}  // namespace velquarin::design
