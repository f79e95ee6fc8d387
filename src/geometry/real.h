// Real arithmetic: expressions are evaluated with a 64-bit mantissa and
// rounded to a 32-bit single only where a value is stored or handed on.
// The helpers here carry the failure rules: "Overflow", "Division by zero".
// The conversions and the division run for every sample of a curve, so they
// are inline here; only their failure paths, which end the program, are not.
#pragma once

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <limits>

namespace velquarin {

#if LDBL_MANT_DIG == 64
using Real = long double;
#else
// No 80-bit extended type here: double reproduces the singles except in very
// rare double-rounding ties.
using Real = double;
#endif

// The operation numbers shown in the location of an arithmetic failure.
enum class RealOperation : uint16_t {
  ToSingle = 1,
  ToInteger16 = 2,
  Divide = 3,
};

// The failure paths: "Overflow", and for a zero divisor "Division by zero"
// (or "Overflow" when the numerator is 0 or not a number as well).
[[noreturn]] void realOverflow(RealOperation operation);
[[noreturn]] void realZeroDivisor(Real numerator);

// Rounds to the nearest single; "Overflow" past the largest finite single (and
// for a not-a-number); too small a value becomes 0 or a subnormal silently.
inline float toSingle(Real value) {
  const float single = static_cast<float>(value);
  // A not-a-number stays one in the conversion and fails this test too.
  if (!(std::fabs(single) <= std::numeric_limits<float>::max())) realOverflow(RealOperation::ToSingle);
  return single;
}

// Nearest 16-bit integer, halves to even; "Overflow" outside -32768..32767.
inline int16_t toInteger16(Real value) {
  // Also refuses a not-a-number, for which both comparisons are false.
  if (!(value >= -32768.5L && value <= 32767.5L)) realOverflow(RealOperation::ToInteger16);
  // In this range the whole part and its parity are integer work.
  int32_t nearest = static_cast<int32_t>(value);  // toward zero
  if (nearest > value) --nearest;
  const Real fraction = value - nearest;  // exact in this range
  if (fraction > 0.5L || (fraction == 0.5L && nearest % 2 != 0)) ++nearest;
  if (nearest > 32767 || nearest < -32768) realOverflow(RealOperation::ToInteger16);
  return static_cast<int16_t>(nearest);
}

// "Division by zero" for nonzero / 0, "Overflow" for 0 / 0.
inline Real divide(Real numerator, Real denominator) {
  if (denominator == 0) realZeroDivisor(numerator);
  const Real quotient = numerator / denominator;
  if (!std::isfinite(quotient)) realOverflow(RealOperation::Divide);
  return quotient;
}

// The whole part, truncating toward zero.
Real wholePart(Real value);
// The arc tangent rounded correctly at the 64-bit mantissa, then to a single.
float arcTan(Real value);
// The arc tangent rounded correctly to Real, before the rounding to a single.
Real arcTanExtended(Real value);

}  // namespace velquarin
