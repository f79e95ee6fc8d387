// Points, lines and circles on the mode-12 surface. Coordinates are rounded
// halves-to-even; a line is first cut at the screen edges (outside codes), then
// stepped with an error term that moves to the next row (or column) once the
// exact line is a quarter of the way there; circles use the midpoint rule.
#include "services/graphics.h"

#include <cstdlib>
#include <utility>

#include "services/display.h"
#include "services/fatal_error.h"

namespace velquarin {

namespace {

constexpr uint16_t kPlotPointOp = 1;
constexpr uint16_t kDrawLineOp = 2;
constexpr uint16_t kDrawCircleOp = 3;
constexpr uint16_t kNegativeRadiusOp = 4;

constexpr int kRightEdge = kWidthPx - 1;
constexpr int kBottomEdge = kHeightPx - 1;

[[noreturn]] void illegalCall(RunState& run, uint16_t operation) {
  fatalError(run, FatalCode::IllegalFunctionCall, FailureLocation{failure_unit::kGraphics, operation});
}

Display& drawingSurface(RunState& run, uint16_t operation) {
  Display& d = run.display;
  if (d.mode != 12) illegalCall(run, operation);
  d.screenUsed = true;
  return d;
}

void setPixel(Display& d, PixelPos p, uint8_t colour) {
  if (p.x_px < 0 || p.x_px > kRightEdge || p.y_px < 0 || p.y_px > kBottomEdge) return;
  d.pixels[pixelIndex(p.x_px, p.y_px)] = colour;
}

enum OutsideBit : unsigned { kLeft = 1, kRight = 2, kTop = 4, kBottom = 8 };

unsigned outsideCode(PixelPos p) {
  unsigned code = 0;
  if (p.x_px < 0) code |= kLeft;
  if (p.x_px > kRightEdge) code |= kRight;
  if (p.y_px < 0) code |= kTop;
  if (p.y_px > kBottomEdge) code |= kBottom;
  return code;
}

// numerator / denominator rounded to the nearest whole number, halves away from zero.
int64_t roundedQuotient(int64_t numerator, int64_t denominator) {
  const bool negative = (numerator < 0) != (denominator < 0);
  const int64_t n = std::llabs(numerator);
  const int64_t d = std::llabs(denominator);
  const int64_t magnitude = (2 * n + d) / (2 * d);
  return negative ? -magnitude : magnitude;
}

// Moves `own` along the line towards `other` onto the first edge it lies beyond.
void moveOntoEdge(PixelPos& own, PixelPos other, unsigned code) {
  const int64_t dx = int64_t{other.x_px} - own.x_px;
  const int64_t dy = int64_t{other.y_px} - own.y_px;
  if (code & (kLeft | kRight)) {
    const int edge = (code & kLeft) ? 0 : kRightEdge;
    own.y_px += static_cast<int>(roundedQuotient(dy * (edge - own.x_px), dx));
    own.x_px = edge;
  } else {
    const int edge = (code & kTop) ? 0 : kBottomEdge;
    own.x_px += static_cast<int>(roundedQuotient(dx * (edge - own.y_px), dy));
    own.y_px = edge;
  }
}

// Cuts the line to the screen; false when nothing of it is on the screen.
bool clipLine(PixelPos& a, PixelPos& b) {
  // Each pass puts one end on an edge; no line needs more than four.
  for (int pass = 0; pass < 8; ++pass) {
    const unsigned codeA = outsideCode(a);
    const unsigned codeB = outsideCode(b);
    if ((codeA | codeB) == 0) return true;
    if (codeA & codeB) return false;
    if (codeA != 0) {
      moveOntoEdge(a, b, codeA);
    } else {
      moveOntoEdge(b, a, codeB);
    }
  }
  return false;
}

}  // namespace

std::vector<PixelPos> linePixels(PixelPos a, PixelPos b) {
  std::vector<PixelPos> pixels;
  // Cut from the left end first, so that a line and its reverse set the same
  // pixels even when both ends are off the screen.
  if (b.x_px < a.x_px || (b.x_px == a.x_px && b.y_px < a.y_px)) std::swap(a, b);
  if (!clipLine(a, b)) return pixels;
  const PixelPos left = a.x_px <= b.x_px ? a : b;
  const PixelPos right = a.x_px <= b.x_px ? b : a;
  const int dx = right.x_px - left.x_px;
  const int dy = right.y_px - left.y_px;
  const int step = dy >= 0 ? 1 : -1;
  const int rise = std::abs(dy);

  // Along the longer axis one pixel per step; the error term decides the other.
  const bool flat = rise < dx;
  const int major = flat ? dx : rise;
  const int minor = flat ? rise : dx;
  int error = 4 * minor - major;
  PixelPos p = left;
  pixels.reserve(static_cast<std::size_t>(major) + 1);
  for (int i = 0; i <= major; ++i) {
    pixels.push_back(p);
    const bool sideStep = error >= 0;
    error += sideStep ? 4 * (minor - major) : 4 * minor;
    if (flat) {
      ++p.x_px;
      if (sideStep) p.y_px += step;
    } else {
      p.y_px += step;
      if (sideStep) ++p.x_px;
    }
  }
  return pixels;
}

std::vector<PixelPos> circlePoints(PixelPos centre, int radius) {
  std::vector<PixelPos> points;
  int x = 0;
  int y = radius;
  int d = 1 - radius;
  for (;;) {
    for (const auto& [px, py] : {std::pair{x, y}, std::pair{y, x}}) {
      points.push_back({centre.x_px + px, centre.y_px + py});
      points.push_back({centre.x_px - px, centre.y_px + py});
      points.push_back({centre.x_px + px, centre.y_px - py});
      points.push_back({centre.x_px - px, centre.y_px - py});
    }
    if (x >= y) break;
    if (d < 0) {
      d += 2 * x + 3;
    } else {
      d += 2 * (x - y) + 5;
      --y;
    }
    ++x;
  }
  return points;
}

void plotOutsideMode12(RunState& run) { illegalCall(run, kPlotPointOp); }

void drawLine(RunState& run, float x1, float y1, float x2, float y2) {
  Display& d = drawingSurface(run, kDrawLineOp);
  const uint8_t colour = drawnColour(d.foreground);
  for (PixelPos p : linePixels({roundCoordinate(x1), roundCoordinate(y1)}, {roundCoordinate(x2), roundCoordinate(y2)})) {
    setPixel(d, p, colour);
  }
}

void drawCircle(RunState& run, float cx, float cy, float radius, int16_t colour) {
  Display& d = drawingSurface(run, kDrawCircleOp);
  const int r = roundCoordinate(radius);
  if (r < 0) illegalCall(run, kNegativeRadiusOp);
  const uint8_t drawn = drawnColour(colour);
  for (PixelPos p : circlePoints({roundCoordinate(cx), roundCoordinate(cy)}, r)) setPixel(d, p, drawn);
}

}  // namespace velquarin
