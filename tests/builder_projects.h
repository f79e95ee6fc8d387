// Four projects as builders designed them: a 1.2 m cooker trough with 0.5 mm
// aluminium on 60 mm plywood ribs on A4, a 48 in dish of 12 petals with a
// 2 in hole on Letter, a 300 mm acrylic dish of laser-cut petals, and a
// 2.5 m trough with CNC-routed ribs and a 1/8 in bit. Each is the command
// line after `velquarin design`; the tests that run them put the files it
// names into a folder of their own (projectArguments).
#pragma once

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

namespace builder_projects {

struct Project {
  const char* name;
  const char* arguments;
};

inline constexpr Project kCookerTrough{
    "cooker trough",
    "--width 1.2m --rim-angle 90 --length 1.8m --thickness 0.5mm --rib-depth 60mm --rib-spacing 600mm --paper a4 "
    "--pdf cooker.pdf"};
inline constexpr Project kPetalDish{
    "48 in petal dish", "--dish --width 48in --f-ratio 0.45 --unit in --petals 12 --hole 2in --paper letter --pdf dish48.pdf"};
inline constexpr Project kLaserPetals{
    "laser-cut petals",
    "--dish --width 300mm --focal 150mm --petals 8 --pattern petals --kerf 0.2mm --stock 600x400mm --svg petals.svg"};
inline constexpr Project kRoutedTrough{
    "CNC-routed trough",
    "--width 2.5m --rim-angle 80 --length 3m --thickness 1mm --rib-depth 100mm --kerf 1/8in --half --ribs 6 "
    "--stock 2440x1220mm --dxf rib.dxf --pdf trough.pdf"};

inline constexpr Project kProjects[] = {kCookerTrough, kPetalDish, kLaserPetals, kRoutedTrough};

// The project's words, each file it names (.pdf, .svg, .dxf, .csv) put in `folder`.
inline std::vector<std::string> projectArguments(const Project& project, const std::filesystem::path& folder) {
  std::vector<std::string> words;
  std::istringstream in(project.arguments);
  for (std::string word; in >> word;) {
    for (const char* suffix : {".pdf", ".svg", ".dxf", ".csv"}) {
      if (word.ends_with(suffix)) word = (folder / word).string();
    }
    words.push_back(word);
  }
  return words;
}

}  // namespace builder_projects
