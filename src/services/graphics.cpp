// Placeholder until this unit is written: every operation stops the program.
#include "services/graphics.h"

#include <cstdlib>

void plotPoint(float, float, int16_t) { std::abort(); }
void drawLine(float, float, float, float) { std::abort(); }
void drawCircle(float, float, float, int16_t) { std::abort(); }
int roundCoordinate(float) { std::abort(); }
uint8_t drawnColour(int16_t) { std::abort(); }
std::vector<PixelPos> linePixels(PixelPos, PixelPos) { std::abort(); }
std::vector<PixelPos> circlePoints(PixelPos, int) { std::abort(); }
