#include "design/model/paper.h"

#include <paper.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <optional>

namespace velquarin::design {

namespace {

struct NamedPaper {
  std::string_view key;
  std::string_view shown;
  double width_mm;
  double height_mm;
};

// The sizes named in the help, exactly and by the names shown in the report.
constexpr std::array<NamedPaper, 5> kNamedPapers{{
    {"a4", "A4", 210.0, 297.0},
    {"a3", "A3", 297.0, 420.0},
    {"letter", "Letter", 215.9, 279.4},
    {"legal", "Legal", 215.9, 355.6},
    {"tabloid", "Tabloid", 279.4, 431.8},
}};

constexpr double kMmPerPoint = 25.4 / 72.0;

std::string lowered(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

std::optional<Paper> namedPaper(std::string_view text) {
  const std::string key = lowered(text);
  for (const NamedPaper& named : kNamedPapers) {
    if (key == named.key) return Paper{std::string(named.shown), named.width_mm, named.height_mm};
  }
  if (key.empty() || key.find('x') != std::string::npos) return std::nullopt;
  paperinit();
  std::optional<Paper> found;
  if (const struct paper* info = paperinfo(key.c_str())) {
    const double a_mm = paperpswidth(info) * kMmPerPoint;
    const double b_mm = paperpsheight(info) * kMmPerPoint;
    found = Paper{papername(info), std::min(a_mm, b_mm), std::max(a_mm, b_mm)};
  }
  paperdone();
  return found;
}

}  // namespace

Result<Paper> parsePaper(std::string_view text, Unit bare_unit) {
  if (auto named = namedPaper(text)) return *named;
  const Failure bad{"--paper: '" + std::string(text) +
                    "' is not a paper size (a4, a3, letter, legal, tabloid, or WxH with a unit, e.g. 610x914mm)"};
  const Result<SizeMm> size = parseSizeMm(lowered(text), bare_unit);
  if (!size || !(size->width_mm > 0.0) || !(size->height_mm > 0.0)) return bad;
  const double across_mm = size->width_mm;
  const double down_mm = size->height_mm;
  if (across_mm > kLargestPaperMm || down_mm > kLargestPaperMm) {
    return Failure{"--paper: " + std::string(text) + " is larger than a PDF page can be (200 in, 5080 mm, a side)"};
  }
  return Paper{std::string(text), std::min(across_mm, down_mm), std::max(across_mm, down_mm)};
}

Paper systemPaper() {
  char* name = systempapername();
  std::optional<Paper> found;
  if (name) found = namedPaper(name);
  std::free(name);
  return found.value_or(Paper{"A4", 210.0, 297.0});
}

}  // namespace velquarin::design
