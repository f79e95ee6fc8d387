// The sample sequence, kept in a header because each screen passes its own drawing step.
#include "geometry/real.h"

template <typename DepthAt>
SampleTrace traceSamples(float start, float limit, DepthAt&& depthAt) {
  SampleTrace trace;
  float x = start;
  while (x <= limit) {
    trace.lastDepth = depthAt(x);
    ++trace.samples;
    x = toSingle(static_cast<Real>(x) + static_cast<Real>(kSampleStep));
  }
  trace.stop = x;
  return trace;
}
