/*
 * Turns a list of typed options into the JSON text of a design file and back. Writing skips
 * outputs and the shape flags, which the `shape` key replaces. Reading goes from the file's bytes
 * to the JSON checks and stops at the first fault, with a message that names the file. It checks
 * the JSON type of a value but not what its text means, so a string such as "abc" for the width
 * passes here.
 */
#include "design/design_file.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

namespace velquarin::design {

namespace {

bool listed(const auto& names, std::string_view name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

}  // namespace

bool isDimensionOption(std::string_view name) { return listed(kDimensionOptions, name); }
bool isOutputOption(std::string_view name) { return listed(kOutputOptions, name); }
bool isFlagOption(std::string_view name) { return listed(kDesignFlags, name); }

std::string designFileText(Shape shape, const std::vector<TypedOption>& options) {
  nlohmann::ordered_json file;
  file["format"] = kDesignFileFormat;
  file["version"] = kDesignFileVersion;
  file["shape"] = shape == Shape::Dish ? "dish" : "trough";
  nlohmann::ordered_json values = nlohmann::ordered_json::object();
  for (const TypedOption& option : options) {
    if (isOutputOption(option.name) || option.name == "--trough" || option.name == "--dish") continue;
    // Drops the two dashes, which parseDesignFile puts back: "--rim-angle" is saved as
    // "rim-angle".
    const std::string key = option.name.substr(2);
    if (option.text.empty() && isFlagOption(option.name)) {
      values[key] = true;
    } else {
      values[key] = option.text;
    }
  }
  file["options"] = std::move(values);
  return file.dump(2) + "\n";
}

Result<DesignFile> parseDesignFile(const std::string& name, const std::string& text) {
  // The `false` turns off exceptions: bad JSON comes back as a discarded value, tested on the next
  // line.
  const nlohmann::json file = nlohmann::json::parse(text, nullptr, false);
  if (file.is_discarded() || !file.is_object()) return Failure{name + ": not a design file (not a JSON object)"};
  const auto refuse = [&](const std::string& key, const std::string& why) {
    return Failure{name + ": " + key + ": " + why};
  };
  for (const auto& [key, value] : file.items()) {
    if (key != "format" && key != "version" && key != "shape" && key != "options") {
      return refuse(key, "not a key of a design file");
    }
  }
  if (!file.contains("format") || file["format"] != kDesignFileFormat) {
    return refuse("format", std::string("must be \"") + kDesignFileFormat + "\"");
  }
  // The type is tested before `get`, which throws on a string. 1.0 is refused too, because it is
  // read as a float.
  if (!file.contains("version") || !file["version"].is_number_integer() || file["version"].get<long long>() < 1) {
    return refuse("version", "must be a whole number from 1");
  }
  if (const long long version = file["version"].get<long long>(); version > kDesignFileVersion) {
    return refuse("version", std::to_string(version) + " is newer than this program reads (" +
                                 std::to_string(kDesignFileVersion) + ")");
  }
  DesignFile design;
  // A file without a shape leaves it unset, so the caller picks the default.
  if (file.contains("shape")) {
    if (file["shape"] == "trough") {
      design.shape = Shape::Trough;
    } else if (file["shape"] == "dish") {
      design.shape = Shape::Dish;
    } else {
      return refuse("shape", "must be \"trough\" or \"dish\"");
    }
  }
  if (!file.contains("options")) return design;
  if (!file["options"].is_object()) return refuse("options", "must be an object");
  // This JSON type keeps its keys sorted, so the options come out by name and not in the file's
  // order: "width" written before "depth" still gives --depth first.
  for (const auto& [key, value] : file["options"].items()) {
    const std::string option = "--" + key;
    if (isOutputOption(option) || option == "--from" || option == "--window" || option == "--trough" ||
        option == "--dish") {
      return refuse("options." + key, "not an option a design file holds");
    }
    if (isFlagOption(option)) {
      if (!value.is_boolean()) return refuse("options." + key, "must be true or false");
      // A switch set to false yields no option, the same as one left out.
      if (value.get<bool>()) design.options.push_back({option, ""});
    } else if (value.is_string()) {
      design.options.push_back({option, value.get<std::string>()});
    } else {
      return refuse("options." + key, "must be a string, the value as typed");
    }
  }
  return design;
}

Result<DesignFile> readDesignFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return Failure{path + ": cannot read it: " + std::strerror(errno), errno};
  std::ostringstream text;
  text << in.rdbuf();
  if (in.bad()) return Failure{path + ": cannot read it: " + std::strerror(errno), errno};
  return parseDesignFile(path, text.str());
}

}  // namespace velquarin::design
