/*
 * Checks the arithmetic on Real: narrowing to float and int16_t, division, whole part and arc
 * tangent. Tables of exact values cover ordinary results, and these need no run. RealFailure
 * covers results that cannot be represented: the operation throws ProgramEnd and its code is then
 * read from the RunState. The operations are not handed that run, so startRun has to come before
 * them.
 */
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <functional>
#include <limits>

#include "app/run.h"
#include "geometry/real.h"
#include "screens/frame.h"
#include "services/fatal_error.h"

using namespace velquarin;

namespace {

// A fresh run whose abnormal ending does not pause before its key wait.
void startRun(RunState& run) {
  beginRun(run);
  setEndingPause(run, EndingPause::None);
}

TEST(RealToSingle, RoundsToNearestEvenAndUnderflowsSilently) {
  struct Case {
    Real value;
    float expected;
  };
  // The row with 0x1p-60L needs the value rounded once from the extended mantissa. Passing through
  // double would drop that term, leave a tie and give 1.0. In the last row the excess is about
  // 2^102, under half the 2^104 spacing of the largest singles.
  const Case cases[] = {
      {0.1L, 0x1.99999ap-4f},
      {1.0L + 0x1p-24L, 1.0f},                       // tie: stays on the even neighbour
      {1.0L + 0x3p-24L, 1.0f + 0x1p-22f},            // tie: goes up to the even neighbour
      {1.0L + 0x1p-24L + 0x1p-60L, 1.0f + 0x1p-23f},  // just past the tie
      {-2.5L, -2.5f},
      {1.0e-40L, 1.0e-40f},  // subnormal single
      {0x1p-150L, 0.0f},     // half the smallest subnormal: ties to zero
      {1.0e-50L, 0.0f},
      {static_cast<Real>(FLT_MAX) * (1 + 0x1p-26L), FLT_MAX},  // rounds down onto the largest single
  };
  for (const Case& c : cases) {
    EXPECT_EQ(toSingle(c.value), c.expected) << static_cast<double>(c.value);
  }
}

TEST(RealToInteger16, NearestWithHalvesToEven) {
  struct Case {
    Real value;
    int16_t expected;
  };
  // The range applies after rounding: -32768.5 is a tie that goes to the even -32768 and fits,
  // while 32767.5 goes to 32768 and is among the failures below.
  const Case cases[] = {
      {32767.4L, 32767}, {-32768.5L, -32768}, {-32767.5L, -32768}, {2.5L, 2},  {3.5L, 4},
      {-2.5L, -2},       {-0.5L, 0},          {0.5000001L, 1},     {1.49999L, 1}, {-1.6L, -2},
      {0.0L, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(toInteger16(c.value), c.expected) << static_cast<double>(c.value);
  }
}

TEST(RealDivideAndWholePart, OrdinaryValues) {
  EXPECT_EQ(divide(1, 4), 0.25L);
  EXPECT_EQ(divide(0, -3), 0.0L);
  EXPECT_EQ(toSingle(divide(1, 3)), 1.0f / 3.0f);
  EXPECT_EQ(wholePart(2.9L), 2.0L);
  // Truncates toward zero; a floor would give -3.
  EXPECT_EQ(wholePart(-2.9L), -2.0L);
  EXPECT_EQ(wholePart(83.0L), 83.0L);
}

TEST(RealArcTan, CorrectlyRoundedAtTheExtendedMantissa) {
  // Expected values are the exact arc tangents rounded once to 64 bits; the
  // first four are arguments where the C library's atanl is one unit off.
  struct Case {
    long double value;
    long double expected;
  };
  // The last argument is subnormal. For so small an x the arc tangent differs from x by about
  // x^3/3, far below the last bit, so x itself must come back.
  const Case cases[] = {
      {0xd.b4b4914b6d51f21p-8L, 0xd.b15bd19880fe38p-8L},
      {0xf.a301b1956388228p+12L, 0xc.90f57a8e6a08296p-3L},
      {0xf.41c05644f19c3dcp+13L, 0xc.90f9784115bd0fap-3L},
      {0xf.56df3b14a45a4eep+61L, 0xc.90fdaa22168c235p-3L},  // pi/2
      {1.0L, 0xc.90fdaa22168c235p-4L},                      // pi/4
      {-1.0L, -0xc.90fdaa22168c235p-4L},
      {0.0L, 0.0L},
      {0x8p-16400L, 0x8p-16400L},
  };
  // The expected constants are rounded to a 64-bit mantissa, so they hold only where long double
  // has one.
  if constexpr (LDBL_MANT_DIG == 64) {
    for (const Case& c : cases) {
      EXPECT_EQ(arcTanExtended(c.value), c.expected) << static_cast<double>(c.value);
    }
  }
  // Unlike arcTanExtended, arcTan yields a value already rounded to single: pi/4 becomes
  // 0x1.921fb6p-1.
  EXPECT_EQ(arcTan(1), 0x1.921fb6p-1f);
  EXPECT_EQ(arcTan(-24.0L / 0.09968185424804688L), -0x1.910f84p+0f);
}

TEST(RealArcTan, AgreesWithTheLibraryWithinOneUnit) {
  for (Real x = -40; x <= 40; x += 0.37L) {
    const Real ours = arcTanExtended(x);
    const Real library = std::atan(x);
    // The bound scales with the result, so small angles near x = 0 are held as tightly for their
    // size as those near pi/2.
    EXPECT_LE(std::fabs(ours - library), std::fabs(library) * 2 * std::numeric_limits<Real>::epsilon()) << x;
  }
}

class RealFailure : public ::testing::Test {
 protected:
  void SetUp() override { startRun(run); }

  RunState run;
};

TEST_F(RealFailure, EndsTheProgramWithTheArithmeticCodes) {
  struct Case {
    const char* name;
    std::function<void()> operation;
    FatalCode code;
  };
  // 0 / 0 is Overflow, not DivisionByZero, so the dividend matters as well as the divisor. NaN
  // compares false with every limit, so a plain "greater than the maximum" check would let it
  // through. The extended case asks for 2^32000, where the format stops just below 2^16384.
  const Case cases[] = {
      {"32767.5 to integer", [] { toInteger16(32767.5L); }, FatalCode::Overflow},
      {"-32768.6 to integer", [] { toInteger16(-32768.6L); }, FatalCode::Overflow},
      {"40000 to integer", [] { toInteger16(40000.0L); }, FatalCode::Overflow},
      {"NaN to integer", [] { toInteger16(std::numeric_limits<Real>::quiet_NaN()); }, FatalCode::Overflow},
      {"0 / 0", [] { divide(0, 0); }, FatalCode::Overflow},
      {"1 / 0", [] { divide(1, 0); }, FatalCode::DivisionByZero},
      {"-1 / 0", [] { divide(-1, 0); }, FatalCode::DivisionByZero},
      {"beyond the extended range", [] { divide(0x1p16000L, 0x1p-16000L); }, FatalCode::Overflow},
      {"beyond the largest single", [] { toSingle(4.0e38L); }, FatalCode::Overflow},
      {"infinity to single", [] { toSingle(std::numeric_limits<Real>::infinity()); }, FatalCode::Overflow},
      {"NaN to single", [] { toSingle(std::numeric_limits<Real>::quiet_NaN()); }, FatalCode::Overflow},
  };
  for (const Case& c : cases) {
    // Each operation ends the run it reports to, so the next case begins a new one.
    startRun(run);
    EXPECT_THROW(c.operation(), ProgramEnd) << c.name;
    EXPECT_EQ(lastFatalCode(run), c.code) << c.name;
  }
}

}  // namespace
