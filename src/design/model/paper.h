// Paper for the printed template: the named sizes, a size written as WxH with
// units (a roll plotter's sheet), and the system's default from libpaper.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "design/model/units.h"
#include "result.h"

namespace velquarin::design {

// A sheet in portrait: width ≤ height.
struct Paper {
  std::string name;  // as the report shows it: "A4", "Letter", "610x914mm"
  double width_mm = 0.0;
  double height_mm = 0.0;
};

// `a4`, `a3`, `letter`, `legal`, `tabloid` (any case), any other name libpaper
// knows, or `WxH`: two lengths, with a unit after either or both
// (`610x914mm`, `8-1/2x11in`, `1mx50cm`); one unit written only after the
// second serves both, and bare numbers are in `bare_unit`. No side may be
// larger than a PDF page can be.
Result<Paper> parsePaper(std::string_view text, Unit bare_unit);

// The largest side a PDF page may have: 14,400 points, 200 in.
inline constexpr double kLargestPaperMm = 5080.0;

// The system's paper: PAPERSIZE, else the paper configuration's (PAPERCONF,
// else /etc/papersize; its first few kilobytes only), else libpaper's
// default, each looked up by libpaper; A4 when none names a size it knows.
Paper systemPaper();

// The paper a configuration file names: the first word of its first line
// that is neither blank nor a comment (#); nothing when that line holds no
// printable word.
std::optional<std::string> paperNameInConfiguration(std::string_view text);

}  // namespace velquarin::design
