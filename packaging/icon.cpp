// Draws the program's icon from its own parabola: the design command's exact
// curve on the screens' black, with the rim lines and the focus in the colours
// of the plot screen and a few rays of sunlight brought to the focus.
// Usage: velquarin_icon OUT.svg OUT-48.png OUT-256.png
#include <cairo-svg.h>
#include <cairo.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "design/model/parabola.h"

namespace {

using velquarin::design::Parabola;
using velquarin::design::Path;
using velquarin::design::PointMm;
using velquarin::design::SegmentKind;

struct Colour {
  double red = 0.0;
  double green = 0.0;
  double blue = 0.0;
};

// The screens' light green, light cyan, yellow and bright white.
constexpr Colour kLightGreen{0x55 / 255.0, 1.0, 0x55 / 255.0};
constexpr Colour kLightCyan{0x55 / 255.0, 1.0, 1.0};
constexpr Colour kYellow{1.0, 1.0, 0x55 / 255.0};

void setColour(cairo_t* cr, Colour colour) { cairo_set_source_rgb(cr, colour.red, colour.green, colour.blue); }

// The icon is drawn on a 1 × 1 square; the parabola's frame has its vertex at
// (0.5, kVertexY) and y going up, so it is flipped into cairo's downward y.
constexpr double kVertexY = 0.82;
constexpr Parabola kCurve{.focal_mm = 0.21, .half_width_mm = 0.38};

double toIconX(double x) { return 0.5 + x; }
double toIconY(double y) { return kVertexY - y; }

void tracePath(cairo_t* cr, const Path& path) {
  cairo_move_to(cr, toIconX(path.start.x_mm), toIconY(path.start.y_mm));
  for (const auto& segment : path.segments) {
    if (segment.kind == SegmentKind::Line) {
      cairo_line_to(cr, toIconX(segment.end.x_mm), toIconY(segment.end.y_mm));
    } else {
      cairo_curve_to(cr, toIconX(segment.control1.x_mm), toIconY(segment.control1.y_mm),
                     toIconX(segment.control2.x_mm), toIconY(segment.control2.y_mm),
                     toIconX(segment.end.x_mm), toIconY(segment.end.y_mm));
    }
  }
}

void drawIcon(cairo_t* cr, double size_px) {
  cairo_scale(cr, size_px, size_px);

  // A rounded black tile.
  const double radius = 0.14;
  cairo_new_sub_path(cr);
  cairo_arc(cr, 1.0 - radius, radius, radius, -M_PI / 2, 0.0);
  cairo_arc(cr, 1.0 - radius, 1.0 - radius, radius, 0.0, M_PI / 2);
  cairo_arc(cr, radius, 1.0 - radius, radius, M_PI / 2, M_PI);
  cairo_arc(cr, radius, radius, radius, M_PI, 3 * M_PI / 2);
  cairo_close_path(cr);
  cairo_set_source_rgb(cr, 0.0, 0.0, 0.0);
  cairo_fill(cr);

  const double a = kCurve.half_width_mm;
  const PointMm focus{0.0, kCurve.focal_mm};
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);

  // Sunlight straight down the axis onto the mirror, and on to the focus.
  cairo_set_line_width(cr, 0.022);
  setColour(cr, kYellow);
  for (double x : {-0.24, 0.24}) {
    const double y = velquarin::design::heightAtMm(kCurve, x);
    cairo_move_to(cr, toIconX(x), 0.10);
    cairo_line_to(cr, toIconX(x), toIconY(y));
    cairo_line_to(cr, toIconX(focus.x_mm), toIconY(focus.y_mm));
    cairo_stroke(cr);
  }

  // The rim lines to the focus, as the plot screen draws them.
  cairo_set_line_width(cr, 0.018);
  setColour(cr, kLightCyan);
  const double rimY = velquarin::design::heightAtMm(kCurve, a);
  cairo_move_to(cr, toIconX(-a), toIconY(rimY));
  cairo_line_to(cr, toIconX(focus.x_mm), toIconY(focus.y_mm));
  cairo_line_to(cr, toIconX(a), toIconY(rimY));
  cairo_stroke(cr);

  // The mirror: the exact parabola, rim to rim.
  cairo_set_line_width(cr, 0.06);
  setColour(cr, kLightGreen);
  tracePath(cr, velquarin::design::parabolaPath(kCurve, -a, a, 4));
  cairo_stroke(cr);

  // The focus.
  setColour(cr, kYellow);
  cairo_arc(cr, toIconX(focus.x_mm), toIconY(focus.y_mm), 0.055, 0.0, 2 * M_PI);
  cairo_fill(cr);
}

bool writeSvg(const std::string& path) {
  constexpr double kSize_pt = 256.0;
  cairo_surface_t* surface = cairo_svg_surface_create(path.c_str(), kSize_pt, kSize_pt);
  cairo_t* cr = cairo_create(surface);
  drawIcon(cr, kSize_pt);
  cairo_destroy(cr);
  cairo_surface_finish(surface);
  const bool ok = cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS;
  cairo_surface_destroy(surface);
  return ok;
}

bool writePng(const std::string& path, int size_px) {
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, size_px, size_px);
  cairo_t* cr = cairo_create(surface);
  drawIcon(cr, size_px);
  cairo_destroy(cr);
  const bool ok = cairo_surface_write_to_png(surface, path.c_str()) == CAIRO_STATUS_SUCCESS;
  cairo_surface_destroy(surface);
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: velquarin_icon OUT.svg OUT-48.png OUT-256.png\n");
    return 2;
  }
  if (!writeSvg(argv[1]) || !writePng(argv[2], 48) || !writePng(argv[3], 256)) {
    std::fprintf(stderr, "velquarin_icon: cannot write the icon\n");
    return 1;
  }
  return 0;
}
