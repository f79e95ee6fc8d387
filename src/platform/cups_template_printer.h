// `--print` through CUPS: the template's PDF as one job at actual size.
#pragma once

#include "design/outputs/template_printer.h"

namespace velquarin {

class CupsTemplatePrinter : public design::TemplatePrinter {
 public:
  Status printPdf(const std::string& destination, std::string_view pdf, const design::Paper& paper,
                  const std::string& title) override;
};

}  // namespace velquarin
