// Where `--print` sends the template: the design command only says what to
// print; the platform carries it to the printing system (CUPS).
#pragma once

#include <string>
#include <string_view>

#include "design/model/paper.h"
#include "result.h"

namespace velquarin::design {

class TemplatePrinter {
 public:
  virtual ~TemplatePrinter() = default;
  // Prints `pdf` as one job on `destination` (empty: the default one) at
  // actual size, no scaling, on `paper`. The failure is one line, naming --print.
  virtual Status printPdf(const std::string& destination, std::string_view pdf, const Paper& paper,
                          const std::string& title) = 0;
};

}  // namespace velquarin::design
