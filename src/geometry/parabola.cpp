// Placeholder until this unit is written: every operation stops the program.
#include "geometry/parabola.h"

#include <cstdlib>

float curveDepth(float, float) { std::abort(); }
float pointDepth(int16_t, float) { std::abort(); }
int16_t pointCount(float) { std::abort(); }
float fitScale(float, float) { std::abort(); }
ConvergenceAngle convergenceAngle(float, float, float) { std::abort(); }
