// Four projects builders designed with the design command, as the command
// lines they ran: a 1.2 m cooker trough with 0.5 mm aluminium on 60 mm
// plywood ribs on A4, a 48 in dish of 12 petals with a 2 in hole on Letter, a
// 300 mm acrylic dish of laser-cut petals, and a 2.5 m trough with CNC-routed
// half ribs and a 1/8 in bit. `args` is the design without its output files
// (each test adds the outputs it reads back); `outputs` are the files the
// builder asked for, to be put in a folder of the test's own (withOutputs).
#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace builder_projects {

struct Project {
  const char* name;
  std::vector<std::string> args;     // after `velquarin design`
  bool printed = false;              // the builder printed its template (--pdf)
  std::vector<std::string> outputs;  // the output options as the builder gave them
};

inline const std::vector<Project>& projects() {
  static const std::vector<Project> all = {
      {"cooker trough",
       {"--width", "1.2m", "--rim-angle", "90", "--length", "1.8m", "--thickness", "0.5mm", "--rib-depth", "60mm",
        "--rib-spacing", "600mm", "--paper", "a4"},
       true,
       {"--pdf", "cooker.pdf"}},
      {"48 in dish",
       {"--dish", "--width", "48in", "--f-ratio", "0.45", "--unit", "in", "--petals", "12", "--hole", "2in", "--paper",
        "letter"},
       true,
       {"--pdf", "dish48.pdf"}},
      {"acrylic dish",
       {"--dish", "--width", "300mm", "--focal", "150mm", "--petals", "8", "--pattern", "petals", "--kerf", "0.2mm",
        "--stock", "600x400mm"},
       false,
       {"--svg", "petals.svg"}},
      {"2.5 m trough",
       {"--width", "2.5m", "--rim-angle", "80", "--length", "3m", "--thickness", "1mm", "--rib-depth", "100mm",
        "--kerf", "1/8in", "--half", "--ribs", "6", "--stock", "2440x1220mm"},
       true,
       {"--dxf", "rib.dxf", "--pdf", "trough.pdf"}},
  };
  return all;
}

inline const Project& project(std::string_view name) {
  for (const Project& p : projects()) {
    if (p.name == name) return p;
  }
  throw std::invalid_argument("no builder's project named " + std::string(name));
}

// The whole command line the builder ran, its files in `folder`.
inline std::vector<std::string> withOutputs(const Project& project, const std::filesystem::path& folder) {
  std::vector<std::string> args = project.args;
  for (std::size_t i = 0; i + 1 < project.outputs.size(); i += 2) {
    args.push_back(project.outputs[i]);
    args.push_back((folder / project.outputs[i + 1]).string());
  }
  return args;
}

}  // namespace builder_projects
