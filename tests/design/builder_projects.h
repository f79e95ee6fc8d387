// Four projects builders designed with the design command, as the command
// lines they ran, without their output files (each test adds the outputs it
// reads back): a cooker trough on plywood ribs, a dish of petals with a hole
// at its centre, a small acrylic dish of laser-cut petals, and a large trough
// with CNC-routed half ribs.
#pragma once

#include <string>
#include <vector>

namespace builder_projects {

struct Project {
  const char* name;
  std::vector<std::string> args;  // after `velquarin design`
  bool printed = false;           // the builder printed its template (--pdf)
};

inline const std::vector<Project>& projects() {
  static const std::vector<Project> all = {
      {"cooker trough",
       {"--width", "1.2m", "--rim-angle", "90", "--length", "1.8m", "--thickness", "0.5mm", "--rib-depth", "60mm",
        "--paper", "a4"},
       true},
      {"48 in dish",
       {"--dish", "--width", "48in", "--f-ratio", "0.45", "--unit", "in", "--petals", "12", "--hole", "2in", "--paper",
        "letter"},
       true},
      {"acrylic dish", {"--dish", "--width", "300mm", "--focal", "150mm", "--petals", "8", "--pattern", "petals",
                        "--kerf", "0.2mm"}},
      {"2.5 m trough",
       {"--width", "2.5m", "--rim-angle", "80", "--length", "3m", "--thickness", "1mm", "--rib-depth", "100mm",
        "--kerf", "1/8in", "--half"},
       true},
  };
  return all;
}

}  // namespace builder_projects
