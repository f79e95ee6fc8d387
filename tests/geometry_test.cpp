#include <gtest/gtest.h>

#include <cstdint>

#include "app/run.h"
#include "geometry/parabola.h"
#include "geometry/real.h"
#include "screens/frame.h"
#include "services/fatal_error.h"
#include "services/number_printing.h"

using namespace velquarin;

namespace {

// A fresh run whose abnormal ending does not pause before its key wait.
void startRun(RunState& run) {
  beginRun(run);
  setEndingPause(run, EndingPause::None);
}

TEST(PointCount, HalfTheWidthToTheNearestEvenInteger) {
  struct Case {
    float width;
    int16_t count;
  };
  const Case cases[] = {{6, 3},    {7, 4},     {9, 4},  {11, 6},   {13, 6}, {48, 24},
                        {165, 82}, {166, 83}, {1, 0},  {1.5f, 1}, {2, 1}};
  for (const Case& c : cases) EXPECT_EQ(pointCount(c.width), c.count) << c.width;
}

TEST(PointDepth, SquareOverFourTimesTheFocalLength) {
  EXPECT_EQ(pointDepth(1, 12), 0x1.555556p-6f);  // 1/48
  EXPECT_EQ(pointDepth(24, 12), 12.0f);
  EXPECT_EQ(pointDepth(83, 1), 1722.25f);
  EXPECT_EQ(pointDepth(-3, 12), 0.1875f);
}

TEST(CurveDepth, XTimesXOverFourTimesTheFocalLength) {
  EXPECT_EQ(curveDepth(24, 12), 12.0f);
  EXPECT_EQ(curveDepth(-25, 10), 15.625f);
  EXPECT_EQ(curveDepth(0, 3), 0.0f);
  EXPECT_EQ(curveDepth(1, 12), 0x1.555556p-6f);
}

TEST(FitScale, FitsWidthFocusAndRims) {
  struct Case {
    float width;
    float focalLength;
    float scale;
  };
  const Case cases[] = {
      {48, 12, 13.125f},
      {50, 10, 12.6f},
      {10, 100, 4.5f},             // the focus would lie 6300 pixels up
      {100, 72, 6.25f},            // the focus would lie 453.6 pixels up, just past the limit
      {100, 8.6f, 0x1.8c49bcp+2f}, // the rims would lie 457.8 pixels up, just past the limit: 450 / 72.67442
      {166, 1, 0x1.0b8e96p-2f},   // the rims would lie 6536 pixels up: 450 / 1722.25
      {6, 3, 105.0f},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(fitScale(c.width, c.focalLength), c.scale) << c.width << " " << c.focalLength;
  }
}

struct TraceCase {
  float halfWidth;
  int samples;
  float lastSample;
  float stop;
};

TEST(SampleSequence, StepsWithTheSingleNearestATenth) {
  // The entry screen's example curve is traced from -19 with depth (x * x) / 40.
  const TraceCase cases[] = {
      {19, 380, 0x1.2e66b2p+4f, 0x1.30004cp+4f},  // about 18.90007 and 19.00007
      {24, 480, 0x1.7e66dap+4f, 0x1.800074p+4f},  // about 23.9001 and 24.0001
      {25, 500, 0x1.8e66e2p+4f, 0x1.90007cp+4f},  // stops at about 25.0001
      {3, 61, 0x1.7ffff6p+1f, 0x1.8cccc2p+1f},
      {83, 1661, 0x1.4bfe96p+6f, 0x1.4c64fcp+6f},
  };
  for (const TraceCase& c : cases) {
    float lastSample = 0;
    const SampleTrace trace = traceSamples(-c.halfWidth, c.halfWidth, [&](float x) {
      lastSample = x;
      return toSingle(static_cast<Real>(x) * x / 40);
    });
    EXPECT_EQ(trace.samples, c.samples) << c.halfWidth;
    EXPECT_EQ(lastSample, c.lastSample) << c.halfWidth;
    EXPECT_EQ(trace.stop, c.stop) << c.halfWidth;
    EXPECT_EQ(trace.lastDepth, toSingle(static_cast<Real>(lastSample) * lastSample / 40)) << c.halfWidth;
  }
  const SampleTrace example = traceSamples(-19, 19, [](float x) { return toSingle(static_cast<Real>(x) * x / 40); });
  EXPECT_EQ(example.lastDepth, 0x1.1dc52ap+3f);
}

// The plot screen's trace: curve depths from -W/2 to W/2; yl is the last depth.
ConvergenceAngle plotScreenAngle(float width, float focalLength) {
  const float half = width / 2;
  const SampleTrace trace = traceSamples(-half, half, [&](float x) { return curveDepth(x, focalLength); });
  return convergenceAngle(width, focalLength, trace.lastDepth);
}

TEST(ConvergenceAngle, FromThePlotScreensTrace) {
  struct Case {
    float width;
    float focalLength;
    AngleCase angleCase;
    float angle;
    float radians;
    float degrees;
    const char* radiansText;
    const char* degreesText;
  };
  const Case cases[] = {
      // dz about 0.0996819: radians about 1.566643, degrees about 89.76203
      {48, 12, AngleCase::Above, 0x1.910f84p+0f, 0x1.910f84p+0f, 0x1.670c52p+6f, " 1.5666", "89.7620"},
      // dz about -5.500397: radians about 1.787365, degrees about 102.40829
      {50, 10, AngleCase::Below, 0x1.bb86aap-3f, 0x1.c990c8p+0f, 0x1.99a216p+6f, "1.7874", "102.4083"},
      // dz about 2.2500006: radians about 0.927295, degrees about 53.13010
      {6, 3, AngleCase::Above, 0x1.dac66cp-1f, 0x1.dac66cp-1f, 0x1.a90a70p+5f, " 0.9273", "53.1301"},
      // dz about 0.0000031, not zero: radians about 1.570796, degrees about 89.99995
      {8, 2, AngleCase::Above, 0x1.921fa8p+0f, 0x1.921fa8p+0f, 0x1.67fff4p+6f, " 1.5708", "90.0000"},
      {10, 100, AngleCase::Above, 0x1.9983c4p-5f, 0x1.9983c4p-5f, 0x1.6e9ddcp+1f, " 0.0500", " 2.8642"},
      {166, 1, AngleCase::Below, 0x1.85c9dap+0f, 0x1.8bf4e6p+1f, 0x1.627a78p+7f, "3.0934", "177.2392"},
      // A sample lands exactly on the rim, 9.5, and is traced: its depth is yl.
      {19, 3, AngleCase::Below, 0x1.c6d2e2p-2f, 0x1.01ea56p+1f, 0x1.cdcb7cp+6f, "2.0150", "115.4487"},
  };
  for (const Case& c : cases) {
    const ConvergenceAngle result = plotScreenAngle(c.width, c.focalLength);
    EXPECT_EQ(result.angleCase, c.angleCase) << c.width;
    EXPECT_EQ(result.angle, c.angle) << c.width;
    EXPECT_EQ(result.radians, c.radians) << c.width;
    EXPECT_EQ(result.degrees, c.degrees) << c.width;
    const bool below = c.angleCase == AngleCase::Below;
    EXPECT_EQ(pictureText(below ? "#.####" : "##.####", result.radians), c.radiansText) << c.width;
    EXPECT_EQ(pictureText(below ? "###.####" : "##.####", result.degrees), c.degreesText) << c.width;
  }
}

TEST(ConvergenceAngle, RimLevelWithTheFocusIsTheZeroCase) {
  const ConvergenceAngle result = convergenceAngle(8, 2, 2.0f);
  EXPECT_EQ(result.angleCase, AngleCase::Zero);
  EXPECT_EQ(result.angle, 0.0f);
  EXPECT_EQ(result.radians, 0.0f);
  EXPECT_EQ(result.degrees, 0.0f);
}

class GeometryFailure : public ::testing::Test {
 protected:
  void SetUp() override { startRun(run); }

  RunState run;
};

TEST_F(GeometryFailure, SquareBeyondSixteenBitsOverflows) {
  EXPECT_EQ(pointDepth(181, 1), 32761.0f / 4);
  EXPECT_THROW(pointDepth(182, 1), ProgramEnd);
  EXPECT_EQ(lastFatalCode(run), FatalCode::Overflow);
}

TEST_F(GeometryFailure, ZeroFocalLengthDividesByZero) {
  EXPECT_THROW(curveDepth(3, 0), ProgramEnd);
  EXPECT_EQ(lastFatalCode(run), FatalCode::DivisionByZero);
  startRun(run);
  EXPECT_THROW(curveDepth(0, 0), ProgramEnd);
  EXPECT_EQ(lastFatalCode(run), FatalCode::Overflow);
}

}  // namespace
