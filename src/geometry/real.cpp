// Placeholder until this unit is written: every operation stops the program.
#include "geometry/real.h"

#include <cstdlib>

float toSingle(Real) { std::abort(); }
int16_t toInteger16(Real) { std::abort(); }
Real divide(Real, Real) { std::abort(); }
Real wholePart(Real) { std::abort(); }
float arcTan(Real) { std::abort(); }
