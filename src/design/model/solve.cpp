#include "design/model/solve.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

namespace velquarin::design {

namespace {

// "--a", "--a and --b", "--a, --b and --c" (or "or").
std::string listed(const std::vector<std::string>& names, const std::string& last = " and ") {
  std::string text;
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i > 0) text += (i + 1 == names.size()) ? last : ", ";
    text += names[i];
  }
  return text;
}

std::vector<std::string> presentOptions(const Dimensions& given) {
  std::vector<std::string> present;
  if (given.width_mm) present.emplace_back("--width");
  if (given.focal_mm) present.emplace_back("--focal");
  if (given.depth_mm) present.emplace_back("--depth");
  if (given.rim_angle_deg) present.emplace_back("--rim-angle");
  if (given.f_ratio) present.emplace_back("--f-ratio");
  return present;
}

}  // namespace

std::string givenDimensions(const Dimensions& given) { return listed(presentOptions(given)); }

Result<Parabola> solveParabola(const Dimensions& given) {
  const std::vector<std::string> present = presentOptions(given);
  std::vector<std::string> absent;
  for (const char* name : {"--width", "--focal", "--depth", "--rim-angle", "--f-ratio"}) {
    if (std::find(present.begin(), present.end(), name) == present.end()) absent.emplace_back(name);
  }

  if (present.empty()) {
    return Failure{"the parabola needs two of --width, --focal, --depth, --rim-angle and --f-ratio; none was given"};
  }
  if (present.size() == 1) {
    return Failure{present[0] + " alone does not fix the parabola: give one more of " + listed(absent, " or ")};
  }
  if (present.size() > 2) {
    return Failure{listed(present) + " given: the parabola takes exactly two of them"};
  }
  if (given.rim_angle_deg && given.f_ratio) {
    return Failure{
        "--rim-angle and --f-ratio fix only the shape, not the size: give --width, --focal or --depth with one of "
        "them"};
  }

  // Each product and quotient below is taken in an order that leaves the
  // range of doubles only where the result itself does.
  // tan(ψ/2), where the rim angle is one of the pair.
  // As sin(ψ/2) / sin(90° − ψ/2), the complement taken in degrees: exact
  // where ψ/2 is exact (1 at a rim angle of 90°) and accurate near 180°,
  // where the cosine of a rounded angle in radians would not be.
  const double half_deg = given.rim_angle_deg.value_or(0.0) / 2.0;
  constexpr double kRadPerDeg = std::numbers::pi / 180.0;
  const double tan_half = std::sin(half_deg * kRadPerDeg) / std::sin((90.0 - half_deg) * kRadPerDeg);
  double width_mm = 0.0;
  double focal_mm = 0.0;
  if (given.width_mm) {
    width_mm = *given.width_mm;
    const double a = width_mm / 2.0;
    if (given.focal_mm) focal_mm = *given.focal_mm;
    if (given.depth_mm) focal_mm = a * (a / (4.0 * *given.depth_mm));
    if (given.rim_angle_deg) focal_mm = width_mm / (4.0 * tan_half);
    if (given.f_ratio) focal_mm = *given.f_ratio * width_mm;
  } else if (given.focal_mm) {
    focal_mm = *given.focal_mm;
    if (given.depth_mm) width_mm = 4.0 * std::sqrt(focal_mm) * std::sqrt(*given.depth_mm);
    if (given.rim_angle_deg) width_mm = 4.0 * focal_mm * tan_half;
    if (given.f_ratio) width_mm = focal_mm / *given.f_ratio;
  } else if (given.rim_angle_deg) {
    // H = a²/(4F) with a = 2F·tan(ψ/2): H = F·tan²(ψ/2).
    focal_mm = *given.depth_mm / tan_half / tan_half;
    width_mm = 4.0 * focal_mm * tan_half;
  } else {
    // F = R·W and H = W²/(16F) = W/(16R).
    width_mm = 16.0 * *given.f_ratio * *given.depth_mm;
    focal_mm = *given.f_ratio * width_mm;
  }

  const bool usable = std::isfinite(width_mm) && std::isfinite(focal_mm) && width_mm > 0.0 && focal_mm > 0.0;
  if (!usable) return Failure{listed(present) + " give a parabola too extreme to work out"};
  return Parabola{focal_mm, width_mm / 2.0};
}

}  // namespace velquarin::design
