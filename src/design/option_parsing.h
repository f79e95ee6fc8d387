// Reads the options of `velquarin design` with CLI11 and checks each on its
// own: lengths are read with their units and held in millimetres from here on.
#pragma once

#include <string>
#include <vector>

#include "design/design_file.h"
#include "design/model/options.h"
#include "result.h"

namespace velquarin::design {

enum class DesignAction { Run, ShowHelp, ShowVersion };
// The command writes its files and report; the window shows the design and
// writes them on request.
enum class DesignFace { Command, Window };

struct ParsedDesign {
  DesignAction action = DesignAction::Run;
  DesignOptions options;
  DesignFace face = DesignFace::Command;
  // Every option read, from the line and from a --from file, in the order
  // they are listed in the usage; --from and --window themselves left out.
  std::vector<TypedOption> typed;
};

// Reads the arguments after `design`, with a design file's options under
// them when --from names one. The failure is one line naming the option and
// its value (a usage error: status 2), or the file and its key.
Result<ParsedDesign> parseDesignOptions(const std::vector<std::string>& args);

// Every option of the command by its long name with dashes, in the order of
// the usage, and whether it takes a value.
struct OptionName {
  std::string name;
  bool takes_value = true;
};
std::vector<OptionName> designOptionNames();

// `velquarin design --help`: every option with its unit and default.
std::string designHelpText();
// `velquarin design --version`: the name and the build's project version.
std::string designVersionText();

}  // namespace velquarin::design
