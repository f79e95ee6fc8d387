// `velquarin design`: reads the options, works out the design, writes the
// files asked for and prints the report.
#pragma once

#include <string>
#include <vector>

#include "design/design_session.h"
#include "design/outputs/output_file.h"
#include "design/outputs/template_printer.h"
#include "result.h"

namespace velquarin::design {

// The design window, in a module of its own: shows the session until it is
// closed. The failure (no display, no GTK) is one line.
class DesignWindow {
 public:
  virtual ~DesignWindow() = default;
  virtual Status show(DesignSession& session) = 0;
};

// Runs the design command on the arguments after `design` and returns the
// exit status: 0, 1 when an output could not be written or the window could
// not open, 2 for a usage error. Messages go to standard error, one line
// each. `--print` goes to `printer`, `--window` to `window`; `standard` tells
// which standard descriptors were closed at the start.
int runDesignCommand(const std::vector<std::string>& args, TemplatePrinter& printer, DesignWindow& window,
                     StandardDescriptors standard = {});

}  // namespace velquarin::design
