// A design saved as a file (`.velquarin`): one JSON object naming its format
// and version, the shape, and the options that shape the design by their long
// names, their values as the user typed them:
//   {"format": "velquarin-design", "version": 1, "shape": "trough",
//    "options": {"width": "1.2m", "rim-angle": "90", "half": true}}
// (a switch is true or false, every other value a string).
// The two dimensions in it are the two given ones. Outputs (files, printing,
// the JSON report) are not part of a design and are never saved.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "design/model/options.h"
#include "result.h"

namespace velquarin::design {

// One option as the user gave it: its long name with dashes, and its text
// (empty for a flag).
struct TypedOption {
  std::string name;
  std::string text;
  bool operator==(const TypedOption&) const = default;
};

inline constexpr std::array<const char*, 5> kDimensionOptions{"--width", "--focal", "--depth", "--rim-angle",
                                                              "--f-ratio"};
// The options that ask for an output rather than shape the design.
inline constexpr std::array<const char*, 8> kOutputOptions{"--csv",   "--pdf",  "--svg",  "--dxf",
                                                          "--json", "--print", "--flux", "--flux-csv"};

// The switches a design file holds, as true or false.
inline constexpr std::array<const char*, 2> kDesignFlags{"--half", "--trace"};

bool isDimensionOption(std::string_view name);
bool isFlagOption(std::string_view name);
bool isOutputOption(std::string_view name);

inline constexpr int kDesignFileVersion = 1;
inline constexpr const char* kDesignFileFormat = "velquarin-design";

struct DesignFile {
  std::optional<Shape> shape;
  std::vector<TypedOption> options;  // long names with dashes; a flag's text is empty
};

// The file's text for a shape and the options typed, outputs and shape flags
// left out.
std::string designFileText(Shape shape, const std::vector<TypedOption>& options);

// Reads a design file's text; `name` names it in the messages, which also
// name the key at fault.
Result<DesignFile> parseDesignFile(const std::string& name, const std::string& text);
Result<DesignFile> readDesignFile(const std::string& path);

}  // namespace velquarin::design
