// The picture is 800 × 600 pixels: a title line, the plot with its axes on the
// left, and for a map its colour scale on the right, from 0 to the peak.
#include "design/outputs/flux_outputs.h"

#include <cairo-ft.h>
#include <cairo.h>
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <numbers>

#include "design/drawing/template_pdf.h"

namespace velquarin::design {

namespace {

using optics::FluxMap;

constexpr int kWidthPx = 800;
constexpr int kHeightPx = 600;
constexpr double kLeftPx = 90.0;
constexpr double kTopPx = 60.0;
// The map ends at x = 570 and y = 540. That leaves 60 pixels below for tick numbers and the axis
// label, and 230 on the right for the colour scale and its numbers.
constexpr double kPlotPx = 480.0;  // a square map's side; a tube's plot is wider

// The shortest text that reads back as the same double, for the CSV; it takes at most 24
// characters, so the buffer suffices. The picture's labels use fixed instead.
std::string number(double value) {
  std::array<char, 32> text{};
  const auto end = std::to_chars(text.data(), text.data() + text.size(), value).ptr;
  return std::string(text.data(), end);
}

std::string fixed(double value, int decimals) {
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  return text;
}

// Ticks at 1, 2 or 5 times a power of ten, about `count` of them over [0, top].
double tickStep(double top, int count) {
  // Zero, a negative or a NaN has no usable logarithm, and a step of zero would keep the callers'
  // loops from ending.
  if (!(top > 0.0)) return 1.0;
  const double raw = top / count;
  const double power = std::pow(10.0, std::floor(std::log10(raw)));
  // The first round step not below the raw one: a top of 830 with a count of 5 gives raw 166 and
  // power 100, so the step is 200. A raw step of 60 passes 50 and falls through to 100.
  for (double m : {1.0, 2.0, 5.0}) {
    if (m * power >= raw) return m * power;
  }
  return 10.0 * power;
}

// As many decimals as the step's first digit needs: 0.05 has a logarithm of -1.3, floored to -2,
// hence 2; 200 would give -2 and is held at 0. The 1e-9 stops 0.1 from gaining a second decimal
// through rounding.
int decimalsFor(double step) { return std::max(0, static_cast<int>(-std::floor(std::log10(step) + 1e-9))); }

// The colour scale: black through purple, red and orange to pale yellow.
struct Rgb {
  double r = 0.0;
  double g = 0.0;
  double b = 0.0;
};
Rgb colourAt(double share) {
  static constexpr std::array<Rgb, 6> kStops = {
      Rgb{0.00, 0.00, 0.02}, Rgb{0.26, 0.04, 0.41}, Rgb{0.58, 0.15, 0.40},
      Rgb{0.87, 0.32, 0.23}, Rgb{0.99, 0.65, 0.04}, Rgb{0.99, 1.00, 0.64}};
  // The share is spread over the five gaps between six stops: 0.5 gives 2.5, halfway from the
  // third stop to the fourth.
  const double at = std::clamp(share, 0.0, 1.0) * (kStops.size() - 1);
  // Held at the last gap, so that a share of 1 gives i = 4 and t = 1 and kStops[i + 1] stays
  // within the array.
  const std::size_t i = std::min(static_cast<std::size_t>(at), kStops.size() - 2);
  const double t = at - static_cast<double>(i);
  return {kStops[i].r + t * (kStops[i + 1].r - kStops[i].r), kStops[i].g + t * (kStops[i + 1].g - kStops[i].g),
          kStops[i].b + t * (kStops[i + 1].b - kStops[i].b)};
}

// y is the baseline. align is the part of the text's width that lies left of x: 0 starts the text
// there, 0.5 centres it and 1 ends it there. The size must be set before measuring, as the extents
// depend on it.
void text(cairo_t* cr, double x, double y, const std::string& s, double size, double align = 0.0) {
  cairo_set_font_size(cr, size);
  cairo_text_extents_t extents;
  cairo_text_extents(cr, s.c_str(), &extents);
  cairo_move_to(cr, x - align * extents.x_advance, y);
  cairo_show_text(cr, s.c_str());
}

void line(cairo_t* cr, double x0, double y0, double x1, double y1) {
  cairo_move_to(cr, x0, y0);
  cairo_line_to(cr, x1, y1);
  cairo_stroke(cr);
}

// An axis along the bottom (horizontal) or the left of a box, ticks over [low, high].
enum class Axis { Bottom, Left };
// Degrees are ticked every `step_deg`; lengths at a round step.
void axis(cairo_t* cr, Axis where, double from_px, double to_px, double at_px, double low, double high,
          const std::string& label, double step_deg = 0.0) {
  cairo_set_source_rgb(cr, 0.0, 0.0, 0.0);
  cairo_set_line_width(cr, 1.0);
  // The larger end sets the step, so an axis from -50 to 50 gets 12.5 rounded up to 20, with ticks
  // at -40, -20, 0, 20 and 40.
  const double step = step_deg > 0.0 ? step_deg : tickStep(std::max(std::abs(low), std::abs(high)), 4);
  const int decimals = decimalsFor(step);
  // Starts at the first multiple of the step within the range, so that ticks fall on round values
  // and not at low itself. The small allowances keep a tick that rounding has put just outside
  // either end.
  for (double v = std::ceil(low / step - 1e-9) * step; v <= high + step * 1e-9; v += step) {
    // from_px belongs to low and may be the larger pixel: a left axis passes the plot's bottom
    // first to have values rise, while the sphere's passes the top first to have its angle run
    // down.
    const double p = from_px + (v - low) / (high - low) * (to_px - from_px);
    // Repeated adding can miss zero by a hair, which would print as -0.0.
    const std::string tick = fixed(std::abs(v) < step * 1e-9 ? 0.0 : v, decimals);
    if (where == Axis::Bottom) {
      line(cr, p, at_px, p, at_px + 6.0);
      text(cr, p, at_px + 22.0, tick, 13.0, 0.5);
    } else {
      line(cr, at_px - 6.0, p, at_px, p);
      text(cr, at_px - 9.0, p + 5.0, tick, 13.0, 1.0);
    }
  }
  if (where == Axis::Bottom) {
    text(cr, 0.5 * (from_px + to_px), at_px + 44.0, label, 14.0, 0.5);
  } else {
    cairo_save(cr);
    // The origin moves to the label's middle before the quarter turn, so the text turns about its
    // own centre and reads upwards. The save and restore keep the turn from whatever is drawn
    // next.
    cairo_translate(cr, at_px - 62.0, 0.5 * (from_px + to_px));
    cairo_rotate(cr, -std::numbers::pi / 2.0);
    text(cr, 0.0, 0.0, label, 14.0, 0.5);
    cairo_restore(cr);
  }
}

void colourScale(cairo_t* cr, double peak) {
  const double x = kLeftPx + kPlotPx + 50.0;
  const double width = 24.0;
  for (int i = 0; i < 240; ++i) {
    const Rgb c = colourAt((i + 0.5) / 240.0);
    cairo_set_source_rgb(cr, c.r, c.g, c.b);
    // Bands of 2 pixels, stacked from the bottom, each coloured for its middle. The extra half
    // pixel reaches down over the band below to hide the seam; under the lowest band the frame's
    // line covers it.
    cairo_rectangle(cr, x, kTopPx + kPlotPx - (i + 1) * kPlotPx / 240.0, width, kPlotPx / 240.0 + 0.5);
    cairo_fill(cr);
  }
  cairo_set_source_rgb(cr, 0.0, 0.0, 0.0);
  cairo_set_line_width(cr, 1.0);
  cairo_rectangle(cr, x, kTopPx, width, kPlotPx);
  cairo_stroke(cr);
  const double step = tickStep(peak, 5);
  const int decimals = decimalsFor(step);
  // peak divides here, so it must be above zero; draw sees to that with its floor.
  for (double v = 0.0; v <= peak * (1.0 + 1e-9); v += step) {
    const double y = kTopPx + kPlotPx - v / peak * kPlotPx;
    line(cr, x + width, y, x + width + 5.0, y);
    text(cr, x + width + 8.0, y + 5.0, fixed(v, decimals), 13.0);
  }
  text(cr, x + width / 2.0, kTopPx - 12.0, "suns", 14.0, 0.5);
}

const char* kindName(ReceiverKind kind) {
  switch (kind) {
    case ReceiverKind::Tube: return "tube";
    case ReceiverKind::Flat: return "flat strip";
    case ReceiverKind::Disc: return "disc";
    case ReceiverKind::Sphere: return "sphere";
  }
  return "";
}

void draw(cairo_t* cr, const optics::TraceResults& results, Unit unit) {
  const FluxMap& map = results.flux;
  const std::string unit_name(unitName(unit));
  const double size = toUnit(map.size_mm, unit);
  // When no light lands, the floor keeps the divisions by the peak finite: the bins' shares are
  // then 0, and the title still reads 0.0 suns.
  const double peak = std::max(results.concentration_peak, 1e-300);
  cairo_set_source_rgb(cr, 1.0, 1.0, 1.0);
  cairo_paint(cr);
  cairo_set_source_rgb(cr, 0.0, 0.0, 0.0);
  const std::string title = "Concentration on the " + std::string(kindName(map.kind)) + " of " +
                            fixed(size, size < 10.0 ? 3 : 2) + " " + unit_name + ", peak " + fixed(peak, 1) +
                            " suns in a bin of " + fixed(toUnit(results.peak_bin_mm, unit), 3) + " " + unit_name;
  text(cr, kWidthPx / 2.0, 26.0, title, 15.0, 0.5);

  // A tube's flux varies with one angle, so it is drawn as a graph, which returns before the map
  // and its colour scale.
  if (map.kind == ReceiverKind::Tube) {
    const double right = kWidthPx - 40.0;
    const double step = tickStep(peak, 5);
    // Rounded up to a whole step so that the curve stays within the frame: a peak of 37 gives a
    // step of 10 and a top of 40.
    const double top = std::ceil(peak / step) * step;
    cairo_set_source_rgb(cr, 0.85, 0.85, 0.85);
    cairo_set_line_width(cr, 1.0);
    for (double v = step; v <= top * (1.0 + 1e-9); v += step) {
      const double y = kTopPx + kPlotPx - v / top * kPlotPx;
      line(cr, kLeftPx, y, right, y);
    }
    // One step per bin, as the bins hold it.
    cairo_set_source_rgb(cr, 0.75, 0.20, 0.05);
    cairo_set_line_width(cr, 2.0);
    const int bins = map.columns;
    for (int i = 0; i < bins; ++i) {
      const double x0 = kLeftPx + (right - kLeftPx) * i / bins;
      const double x1 = kLeftPx + (right - kLeftPx) * (i + 1) / bins;
      const double y = kTopPx + kPlotPx - map.concentration[static_cast<std::size_t>(i)] / top * kPlotPx;
      // Later bins draw a line to their left edge first, which makes the upright between two
      // levels; the first bin has nothing to join. The whole staircase is one path, stroked once
      // after the loop.
      if (i == 0) {
        cairo_move_to(cr, x0, y);
      } else {
        cairo_line_to(cr, x0, y);
      }
      cairo_line_to(cr, x1, y);
    }
    cairo_stroke(cr);
    cairo_set_source_rgb(cr, 0.0, 0.0, 0.0);
    cairo_rectangle(cr, kLeftPx, kTopPx, right - kLeftPx, kPlotPx);
    cairo_stroke(cr);
    // Ticks every 45 degrees, as the 1, 2, 5 rule would choose 100 for a full turn.
    axis(cr, Axis::Bottom, kLeftPx, right, kTopPx + kPlotPx, 0.0, 360.0,
         "angle around the tube, degrees (0 faces the vertex)", 45.0);
    axis(cr, Axis::Left, kTopPx + kPlotPx, kTopPx, kLeftPx, 0.0, top, "concentration, suns");
    return;
  }

  // A map: columns across, rows upwards.
  const int columns = map.columns;
  // A flat strip is drawn from one row of bins, stretched over the plot's full height.
  const int rows = map.kind == ReceiverKind::Flat ? 1 : map.rows;
  // Cells on whole pixels, so that neighbours meet without a seam.
  auto edge = [](double from, int i, int count) { return std::round(from + kPlotPx * i / count); };
  for (int row = 0; row < rows; ++row) {
    // A sphere's polar angle runs down from its top row, the rest upwards.
    const bool down = map.kind == ReceiverKind::Sphere;
    // Pixels count downwards, so the rows are turned over for the other kinds: with 4 rows, row 0
    // lies between 420 and 540, at the bottom, while a sphere's row 0 starts at 60.
    const double y0 = down ? edge(kTopPx, row, rows) : edge(kTopPx, rows - row - 1, rows);
    const double y1 = down ? edge(kTopPx, row + 1, rows) : edge(kTopPx, rows - row, rows);
    for (int column = 0; column < columns; ++column) {
      // Bins are stored row by row, the order fluxCsv reads too.
      const std::size_t bin = static_cast<std::size_t>(row * columns + column);
      const Rgb c = colourAt(map.concentration[bin] / peak);
      cairo_set_source_rgb(cr, c.r, c.g, c.b);
      const double x0 = edge(kLeftPx, column, columns);
      // The width is the difference of two rounded edges, not a rounded width: with 7 columns the
      // first cell ends at 159, exactly where the second begins.
      cairo_rectangle(cr, x0, y0, edge(kLeftPx, column + 1, columns) - x0, y1 - y0);
      cairo_fill(cr);
    }
  }
  cairo_set_source_rgb(cr, 0.0, 0.0, 0.0);
  cairo_set_line_width(cr, 1.0);
  cairo_rectangle(cr, kLeftPx, kTopPx, kPlotPx, kPlotPx);
  cairo_stroke(cr);
  if (map.kind == ReceiverKind::Sphere) {
    axis(cr, Axis::Bottom, kLeftPx, kLeftPx + kPlotPx, kTopPx + kPlotPx, 0.0, 360.0, "azimuth, degrees", 45.0);
    axis(cr, Axis::Left, kTopPx, kTopPx + kPlotPx, kLeftPx, 0.0, 180.0, "polar angle, degrees (0 faces the vertex)",
         30.0);
  } else {
    // Zero is at the middle of the map, as in the CSV's coordinates.
    const double half = size / 2.0;
    axis(cr, Axis::Bottom, kLeftPx, kLeftPx + kPlotPx, kTopPx + kPlotPx, -half, half, "x, " + unit_name);
    axis(cr, Axis::Left, kTopPx + kPlotPx, kTopPx, kLeftPx, -half, half,
         map.kind == ReceiverKind::Flat ? "along the trough, " + unit_name : "y, " + unit_name);
    if (map.kind == ReceiverKind::Disc) {
      // The disc's outline, in white over the map.
      cairo_set_source_rgb(cr, 1.0, 1.0, 1.0);
      cairo_set_line_width(cr, 1.5);
      // Showing the axis text leaves a current point behind, and cairo_arc would draw a line from
      // it to the circle's start.
      cairo_new_sub_path(cr);
      // The map's side is the disc's diameter, so the cells in the corners lie beyond the disc.
      cairo_arc(cr, kLeftPx + kPlotPx / 2.0, kTopPx + kPlotPx / 2.0, kPlotPx / 2.0, 0.0, 2.0 * std::numbers::pi);
      cairo_stroke(cr);
    }
  }
  colourScale(cr, peak);
}

// Cairo hands over the PNG in pieces, in order; closure is the string they are gathered in.
cairo_status_t appendBytes(void* closure, const unsigned char* data, unsigned int length) {
  static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
  return CAIRO_STATUS_SUCCESS;
}

}  // namespace

std::string fluxCsv(const optics::TraceResults& results, Unit unit) {
  const FluxMap& map = results.flux;
  const std::string u(unitName(unit));
  std::string out;
  // Writes the bin's coordinates, as many as its kind has, then its flux and concentration, so
  // every kind's header must end with those two columns.
  auto row = [&](std::initializer_list<double> first, std::size_t bin) {
    for (double value : first) out += number(value) + ",";
    out += number(map.flux_w_m2[bin]) + "," + number(map.concentration[bin]) + "\n";
  };
  const double size = toUnit(map.size_mm, unit);
  switch (map.kind) {
    case ReceiverKind::Tube:
      out = "angle_deg,flux_w_m2,concentration\n";
      // The angle is the bin's middle: with 72 bins the first is at 2.5 degrees.
      for (int i = 0; i < map.columns; ++i) row({(i + 0.5) * 360.0 / map.columns}, static_cast<std::size_t>(i));
      break;
    case ReceiverKind::Flat:
      out = "x_" + u + ",y_" + u + ",flux_w_m2,concentration\n";
      for (int i = 0; i < map.columns; ++i) {
        // Middles measured from the strip's centre: 4 bins over 100 mm give -37.5, -12.5, 12.5 and
        // 37.5. y is written as 0 so that the columns match a disc's.
        row({((i + 0.5) / map.columns - 0.5) * size, 0.0}, static_cast<std::size_t>(i));
      }
      break;
    case ReceiverKind::Disc:
      out = "x_" + u + ",y_" + u + ",flux_w_m2,concentration\n";
      for (int r = 0; r < map.rows; ++r) {
        for (int c = 0; c < map.columns; ++c) {
          // Row 0 has the lowest y, in step with the picture, which draws it at the bottom. The
          // bins in the square's corners are listed as well.
          row({((c + 0.5) / map.columns - 0.5) * size, ((r + 0.5) / map.rows - 0.5) * size},
              static_cast<std::size_t>(r * map.columns + c));
        }
      }
      break;
    case ReceiverKind::Sphere:
      out = "polar_deg,azimuth_deg,flux_w_m2,concentration\n";
      for (int r = 0; r < map.rows; ++r) {
        for (int c = 0; c < map.columns; ++c) {
          // Rows run over the half turn from pole to pole, columns over the full turn of azimuth.
          row({(r + 0.5) * 180.0 / map.rows, (c + 0.5) * 360.0 / map.columns},
              static_cast<std::size_t>(r * map.columns + c));
        }
      }
      break;
  }
  return out;
}

Result<std::string> fluxPng(const optics::TraceResults& results, Unit unit) {
  FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>("DejaVu Sans"));
  if (pattern == nullptr) return Failure{"the flux picture: fontconfig cannot name its font"};
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, kWidthPx, kHeightPx);
  cairo_t* cr = cairo_create(surface);
  // A font face of the picture's own: cairo settles a shared face's hinting
  // by the first surface it draws on, so that text drawn earlier in the same
  // run (a PDF's, a window's) would change the picture's pixels.
  cairo_font_face_t* face = cairo_ft_font_face_create_for_pattern(pattern);
  FcPatternDestroy(pattern);
  cairo_set_font_face(cr, face);
  draw(cr, results, unit);
  // A cairo context keeps its first error and ignores later drawing, so one check covers the font,
  // the surface and all of draw. It must be read before the context is destroyed.
  const cairo_status_t drawn = cairo_status(cr);
  cairo_destroy(cr);
  cairo_font_face_destroy(face);
  std::string png;
  // After a failed drawing nothing is encoded, and the drawing's own status goes on to the
  // message.
  const cairo_status_t written =
      drawn == CAIRO_STATUS_SUCCESS ? cairo_surface_write_to_png_stream(surface, appendBytes, &png) : drawn;
  // Released before the status is tested, so that failure and success both free it.
  cairo_surface_destroy(surface);
  if (written != CAIRO_STATUS_SUCCESS) return Failure{std::string("the flux picture: ") + cairo_status_to_string(written)};
  return png;
}

}  // namespace velquarin::design
