// Drawing on the 640 x 480 surface of mode 12: points, lines and circles,
// with the program's rounding, clipping and colour rules.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>
#ifdef __SSE__
#include <xmmintrin.h>
#endif

#include "services/display.h"
#include "services/palette.h"
#include "services/run.h"

namespace velquarin {

// Inline below: the curves plot every sample with it.
inline void plotPoint(RunState& run, float x, float y, int16_t colour);
void drawLine(RunState& run, float x1, float y1, float x2, float y2);
void drawCircle(RunState& run, float cx, float cy, float radius, int16_t colour);

// Pure parts, for the drawing operations and their tests.
struct PixelPos {
  int x_px = 0;
  int y_px = 0;
  bool operator==(const PixelPos&) const = default;
};
// Nearest whole number, halves to even; values far off the surface are held at
// -32768 or 32767, within reach of exact integer arithmetic.
inline int roundCoordinate(float value) {
#ifdef __SSE__
  // One conversion in the current mode, round-to-nearest (set at start-up),
  // which takes halves to the even neighbour; a value beyond the int range, or
  // not a number, comes back as the lowest int.
  const int rounded = _mm_cvtss_si32(_mm_set_ss(value));
  if (rounded == std::numeric_limits<int>::min()) return value > 0 ? 32767 : -32768;
  return std::clamp(rounded, -32768, 32767);
#else
  if (!(value >= -32768.0f)) return -32768;  // also a not-a-number
  if (value > 32767.0f) return 32767;
  return static_cast<int>(std::rint(value));
#endif
}
// The colour actually drawn for a colour number (16 to 255 draw as 15).
inline uint8_t drawnColour(int16_t colour) {
  if (colour >= 0 && colour <= 15) return static_cast<uint8_t>(colour);
  return 15;
}
// The pixels a line between two rounded end points sets, after clipping.
std::vector<PixelPos> linePixels(PixelPos a, PixelPos b);
// The points a circle names, in drawing order, before clipping (repeats included).
std::vector<PixelPos> circlePoints(PixelPos centre, int radius);

// Plotting outside mode 12 ends the program ("Illegal function call").
[[noreturn]] void plotOutsideMode12(RunState& run);

inline void plotPoint(RunState& run, float x, float y, int16_t colour) {
  Display& d = run.display;
  if (d.mode != 12) plotOutsideMode12(run);
  d.screenUsed = true;
  const int x_px = roundCoordinate(x);
  const int y_px = roundCoordinate(y);
  if (x_px < 0 || x_px >= kWidthPx || y_px < 0 || y_px >= kHeightPx) return;
  d.pixels[pixelIndex(x_px, y_px)] = drawnColour(colour);
}

}  // namespace velquarin
