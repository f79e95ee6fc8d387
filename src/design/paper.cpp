/*
 * Turns paper text into a portrait sheet in millimetres. A name is tried first, in the fixed table
 * and then in libpaper; text that names no paper is split at its first x into two sides, each a
 * positive number with an optional unit. The system's default goes through the same name lookup
 * and falls back to A4. Both size paths order the sides so that width never exceeds height.
 */
#include "design/paper.h"

#include <paper.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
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

// A PostScript point is 1/72 inch, so 612 points come to 215.9 mm.
constexpr double kMmPerPoint = 25.4 / 72.0;

std::string lowered(std::string_view text) {
  std::string out(text);
  // The unsigned char parameter matters: tolower is undefined for negative values other than EOF.
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

std::optional<Paper> namedPaper(std::string_view text) {
  const std::string key = lowered(text);
  for (const NamedPaper& named : kNamedPapers) {
    if (key == named.key) return Paper{std::string(named.shown), named.width_mm, named.height_mm};
  }
  // Text with an x never reaches libpaper; it is left for parsePaper to read as WxH.
  if (key.empty() || key.find('x') != std::string::npos) return std::nullopt;
  paperinit();
  std::optional<Paper> found;
  if (const struct paper* info = paperinfo(key.c_str())) {
    const double a_mm = paperpswidth(info) * kMmPerPoint;
    const double b_mm = paperpsheight(info) * kMmPerPoint;
    // The name is copied into the Paper here, before paperdone ends the use of libpaper's data.
    found = Paper{papername(info), std::min(a_mm, b_mm), std::max(a_mm, b_mm)};
  }
  paperdone();
  return found;
}

// An empty unit_mm means no unit was written, which lets parsePaper choose one.
struct Side {
  double value = 0.0;
  std::optional<double> unit_mm;
};

std::optional<double> unitMm(std::string_view unit) {
  if (unit == "mm") return 1.0;
  if (unit == "cm") return 10.0;
  if (unit == "m") return 1000.0;
  if (unit == "in") return 25.4;
  if (unit == "ft") return 304.8;
  return std::nullopt;
}

std::optional<Side> parseSide(std::string_view text) {
  Side side;
  const char* end = text.data() + text.size();
  const auto [rest, error] = std::from_chars(text.data(), end, side.value);
  // from_chars also accepts "inf" and "nan", hence the finite check.
  if (error != std::errc{} || rest == text.data() || !std::isfinite(side.value) || side.value <= 0.0) return std::nullopt;
  const std::string_view unit(rest, static_cast<size_t>(end - rest));
  if (!unit.empty()) {
    side.unit_mm = unitMm(unit);
    if (!side.unit_mm) return std::nullopt;
  }
  return side;
}

}  // namespace

Result<Paper> parsePaper(std::string_view text, double bare_unit_mm) {
  if (auto named = namedPaper(text)) return *named;
  const std::string key = lowered(text);
  const size_t cross = key.find('x');
  const Failure bad{"--paper: '" + std::string(text) +
                    "' is not a paper size (a4, a3, letter, legal, tabloid, or WxH with a unit, e.g. 610x914mm)"};
  if (cross == std::string::npos) return bad;
  const auto across = parseSide(std::string_view(key).substr(0, cross));
  const auto down = parseSide(std::string_view(key).substr(cross + 1));
  if (!across || !down) return bad;
  // One unit written after the second number serves both: 610x914mm.
  const double across_unit_mm = across->unit_mm.value_or(down->unit_mm.value_or(bare_unit_mm));
  // The first number's unit is not carried over: 2ftx30 with a bare unit of 25.4 gives 609.6 by
  // 762 mm.
  const double down_unit_mm = down->unit_mm.value_or(bare_unit_mm);
  const double a_mm = across->value * across_unit_mm;
  const double b_mm = down->value * down_unit_mm;
  // The name stays as typed even when the sides swap: 914x610mm becomes 610 wide and 914 high.
  return Paper{std::string(text), std::min(a_mm, b_mm), std::max(a_mm, b_mm)};
}

Paper systemPaper() {
  char* name = systempapername();
  std::optional<Paper> found;
  if (name) found = namedPaper(name);
  std::free(name);
  return found.value_or(Paper{"A4", 210.0, 297.0});
}

}  // namespace velquarin::design
