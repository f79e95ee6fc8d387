// Reads the options of `velquarin design` with CLI11 and checks each on its
// own: lengths are read with their units and held in millimetres from here on.
#pragma once

#include <string>
#include <vector>

#include "design/model/options.h"
#include "result.h"

namespace velquarin::design {

enum class DesignAction { Run, ShowHelp, ShowVersion };

struct ParsedDesign {
  DesignAction action = DesignAction::Run;
  DesignOptions options;
};

// Reads the arguments after `design`. The failure is one line naming the
// option and its value (a usage error: status 2).
Result<ParsedDesign> parseDesignOptions(const std::vector<std::string>& args);

// `velquarin design --help`: every option with its unit and default.
std::string designHelpText();
// `velquarin design --version`: the name and the build's project version.
std::string designVersionText();

}  // namespace velquarin::design
