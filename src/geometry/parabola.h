// The parabola x^2 = 4py: depths, the plotting-point table, the sample
// sequence that traces a curve, the scale fit and the angle of convergence.
#pragma once

#include <cstdint>

#include "geometry/real.h"

namespace velquarin {

// The sampling step: the single nearest 0.1 (0x3DCCCCCD).
inline constexpr float kSampleStep = 0.1f;

// x * (x / (p * 4)), evaluated in that order. Inline: it runs for every sample.
inline float curveDepth(float x, float p) {
  const Real focalTimesFour = static_cast<Real>(p) * 4;
  return toSingle(static_cast<Real>(x) * divide(x, focalTimesFour));
}
// (i * i) / (p * 4), i * i a 16-bit product.
float pointDepth(int16_t i, float p);
// w / 2 to the nearest integer, halves to even.
int16_t pointCount(float w);

// What a trace leaves behind: the first sample above the limit and the last
// depth computed.
struct SampleTrace {
  float stop = 0.0f;
  float lastDepth = 0.0f;
  int samples = 0;
};

// Runs x from start while x <= limit, x stored as a single after every step of
// 0.1; depthAt(x) draws the sample and returns its depth.
template <typename DepthAt>
SampleTrace traceSamples(float start, float limit, DepthAt&& depthAt);

// Pixels per unit for the plot screen.
float fitScale(float w, float p);

// By the sign of dz = p - yl: Below (dz < 0, the rim lies above the focus) and
// Above (dz > 0, the rim lies below the focus).
enum class AngleCase { Zero, Below, Above };
struct ConvergenceAngle {
  AngleCase angleCase = AngleCase::Zero;
  float angle = 0.0f;    // A, the arc tangent (0 for Zero)
  float radians = 0.0f;  // the value printed for radians
  float degrees = 0.0f;  // the value printed for degrees
};
// yl is the last depth of the plot screen's trace.
ConvergenceAngle convergenceAngle(float w, float p, float yl);

#include "geometry/parabola_trace.inl"

}  // namespace velquarin
