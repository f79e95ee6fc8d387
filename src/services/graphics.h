// Drawing on the 640 x 480 surface of mode 12: points, lines and circles,
// with the program's rounding, clipping and colour rules.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

struct Rgb {
  uint8_t r = 0;
  uint8_t g = 0;
  uint8_t b = 0;
};
extern const std::array<Rgb, 16> defaultPalette;

void plotPoint(float x, float y, int16_t colour);
void drawLine(float x1, float y1, float x2, float y2);
void drawCircle(float cx, float cy, float radius, int16_t colour);

// Pure parts, for the drawing operations and their tests.
struct PixelPos {
  int x_px = 0;
  int y_px = 0;
  bool operator==(const PixelPos&) const = default;
};
// roundCoordinate for a value outside -32768..32767 (or not a number): held
// within reach of exact integer arithmetic, at -32768 or 32767.
int farCoordinate(float value);
// Nearest whole number, halves to even. Inline: it runs twice for every point.
inline int roundCoordinate(float value) {
  if (!(value >= -32768.0f && value <= 32767.0f)) return farCoordinate(value);
  int whole = static_cast<int>(value);  // toward zero
  if (whole > value) --whole;
  const double fraction = static_cast<double>(value) - whole;  // exact in this range
  if (fraction > 0.5 || (fraction == 0.5 && whole % 2 != 0)) ++whole;
  return whole;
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
