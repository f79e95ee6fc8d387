// Reads the options of `velquarin design` with CLI11 and checks each on its
// own: lengths are read with their units and held in millimetres from here on.
#pragma once

#include <optional>
#include <string>
#include <string_view>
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

// The name among `names` nearest to `word` (an option mistyped: a letter
// wrong, missing, extra or two swapped, counted as one edit each), when it is
// near enough to be what was meant: at most 2 edits, and fewer than half the
// name's letters; or the one name that begins with the word's 3 letters or more.
std::optional<std::string> nearestName(std::string_view word, const std::vector<std::string>& names);

// `velquarin design --help`: every option with its unit and default.
std::string designHelpText();
// `velquarin design --version`: the name and the build's project version.
std::string designVersionText();

}  // namespace velquarin::design
