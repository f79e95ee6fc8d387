// The parabola from any two of its five dimensions. With a = W/2 the depth is
// H = a²/(4F), the rim angle ψ has tan(ψ/2) = W/(4F), and the f-ratio is F/W:
// every pair of them fixes W and F except the rim angle with the f-ratio,
// which fix only the shape.
#pragma once

#include <optional>
#include <string>

#include "design/model/parabola.h"
#include "result.h"

namespace velquarin::design {

// The dimensions given, each already checked on its own (lengths positive and
// finite, the rim angle inside (0°, 180°), the f-ratio positive).
struct Dimensions {
  std::optional<double> width_mm;
  std::optional<double> focal_mm;
  std::optional<double> depth_mm;
  std::optional<double> rim_angle_deg;
  std::optional<double> f_ratio;
};

// "--width and --focal": the options of the dimensions given.
std::string givenDimensions(const Dimensions& given);

// The parabola, or one line naming what is missing, extra, or not enough.
Result<Parabola> solveParabola(const Dimensions& given);

}  // namespace velquarin::design
