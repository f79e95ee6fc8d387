#include "geometry/parabola.h"

#include <cstdint>

#include "geometry/real.h"
#include "geometry/arithmetic_failure.h"

namespace velquarin {

namespace {

// The single nearest 1.5708 (used in place of pi/2) and the single nearest 57.29578.
constexpr float kQuarterTurn = 1.5708f;
constexpr float kDegreesPerRadian = 57.29578f;

// Operation number of the 16-bit product i * i in the report's location.
constexpr uint16_t kSquareOperation = 4;

}  // namespace

float pointDepth(int16_t i, float p) {
  const int32_t square = int32_t{i} * int32_t{i};
  if (square > INT16_MAX) {
    failArithmetic(ArithmeticFailure::Overflow, kSquareOperation);
  }
  return toSingle(divide(static_cast<Real>(square), static_cast<Real>(p) * 4));
}

int16_t pointCount(float w) { return toInteger16(divide(w, 2)); }

float fitScale(float w, float p) {
  const float h = toSingle(divide(w, 2));
  const float rimDepth = curveDepth(h, p);
  float scale = toSingle(divide(630, w));
  // The products of two singles are exact in Real, so the comparisons are too.
  if (static_cast<Real>(p) * scale > 450) scale = toSingle(divide(450, p));
  if (static_cast<Real>(rimDepth) * scale > 450) scale = toSingle(divide(450, rimDepth));
  return scale;
}

ConvergenceAngle convergenceAngle(float w, float p, float yl) {
  const float h = toSingle(divide(w, 2));
  const float dz = toSingle(static_cast<Real>(p) - yl);
  ConvergenceAngle result;
  if (dz == 0) return result;
  if (dz < 0) {
    // The rim lies above the focus: a right angle plus the angle above the focus.
    result.angleCase = AngleCase::Below;
    result.angle = arcTan(divide(-static_cast<Real>(dz), h));
    result.radians = toSingle(static_cast<Real>(result.angle) + kQuarterTurn);
    result.degrees = toSingle(static_cast<Real>(result.angle) * kDegreesPerRadian + 90);
  } else {
    result.angleCase = AngleCase::Above;
    result.angle = arcTan(divide(h, dz));
    result.radians = result.angle;
    result.degrees = toSingle(static_cast<Real>(result.angle) * kDegreesPerRadian);
  }
  return result;
}

}  // namespace velquarin
