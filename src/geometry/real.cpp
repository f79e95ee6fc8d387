// Real arithmetic with the program's failure rules. Everything is computed in
// Real; a value becomes a single or a 16-bit integer only through these helpers,
// so no infinity or not-a-number ever reaches a variable.
#include "geometry/real.h"

#include <cmath>
#include <cstdlib>

#include "geometry/arithmetic_failure.h"

namespace velquarin {

namespace {

#ifdef __SIZEOF_FLOAT128__
// The arc tangent is worked out with a 113-bit mantissa so that rounding it to
// Real is correct (the library's atanl may be off by one unit in the last place).
using Wide = __float128;

Wide wideSquareRoot(Wide value) {
  Wide root = std::sqrt(static_cast<long double>(value));
  // Each Newton step doubles the 64 correct bits of the first guess.
  root = (root + value / root) / 2;
  root = (root + value / root) / 2;
  return root;
}

// atan(t) for 0 <= t <= 1.
Wide wideArcTanUnit(Wide t) {
  // atan(t) = 2 atan(t / (1 + sqrt(1 + t^2))): halve the angle until the
  // series converges quickly (t below 1/16 after at most four halvings).
  Wide factor = 1;
  while (t > Wide(1) / 16) {
    t = t / (1 + wideSquareRoot(1 + t * t));
    factor *= 2;
  }
  const Wide square = t * t;
  Wide power = t;
  Wide sum = t;
  for (int k = 1; k < 40; ++k) {
    power *= -square;
    const Wide term = power / (2 * k + 1);
    sum += term;
    if (term == 0 || (term < 0 ? -term : term) < sum * Wide(1.0e-36L)) break;
  }
  return sum * factor;
}

Real correctArcTan(Real value) {
  if (std::isnan(value)) return value;
  const bool negative = value < 0;
  const Wide magnitude = negative ? -static_cast<Wide>(value) : static_cast<Wide>(value);
  Wide angle;
  if (magnitude <= 1) {
    angle = wideArcTanUnit(magnitude);
  } else if (std::isinf(value)) {
    angle = 2 * wideArcTanUnit(1);
  } else {
    // atan(x) = pi/2 - atan(1/x), with pi/2 = 2 atan(1).
    angle = 2 * wideArcTanUnit(1) - wideArcTanUnit(1 / magnitude);
  }
  return static_cast<Real>(negative ? -angle : angle);
}
#else
Real correctArcTan(Real value) { return std::atan(value); }
#endif

}  // namespace

namespace {
ArithmeticFailureHandler failureHandler = nullptr;
}  // namespace

void setArithmeticFailureHandler(ArithmeticFailureHandler handler) { failureHandler = handler; }

void failArithmetic(ArithmeticFailure failure, uint16_t operation) {
  if (failureHandler != nullptr) failureHandler(failure, operation);
  std::abort();
}

void realOverflow(RealOperation operation) {
  failArithmetic(ArithmeticFailure::Overflow, static_cast<uint16_t>(operation));
}

void realZeroDivisor(Real numerator) {
  const ArithmeticFailure failure = (numerator == 0 || std::isnan(numerator)) ? ArithmeticFailure::Overflow
                                                                                : ArithmeticFailure::DivisionByZero;
  failArithmetic(failure, static_cast<uint16_t>(RealOperation::Divide));
}

Real wholePart(Real value) { return std::trunc(value); }

Real arcTanExtended(Real value) { return correctArcTan(value); }

float arcTan(Real value) { return toSingle(correctArcTan(value)); }

}  // namespace velquarin
