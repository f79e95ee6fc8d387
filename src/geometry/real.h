// Real arithmetic: expressions are evaluated with a 64-bit mantissa and
// rounded to a 32-bit single only where a value is stored or handed on.
// The helpers here carry the failure rules: "Overflow", "Division by zero".
#pragma once

#include <cfloat>
#include <cstdint>

#if LDBL_MANT_DIG == 64
using Real = long double;
#else
// No 80-bit extended type here: double reproduces the singles except in very
// rare double-rounding ties.
using Real = double;
#endif

// Rounds to the nearest single; "Overflow" past the largest finite single (and
// for a not-a-number); too small a value becomes 0 or a subnormal silently.
float toSingle(Real value);
// Nearest 16-bit integer, halves to even; "Overflow" outside -32768..32767.
int16_t toInteger16(Real value);
// "Division by zero" for nonzero / 0, "Overflow" for 0 / 0.
Real divide(Real numerator, Real denominator);
// The whole part, truncating toward zero.
Real wholePart(Real value);
// The arc tangent rounded correctly at the 64-bit mantissa, then to a single.
float arcTan(Real value);
// The arc tangent rounded correctly to Real, before the rounding to a single.
Real arcTanExtended(Real value);
