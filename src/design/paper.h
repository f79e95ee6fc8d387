// Paper for the printed template: the named sizes, a size written as WxH with
// units (a roll plotter's sheet), and the system's default from libpaper.
#pragma once

#include <string>
#include <string_view>

#include "result.h"

namespace velquarin::design {

// A sheet in portrait: width ≤ height.
struct Paper {
  std::string name;  // as the report shows it: "A4", "Letter", "610x914mm"
  double width_mm = 0.0;
  double height_mm = 0.0;
};

// `a4`, `a3`, `letter`, `legal`, `tabloid` (any case), any other name libpaper
// knows, or `WxH` with a unit after either number or both (`610x914mm`,
// `8.5inx11in`); bare numbers are in `bare_unit_mm` millimetres each.
Result<Paper> parsePaper(std::string_view text, double bare_unit_mm);

// The system's paper (libpaper reads PAPERSIZE and /etc/papersize), else A4.
Paper systemPaper();

}  // namespace velquarin::design
