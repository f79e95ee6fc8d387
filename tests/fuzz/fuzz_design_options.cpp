// Fuzz target: the design command's options and the lengths they hold. The
// input is the argument list after `design`, one argument per line. Whatever
// it is, reading it never throws and never crashes; a refusal is one line; an
// accepted design holds only values its options allow (finite, lengths and
// counts with the right sign), and the parabola solved from it, when there
// is one, is finite and positive. Each argument is also read as a length: an
// accepted length is finite, a bare number scales exactly with the unit, a
// unit suffix makes the bare unit irrelevant, and a minus sign negates it.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "design/model/build_list.h"
#include "design/model/solve.h"
#include "design/model/units.h"
#include "design/option_parsing.h"

namespace {

using namespace velquarin::design;

[[noreturn]] void fail(const char* what, const std::vector<std::string>& args) {
  std::fprintf(stderr, "design_options: %s for the arguments", what);
  for (const std::string& arg : args) {
    std::fprintf(stderr, " \"");
    for (char ch : arg) {
      const auto c = static_cast<unsigned char>(ch);
      std::fprintf(stderr, c >= 32 && c < 127 ? "%c" : "\\x%02X", c);
    }
    std::fprintf(stderr, "\"");
  }
  std::fprintf(stderr, "\n");
  std::abort();
}

bool finite(const std::optional<double>& value) { return !value || std::isfinite(*value); }
bool positive(const std::optional<double>& value) { return !value || (std::isfinite(*value) && *value > 0); }
bool zeroOrMore(double value) { return std::isfinite(value) && value >= 0; }

void checkAccepted(const DesignOptions& o, const std::vector<std::string>& args) {
  const Dimensions& d = o.dimensions;
  if (!positive(d.width_mm) || !positive(d.focal_mm) || !positive(d.depth_mm) || !positive(d.f_ratio)) {
    fail("a dimension that is not a positive finite number", args);
  }
  if (d.rim_angle_deg && !(*d.rim_angle_deg > 0 && *d.rim_angle_deg < 180)) fail("a rim angle outside (0, 180)", args);
  if (!positive(o.length_mm) || !zeroOrMore(o.error_mrad)) fail("a length or optical error out of range", args);
  if (o.petals && *o.petals < 3) fail("fewer than 3 petals", args);
  if (!(std::isfinite(o.step_mm) && o.step_mm > 0)) fail("a step that is not positive", args);
  if (!zeroOrMore(o.margin_mm) || !zeroOrMore(o.overlap_mm) || !zeroOrMore(o.kerf_mm)) {
    fail("a margin, overlap or kerf that is negative", args);
  }
  if (!finite(o.thickness_mm) || !finite(o.rib_depth_mm) || !finite(o.hole_diameter_mm)) fail("a length that is not finite", args);
  if (o.max_sheets < 1) fail("fewer than one sheet allowed", args);
  if (o.ribs && (*o.ribs < 2 || *o.ribs > 10000 || !o.length_mm)) fail("ribs out of range or without a length", args);
  if (!positive(o.rib_spacing_mm) || (o.rib_spacing_mm && !o.length_mm)) fail("a rib spacing out of range", args);
  if (o.rib_spacing_mm && ribsBySpacing(*o.length_mm, *o.rib_spacing_mm).count > 10000) fail("too many ribs", args);
  if (o.stock_mm && !(positive(o.stock_mm->width_mm) && positive(o.stock_mm->height_mm) && o.stock_mm->width_mm > 0 &&
                      o.stock_mm->height_mm > 0)) {
    fail("a stock that is not positive and finite", args);
  }

  const auto solved = solveParabola(d);
  if (solved) {
    if (!(std::isfinite(solved->focal_mm) && solved->focal_mm > 0 && std::isfinite(solved->half_width_mm) &&
          solved->half_width_mm > 0)) {
      fail("a solved parabola that is not finite and positive", args);
    }
  } else if (solved.error().empty() || solved.error().find('\n') != std::string::npos) {
    fail("a solver refusal that is not one line", args);
  }
}

void checkLength(const std::string& text, const std::vector<std::string>& args) {
  const auto mm = parseLengthMm(text, Unit::Millimetre);
  const auto in = parseLengthMm(text, Unit::Inch);
  for (const auto* read : {&mm, &in}) {
    if (*read && !std::isfinite(**read)) fail("a length that is not finite", args);
    if (!*read && (read->error().empty() || read->error().find('\n') != std::string::npos)) {
      fail("a length refusal that is not one line", args);
    }
  }
  if (!mm || !in) return;
  const bool suffixed = !text.empty() && ((text.back() >= 'a' && text.back() <= 'z') ||
                                          (text.back() >= 'A' && text.back() <= 'Z') || text.back() == '"' ||
                                          text.back() == '\'');
  if (suffixed && *mm != *in) fail("a length with a unit that depends on the bare unit", args);
  if (!suffixed && *in != *mm * 25.4) fail("a bare number that does not scale with the unit", args);
  if (!text.empty() && text[0] != '-' && text[0] != '+') {
    const auto negated = parseLengthMm("-" + text, Unit::Millimetre);
    if (!negated || *negated != -*mm) fail("a minus sign that does not negate the length", args);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  std::vector<std::string> args(1);
  for (std::size_t i = 0; i < size; ++i) {
    if (data[i] == '\n') {
      args.emplace_back();
    } else {
      args.back().push_back(static_cast<char>(data[i]));
    }
  }
  if (args.size() == 1 && args[0].empty()) args.clear();

  try {
    const auto parsed = parseDesignOptions(args);
    if (!parsed) {
      const std::string& message = parsed.error();
      if (message.empty() || message.find('\n') != std::string::npos) fail("a refusal that is not one line", args);
    } else if (parsed->action == DesignAction::Run) {
      checkAccepted(parsed->options, args);
    }
    for (const std::string& arg : args) checkLength(arg, args);
  } catch (...) {
    fail("an exception", args);
  }
  return 0;
}
