// `velquarin design`: reads the options, works out the design, writes the
// files asked for and prints the report.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "design/design_session.h"
#include "design/model/numbers.h"
#include "design/outputs/full_size_template.h"
#include "design/outputs/report.h"
#include "design/outputs/template_printer.h"
#include "result.h"

namespace velquarin::design {

inline constexpr int kStatusWriteFailed = 1;
inline constexpr int kStatusUsage = 2;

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
// each. `--print` goes to `printer`, `--window` to `window`.
int runDesignCommand(const std::vector<std::string>& args, TemplatePrinter& printer, DesignWindow& window);

// One output ready to be written.
struct PendingOutput {
  std::string name;
  std::string bytes;
};

// Everything a run writes, worked out in memory before anything is written.
struct PreparedDesign {
  DesignNumbers numbers;
  std::vector<PendingOutput> outputs;  // in the order they are written
  std::optional<FullSizeTemplate> full_size;  // with --pdf or --print
};

// The failure's code is the exit status it calls for (kStatusUsage or
// kStatusWriteFailed).
Result<PreparedDesign> prepareDesign(const DesignOptions& options);

}  // namespace velquarin::design
