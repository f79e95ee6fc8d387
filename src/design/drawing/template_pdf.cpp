// Each page is drawn in millimetres on the sheet (origin top-left, y down).
// The cover comes first: the heading, a calibration bar, the design's
// numbers, the map of the sheets (those left out as gaps), the legend and the
// steps, its text made as large as the page lets it be. Each sheet after it
// shows first its part of the drawing, clipped to the printable area — the
// light grid, the axis, the curves, the focus and rims, the registration
// marks — then its own furniture: its name, the map of the grid and the
// calibration bar, placed where they cover nothing drawn.
#include "design/drawing/template_pdf.h"

#include <cairo-pdf.h>
#include <cairo.h>
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <memory>
#include <unordered_map>
#include <utility>

namespace velquarin::design {

namespace {

constexpr double kPointsPerMm = 72.0 / 25.4;
constexpr double kBorderMm = 12.0;
constexpr double kTextSizeMm = 3.0;
constexpr double kCurveWidthMm = 0.3;
constexpr double kMarkMm = 6.0;

std::string lengthText(const LabelUnit& unit, double value_mm) {
  char text[64];
  std::snprintf(text, sizeof text, "%.*f %s", unit.decimals, value_mm / unit.mm_per_unit, unit.name.c_str());
  return text;
}

std::string focusCaption(const TemplateContent& content) {
  return "focus: " + lengthText(content.unit, content.parabola.focal_mm) + " from the vertex";
}

void grow(RectMm& box, const PointMm& point) {
  box.left_mm = std::min(box.left_mm, point.x_mm);
  box.right_mm = std::max(box.right_mm, point.x_mm);
  box.bottom_mm = std::min(box.bottom_mm, point.y_mm);
  box.top_mm = std::max(box.top_mm, point.y_mm);
}

// The sheet's view of the drawing's frame.
struct SheetView {
  RectMm window{};
  double margin_mm = 0.0;
  PointMm toSheet(const PointMm& point) const {
    return {margin_mm + point.x_mm - window.left_mm, margin_mm + window.top_mm - point.y_mm};
  }
};

void tracePath(cairo_t* cr, const SheetView& view, const Path& path) {
  const PointMm start = view.toSheet(path.start);
  cairo_move_to(cr, start.x_mm, start.y_mm);
  for (const Segment& segment : path.segments) {
    const PointMm end = view.toSheet(segment.end);
    if (segment.kind == SegmentKind::Line) {
      cairo_line_to(cr, end.x_mm, end.y_mm);
    } else {
      const PointMm c1 = view.toSheet(segment.control1);
      const PointMm c2 = view.toSheet(segment.control2);
      cairo_curve_to(cr, c1.x_mm, c1.y_mm, c2.x_mm, c2.y_mm, end.x_mm, end.y_mm);
    }
  }
  if (path.closure == PathClosure::Closed) cairo_close_path(cr);
}

// Strokes the path with the context's scale taken into the pen. The path is
// already where it lies on the page, so only the pen's width and dashes
// change units; a PDF then has the stroke as it is, not wrapped in a matrix
// of its own (q, cm, Q, a third of the bytes of a short line). Other
// surfaces, and a context turned or scaled unevenly, stroke as they are.
void stroke(cairo_t* cr) {
  cairo_matrix_t matrix;
  cairo_get_matrix(cr, &matrix);
  const double scale = matrix.xx;
  constexpr int kMostDashes = 8;
  const int dash_count = cairo_get_dash_count(cr);
  if (cairo_surface_get_type(cairo_get_target(cr)) != CAIRO_SURFACE_TYPE_PDF || matrix.xy != 0.0 ||
      matrix.yx != 0.0 || matrix.yy != scale || !(scale > 0.0) || dash_count > kMostDashes) {
    cairo_stroke(cr);
    return;
  }
  const double width = cairo_get_line_width(cr);
  double dashes[kMostDashes];
  double offset = 0.0;
  cairo_get_dash(cr, dashes, &offset);
  double pen_dashes[kMostDashes];
  for (int i = 0; i < dash_count; ++i) pen_dashes[i] = dashes[i] * scale;
  cairo_identity_matrix(cr);
  cairo_set_line_width(cr, width * scale);
  if (dash_count > 0) cairo_set_dash(cr, pen_dashes, dash_count, offset * scale);
  cairo_stroke(cr);
  cairo_set_matrix(cr, &matrix);
  cairo_set_line_width(cr, width);
  if (dash_count > 0) cairo_set_dash(cr, dashes, dash_count, offset);
}

void showText(cairo_t* cr, double x_mm, double y_mm, double size_mm, const std::string& text,
              cairo_font_weight_t weight = CAIRO_FONT_WEIGHT_NORMAL) {
  cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, weight);
  cairo_set_font_size(cr, size_mm);
  cairo_move_to(cr, x_mm, y_mm);
  cairo_show_text(cr, text.c_str());
}

double textWidthMm(cairo_t* cr, double size_mm, const std::string& text) {
  cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
  cairo_set_font_size(cr, size_mm);
  cairo_text_extents_t extents;
  cairo_text_extents(cr, text.c_str(), &extents);
  return extents.x_advance;
}

void strokeLine(cairo_t* cr, const PointMm& from, const PointMm& to) {
  cairo_move_to(cr, from.x_mm, from.y_mm);
  cairo_line_to(cr, to.x_mm, to.y_mm);
  stroke(cr);
}

// A point marked with a cross in a circle.
void markPoint(cairo_t* cr, const PointMm& at, double size_mm, double width_mm) {
  cairo_set_line_width(cr, width_mm);
  cairo_new_sub_path(cr);
  cairo_arc(cr, at.x_mm, at.y_mm, size_mm / 3.0, 0.0, 2.0 * M_PI);
  stroke(cr);
  strokeLine(cr, {at.x_mm - size_mm / 2.0, at.y_mm}, {at.x_mm + size_mm / 2.0, at.y_mm});
  strokeLine(cr, {at.x_mm, at.y_mm - size_mm / 2.0}, {at.x_mm, at.y_mm + size_mm / 2.0});
}

void drawGrid(cairo_t* cr, const SheetView& view, double pitch_mm, int major_every) {
  const RectMm& window = view.window;
  const auto first = [&](double low_mm) { return static_cast<long>(std::ceil(low_mm / pitch_mm)); };
  const auto last = [&](double high_mm) { return static_cast<long>(std::floor(high_mm / pitch_mm)); };
  for (int pass = 0; pass < 2; ++pass) {
    const bool major = pass == 1;
    cairo_set_source_rgb(cr, major ? 0.70 : 0.85, major ? 0.70 : 0.85, major ? 0.70 : 0.85);
    cairo_set_line_width(cr, major ? 0.15 : 0.1);
    for (long i = first(window.left_mm); i <= last(window.right_mm); ++i) {
      if ((i % major_every == 0) != major) continue;
      const double x_mm = view.toSheet({static_cast<double>(i) * pitch_mm, 0.0}).x_mm;
      cairo_move_to(cr, x_mm, 0.0);
      cairo_rel_line_to(cr, 0.0, view.margin_mm * 2.0 + window.top_mm - window.bottom_mm);
    }
    for (long i = first(window.bottom_mm); i <= last(window.top_mm); ++i) {
      if ((i % major_every == 0) != major) continue;
      const double y_mm = view.toSheet({0.0, static_cast<double>(i) * pitch_mm}).y_mm;
      cairo_move_to(cr, 0.0, y_mm);
      cairo_rel_line_to(cr, view.margin_mm * 2.0 + window.widthMm(), 0.0);
    }
    stroke(cr);
  }
}

// The template's lines, one look each: the sheets draw them so and the
// cover's legend shows them so. `thinnest_mm` widens a line for a view on
// screen (0 on paper).
enum class LineStyle { Cut, Mirror, Axis, Rim };

void setLineStyle(cairo_t* cr, LineStyle style, double thinnest_mm = 0.0) {
  static constexpr double kDashDot[] = {6.0, 1.5, 0.6, 1.5};
  static constexpr double kMirrorDashes[] = {3.0, 2.0};
  static constexpr double kRimDashes[] = {2.0, 2.0};
  const auto width = [&](double line_mm) { cairo_set_line_width(cr, std::max(line_mm, thinnest_mm)); };
  switch (style) {
    case LineStyle::Cut:
      cairo_set_source_rgb(cr, 0.0, 0.0, 0.0);
      cairo_set_dash(cr, nullptr, 0, 0.0);
      cairo_set_line_width(cr, std::max(kCurveWidthMm, 2.0 * thinnest_mm));
      break;
    case LineStyle::Mirror:
      cairo_set_source_rgb(cr, 0.0, 0.0, 0.0);
      cairo_set_dash(cr, kMirrorDashes, 2, 0.0);
      width(0.2);
      break;
    case LineStyle::Axis:
      cairo_set_source_rgb(cr, 0.3, 0.3, 0.3);
      cairo_set_dash(cr, kDashDot, 4, 0.0);
      width(0.2);
      break;
    case LineStyle::Rim:
      cairo_set_source_rgb(cr, 0.3, 0.3, 0.3);
      cairo_set_dash(cr, kRimDashes, 2, 0.0);
      width(0.15);
      break;
  }
}

// No letter of DejaVu Sans is wider than this, of the text's size.
constexpr double kWidestLetter = 1.5;

// A sheet's printable area (page millimetres, y down), beyond which its clip
// hides everything: a part of the drawing wholly outside it is not drawn at
// all, which leaves every page as it would print. A view on screen has none.
struct ShownArea {
  RectMm area{};
  // Whether the box round two corners, grown by `reach_mm`, may show; a box
  // that is not a number is drawn as it is.
  bool near(const PointMm& a, const PointMm& b, double reach_mm) const {
    const bool outside = std::min(a.x_mm, b.x_mm) - reach_mm > area.right_mm ||
                         std::max(a.x_mm, b.x_mm) + reach_mm < area.left_mm ||
                         std::min(a.y_mm, b.y_mm) - reach_mm > area.bottom_mm ||
                         std::max(a.y_mm, b.y_mm) + reach_mm < area.top_mm;
    return !outside;
  }
  // A line of text at `size_mm` from its baseline's start (`letters` no
  // fewer than it has), the ink within a size of the letters' boxes.
  bool nearText(const PointMm& baseline, double size_mm, std::size_t letters) const {
    return near({baseline.x_mm, baseline.y_mm - size_mm},
                {baseline.x_mm + kWidestLetter * size_mm * static_cast<double>(letters), baseline.y_mm}, size_mm);
  }
  // A path: the curve keeps within the hull of its points.
  bool nearPath(const SheetView& view, const Path& path, double reach_mm) const {
    PointMm low = view.toSheet(path.start);
    PointMm high = low;
    const auto take = [&](const PointMm& frame_point) {
      const PointMm point = view.toSheet(frame_point);
      low = {std::min(low.x_mm, point.x_mm), std::min(low.y_mm, point.y_mm)};
      high = {std::max(high.x_mm, point.x_mm), std::max(high.y_mm, point.y_mm)};
    };
    for (const Segment& segment : path.segments) {
      take(segment.end);
      if (segment.kind == SegmentKind::Cubic) {
        take(segment.control1);
        take(segment.control2);
      }
    }
    return near(low, high, reach_mm);
  }
};

// What the sheet shows of the template itself.
// `thinnest_mm` widens every line to at least that, for a view on screen (0
// on paper); `shown`, on a sheet, leaves out what lies beyond its clip.
void drawTemplate(cairo_t* cr, const SheetView& view, const TemplateContent& content, const RectMm& extent,
                  double thinnest_mm = 0.0, const ShownArea* shown = nullptr) {
  const auto width = [&](double line_mm) { cairo_set_line_width(cr, std::max(line_mm, thinnest_mm)); };
  // Every line's reach past its points: its width, or its cap, and a mark's size.
  constexpr double kReachMm = 1.0;
  const auto shows = [&](const PointMm& a, const PointMm& b, double reach_mm) {
    return shown == nullptr || shown->near(a, b, reach_mm + thinnest_mm);
  };
  const auto showsText = [&](const PointMm& baseline, const std::string& text) {
    return shown == nullptr || shown->nearText(baseline, kTextSizeMm, text.size());
  };
  const auto showsPath = [&](const Path& path) {
    return shown == nullptr || shown->nearPath(view, path, kReachMm + 2.0 * thinnest_mm);
  };
  const auto line = [&](const PointMm& from, const PointMm& to) {
    if (shows(from, to, kReachMm)) strokeLine(cr, from, to);
  };
  const auto mark = [&](const PointMm& at) {
    if (shows(at, at, kMarkMm / 2.0 + kReachMm)) markPoint(cr, at, kMarkMm, std::max(0.2, thinnest_mm));
  };
  const auto paths = [&](const std::vector<Path>& lines) {
    for (const Path& path : lines) {
      if (!showsPath(path)) continue;
      tracePath(cr, view, path);
      stroke(cr);
    }
  };
  const Parabola& parabola = content.parabola;
  const double depth_mm = depthMm(parabola);
  const double a_mm = parabola.half_width_mm;
  const double left_rim_mm = content.span == CurveSpan::Whole ? -a_mm : 0.0;

  // The axis, dash-dot, from below the vertex to above the focus or the rims.
  const double axis_top_mm = std::max(depth_mm, parabola.focal_mm) + kBorderMm / 2.0;
  setLineStyle(cr, LineStyle::Axis, thinnest_mm);
  line(view.toSheet({0.0, extent.bottom_mm + kBorderMm / 2.0}), view.toSheet({0.0, axis_top_mm}));
  // The rim plane, dashed, between the rims.
  setLineStyle(cr, LineStyle::Rim, thinnest_mm);
  line(view.toSheet({left_rim_mm, depth_mm}), view.toSheet({a_mm, depth_mm}));

  setLineStyle(cr, LineStyle::Mirror, thinnest_mm);
  paths(content.guide_lines);
  setLineStyle(cr, LineStyle::Cut, thinnest_mm);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  paths(content.cut_lines);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
  cairo_set_source_rgb(cr, 0.85, 0.0, 0.0);
  width(0.25);
  paths(content.mark_lines);
  cairo_set_source_rgb(cr, 0.0, 0.0, 0.0);

  const PointMm focus = view.toSheet({0.0, parabola.focal_mm});
  mark(focus);
  const std::string focus_caption = focusCaption(content);
  const PointMm focus_words{focus.x_mm + 3.0, focus.y_mm - 1.5};
  if (showsText(focus_words, focus_caption)) showText(cr, focus_words.x_mm, focus_words.y_mm, kTextSizeMm, focus_caption);
  // The vertex's name sits just inside the curve, clear of it and of the cut
  // line and rib, which lie outside; measured only where it may show, which
  // the widest name it could be tells beforehand.
  const PointMm vertex = view.toSheet({0.0, 0.0});
  const std::string vertex_name = "vertex";
  const double widest_name_mm = kWidestLetter * kTextSizeMm * static_cast<double>(vertex_name.size());
  const double highest_base_mm = std::max(1.5, heightAtMm(parabola, 2.0 + widest_name_mm) + 1.5);
  if (shows({vertex.x_mm + 1.5 - kTextSizeMm, vertex.y_mm - highest_base_mm - 2.0 * kTextSizeMm},
            {vertex.x_mm + 1.5 + widest_name_mm + kTextSizeMm, vertex.y_mm - 1.5 + kTextSizeMm}, 0.0)) {
    const double name_end_mm = 2.0 + textWidthMm(cr, kTextSizeMm, vertex_name);
    const double name_base_mm = std::max(1.5, heightAtMm(parabola, name_end_mm) + 1.5);
    showText(cr, vertex.x_mm + 1.5, vertex.y_mm - name_base_mm, kTextSizeMm, vertex_name);
  }
  const std::string rim_caption = "rim: " + lengthText(content.unit, a_mm) + " from the axis, " +
                                  lengthText(content.unit, depth_mm) + " above the vertex";
  std::vector<PointMm> rims{view.toSheet({a_mm, depth_mm})};
  if (content.span == CurveSpan::Whole) rims.push_back(view.toSheet({-a_mm, depth_mm}));
  // The widest the caption could be, for where it may lie before it is measured.
  const double widest_caption_mm = kWidestLetter * kTextSizeMm * static_cast<double>(rim_caption.size());
  for (const PointMm& rim : rims) {
    mark(rim);
    // Written on the inner side of the rim, where the curve leaves room.
    const bool right = rim.x_mm > vertex.x_mm;
    const PointMm start{right ? rim.x_mm - 2.0 - widest_caption_mm : rim.x_mm + 2.0, rim.y_mm - 3.5};
    if (!showsText(start, rim_caption)) continue;
    const double width_mm = textWidthMm(cr, kTextSizeMm, rim_caption);
    showText(cr, right ? rim.x_mm - 2.0 - width_mm : rim.x_mm + 2.0, rim.y_mm - 3.5, kTextSizeMm, rim_caption);
  }
}

// `thinnest_mm` widens every line to at least that, for a view on screen (0 on paper).
void drawPetal(cairo_t* cr, const SheetView& view, const PetalSheets& petals, double thinnest_mm = 0.0) {
  // The centre line, dash-dot, from end to end.
  double low_mm = petals.outline.start.y_mm;
  double high_mm = low_mm;
  for (const Segment& segment : petals.outline.segments) {
    low_mm = std::min(low_mm, segment.end.y_mm);
    high_mm = std::max(high_mm, segment.end.y_mm);
  }
  setLineStyle(cr, LineStyle::Axis, thinnest_mm);
  strokeLine(cr, view.toSheet({0.0, low_mm - kBorderMm / 2.0}), view.toSheet({0.0, high_mm + kBorderMm / 2.0}));
  setLineStyle(cr, LineStyle::Cut, thinnest_mm);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  tracePath(cr, view, petals.outline);
  stroke(cr);
}

// The focus given from a sheet that does not show it: a dimension line from
// the vertex up the axis, with an arrow towards the focus and its distance.
constexpr double kDimensionTextFromMm = 10.0;  // where its words start above the vertex

std::string focusDimensionCaption(const TemplateContent& content) {
  return "to the focus: " + lengthText(content.unit, content.parabola.focal_mm) + " from the vertex, up the axis";
}

void drawFocusDimension(cairo_t* cr, const SheetView& view, const TemplateContent& content) {
  const PointMm vertex = view.toSheet({0.0, 0.0});
  const double top_mm = view.margin_mm + 4.0;  // the arrow stops short of the sheet's edge
  cairo_set_source_rgb(cr, 0.0, 0.0, 0.0);
  cairo_set_line_width(cr, 0.2);
  strokeLine(cr, {vertex.x_mm - 6.0, vertex.y_mm}, {vertex.x_mm - 1.0, vertex.y_mm});
  strokeLine(cr, vertex, {vertex.x_mm, top_mm});
  cairo_move_to(cr, vertex.x_mm - 1.0, top_mm + 3.0);
  cairo_line_to(cr, vertex.x_mm, top_mm);
  cairo_line_to(cr, vertex.x_mm + 1.0, top_mm + 3.0);
  cairo_close_path(cr);
  cairo_fill(cr);
  cairo_save(cr);
  cairo_translate(cr, vertex.x_mm - 1.5, vertex.y_mm - kDimensionTextFromMm);
  cairo_rotate(cr, -M_PI / 2.0);
  showText(cr, 0.0, 0.0, kTextSizeMm, focusDimensionCaption(content));
  cairo_restore(cr);
}

void drawRegistrationMarks(cairo_t* cr, const SheetView& view, const SheetTiling& tiling, int row, int column) {
  const double size_mm = std::min(kMarkMm, 0.8 * tiling.settings.overlap_mm);
  cairo_set_source_rgb(cr, 0.0, 0.0, 0.0);
  for (const PointMm& mark : registrationMarks(tiling, row, column)) markPoint(cr, view.toSheet(mark), size_mm, 0.15);
}

// The grid of a sheet set drawn into a rectangle: each printed sheet's cell
// outlined, the sheets left out as gaps.
struct MapCells {
  RectMm area{};
  double cell_width_mm = 0.0;
  double cell_height_mm = 0.0;
  RectMm cell(long long index, int columns) const {
    const double left_mm = area.left_mm + static_cast<double>(index % columns) * cell_width_mm;
    const double top_mm = area.top_mm + static_cast<double>(index / columns) * cell_height_mm;
    return {left_mm, top_mm, left_mm + cell_width_mm, top_mm + cell_height_mm};
  }
};

// A map has a cell for every printed sheet, thousands of corners at
// 200 sheets: where the context only scales, they are given in its device
// units, which cairo takes as they are instead of working each one out
// again (the same numbers: under a scale by s with no offset a corner is
// s·x).
void outlineCells(cairo_t* cr, const MapCells& map, const SheetGrid& grid, const std::vector<long long>& kept,
                  double line_mm) {
  cairo_set_line_width(cr, line_mm);
  cairo_matrix_t matrix;
  cairo_get_matrix(cr, &matrix);
  const bool only_scaled = matrix.xy == 0.0 && matrix.yx == 0.0 && matrix.x0 == 0.0 && matrix.y0 == 0.0 &&
                           matrix.xx == matrix.yy && matrix.xx > 0.0;
  const double scale = only_scaled ? matrix.xx : 1.0;
  if (only_scaled) cairo_identity_matrix(cr);
  for (const long long index : kept) {
    const RectMm cell = map.cell(index, grid.columns);
    cairo_rectangle(cr, cell.left_mm * scale, cell.top_mm * scale, cell.widthMm() * scale,
                    (cell.bottom_mm - cell.top_mm) * scale);
  }
  if (only_scaled) cairo_set_matrix(cr, &matrix);
  stroke(cr);
}

void drawFurniture(cairo_t* cr, const SheetTiling& tiling, const std::vector<long long>& kept,
                   const SheetFurniture& furniture, int row, int column, const std::string& label_prefix,
                   MeasureSystem system) {
  cairo_set_source_rgb(cr, 0.0, 0.0, 0.0);
  const RectMm& bar = furniture.bar;
  cairo_rectangle(cr, bar.left_mm, bar.top_mm, bar.widthMm(), bar.bottom_mm - bar.top_mm);
  cairo_fill(cr);
  if (furniture.bar_direction == BarDirection::Across) {
    showText(cr, furniture.bar_caption.x_mm, furniture.bar_caption.y_mm, kCaptionSizeMm, calibrationCaption(system));
  } else {
    cairo_save(cr);
    cairo_translate(cr, furniture.bar_caption.x_mm, furniture.bar_caption.y_mm);
    cairo_rotate(cr, -M_PI / 2.0);
    showText(cr, 0.0, 0.0, kCaptionSizeMm, calibrationCaption(system));
    cairo_restore(cr);
  }
  const std::string label = label_prefix + sheetLabel(row, column);
  const double label_size_mm = label_prefix.empty() ? kLabelSizeMm : kLabelSizeMm * 0.6;
  showText(cr, furniture.label_baseline.x_mm, furniture.label_baseline.y_mm, label_size_mm, label,
           CAIRO_FONT_WEIGHT_BOLD);

  const RectMm& map = furniture.map;
  const double label_width_mm = textWidthMm(cr, label_size_mm, label) * 1.1;  // bold runs a little wider
  const double shift_mm = std::max(0.0, furniture.label_baseline.x_mm + label_width_mm + 2.0 - map.left_mm);
  MapCells cells;
  cells.area = {map.left_mm + shift_mm, map.top_mm, map.right_mm + shift_mm, map.bottom_mm};
  cells.cell_width_mm = map.widthMm() / tiling.grid.columns;
  cells.cell_height_mm = (map.bottom_mm - map.top_mm) / tiling.grid.rows;
  outlineCells(cr, cells, tiling.grid, kept, std::min(0.1, std::min(cells.cell_width_mm, cells.cell_height_mm) / 4.0));
  const RectMm here = cells.cell(static_cast<long long>(row) * tiling.grid.columns + column, tiling.grid.columns);
  cairo_rectangle(cr, here.left_mm, here.top_mm, here.widthMm(), here.bottom_mm - here.top_mm);
  cairo_fill(cr);
}

// Points every millimetre or so along a path, in the drawing's frame.
std::vector<PointMm> pathPoints(const Path& path) {
  std::vector<PointMm> points;
  PointMm begin = path.start;
  points.push_back(begin);
  for (const Segment& segment : path.segments) {
    const PointMm c1 = segment.kind == SegmentKind::Cubic ? segment.control1 : begin;
    const PointMm c2 = segment.kind == SegmentKind::Cubic ? segment.control2 : segment.end;
    const double hull_mm = std::hypot(c1.x_mm - begin.x_mm, c1.y_mm - begin.y_mm) +
                           std::hypot(c2.x_mm - c1.x_mm, c2.y_mm - c1.y_mm) +
                           std::hypot(segment.end.x_mm - c2.x_mm, segment.end.y_mm - c2.y_mm);
    // Clamped before the conversion: a hull too long for an int is still 100000 steps.
    const int steps = std::isfinite(hull_mm) ? static_cast<int>(std::clamp(hull_mm, 1.0, 100000.0)) : 1;
    for (int i = 1; i <= steps; ++i) {
      const double t = static_cast<double>(i) / steps;
      const double u = 1.0 - t;
      const double a = u * u * u, b = 3.0 * u * u * t, c = 3.0 * u * t * t, d = t * t * t;
      points.push_back({a * begin.x_mm + b * c1.x_mm + c * c2.x_mm + d * segment.end.x_mm,
                        a * begin.y_mm + b * c1.y_mm + c * c2.y_mm + d * segment.end.y_mm});
    }
    begin = segment.end;
  }
  if (path.closure == PathClosure::Closed) points.push_back(path.start);
  return points;
}

// The lines that keep a sheet: the curve and the outlines to cut.
std::vector<std::vector<PointMm>> keepingLines(const std::vector<Path>& paths) {
  std::vector<std::vector<PointMm>> lines;
  for (const Path& path : paths) lines.push_back(pathPoints(path));
  return lines;
}

std::vector<Path> drawingPaths(const TemplateContent& content) {
  std::vector<Path> paths = content.cut_lines;
  paths.insert(paths.end(), content.guide_lines.begin(), content.guide_lines.end());
  return paths;
}

// The width a line of DejaVu Sans takes, from its letters: at most 0.7 of
// the size each (an "m" is 0.97, most are near 0.6, a space 0.32), so a
// long line is never wider than this. Worked out without fonts, so that
// planning the sheets loads none.
double estimatedTextMm(double size_mm, const std::string& text) {
  const auto letters = std::count_if(text.begin(), text.end(), [](char c) {
    return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  });
  return 0.7 * size_mm * static_cast<double>(letters);
}

// Everything a sheet set draws besides the grid, in the drawing's frame:
// lines as runs of points, and words and marks as the boxes they fill.
struct DrawnShapes {
  std::vector<std::vector<PointMm>> lines;
  std::vector<RectMm> boxes;  // y up: top above bottom
};

RectMm boxAround(const PointMm& at, double half_mm) {
  return {at.x_mm - half_mm, at.y_mm + half_mm, at.x_mm + half_mm, at.y_mm - half_mm};
}

// A line of text from its baseline's start, with room for its ascent and descent.
RectMm wordsBox(double left_mm, double baseline_mm, double width_mm, double size_mm) {
  return {left_mm, baseline_mm + size_mm, left_mm + width_mm, baseline_mm - 0.3 * size_mm};
}

DrawnShapes templateShapes(const TemplateContent& content, const RectMm& extent) {
  DrawnShapes shapes;
  shapes.lines = keepingLines(drawingPaths(content));
  const Parabola& parabola = content.parabola;
  const double a_mm = parabola.half_width_mm;
  const double depth_mm = depthMm(parabola);
  const double left_rim_mm = content.span == CurveSpan::Whole ? -a_mm : 0.0;
  const double axis_top_mm = std::max(depth_mm, parabola.focal_mm) + kBorderMm / 2.0;
  shapes.lines.push_back({{0.0, extent.bottom_mm + kBorderMm / 2.0}, {0.0, axis_top_mm}});
  shapes.lines.push_back({{left_rim_mm, depth_mm}, {a_mm, depth_mm}});
  shapes.boxes.push_back(boxAround({0.0, parabola.focal_mm}, kMarkMm / 2.0));
  shapes.boxes.push_back(wordsBox(3.0, parabola.focal_mm + 1.5, estimatedTextMm(kTextSizeMm, focusCaption(content)),
                                  kTextSizeMm));
  const double name_end_mm = 2.0 + estimatedTextMm(kTextSizeMm, "vertex");
  shapes.boxes.push_back(wordsBox(1.5, std::max(1.5, heightAtMm(parabola, name_end_mm) + 1.5), name_end_mm - 2.0,
                                  kTextSizeMm));
  const std::string rim_caption = "rim: " + lengthText(content.unit, a_mm) + " from the axis, " +
                                  lengthText(content.unit, depth_mm) + " above the vertex";
  const double rim_width_mm = estimatedTextMm(kTextSizeMm, rim_caption);
  shapes.boxes.push_back(boxAround({a_mm, depth_mm}, kMarkMm / 2.0));
  shapes.boxes.push_back(wordsBox(a_mm - 2.0 - rim_width_mm, depth_mm + 3.5, rim_width_mm, kTextSizeMm));
  if (content.span == CurveSpan::Whole) {
    shapes.boxes.push_back(boxAround({-a_mm, depth_mm}, kMarkMm / 2.0));
    shapes.boxes.push_back(wordsBox(-a_mm + 2.0, depth_mm + 3.5, rim_width_mm, kTextSizeMm));
  }
  return shapes;
}

DrawnShapes petalShapes(const PetalSheets& petals) {
  DrawnShapes shapes;
  shapes.lines = keepingLines({petals.outline});
  double low_mm = petals.outline.start.y_mm;
  double high_mm = low_mm;
  for (const PointMm& point : shapes.lines.front()) {
    low_mm = std::min(low_mm, point.y_mm);
    high_mm = std::max(high_mm, point.y_mm);
  }
  shapes.lines.push_back({{0.0, low_mm - kBorderMm / 2.0}, {0.0, high_mm + kBorderMm / 2.0}});
  return shapes;
}

// The part of the drawing's frame near sheet (row, column): its window and a
// mark's size round it.
RectMm nearSheet(const SheetTiling& tiling, int row, int column) {
  RectMm near = sheetWindow(tiling, row, column);
  near.left_mm -= kMarkMm;
  near.right_mm += kMarkMm;
  near.top_mm += kMarkMm;
  near.bottom_mm -= kMarkMm;
  return near;
}

// A set's shapes with their stretches of line sorted by the printed sheet
// they come near, as two-point lines in the order drawn: each sheet then looks
// only at its own, not at every point of the set.
struct ShapesBySheet {
  // Stretches [begin, end) of line `line`: a line crosses a sheet in a few runs.
  struct Run {
    std::size_t line = 0;
    std::size_t begin = 0;
    std::size_t end = 0;
  };
  DrawnShapes shapes;
  std::unordered_map<long long, std::vector<Run>> near_runs;  // by row-major index
};

ShapesBySheet shapesBySheet(DrawnShapes shapes, const SheetTiling& tiling, const std::vector<long long>& kept) {
  const SheetGrid& grid = tiling.grid;
  // Each printed sheet by its place in `kept`, found from its row-major
  // index through a table of the whole grid where that is small, and its
  // near part of the drawing's frame, worked out once.
  constexpr long long kMostTabled = 1 << 22;
  const bool tabled = grid.count() <= kMostTabled;
  std::vector<int> slot_of(tabled ? static_cast<std::size_t>(grid.count()) : 0, -1);
  std::unordered_map<long long, int> slot_by_index;
  std::vector<RectMm> near_rects;
  near_rects.reserve(kept.size());
  for (const long long index : kept) {
    const int slot = static_cast<int>(near_rects.size());
    if (tabled) {
      slot_of[static_cast<std::size_t>(index)] = slot;
    } else {
      slot_by_index.emplace(index, slot);
    }
    near_rects.push_back(nearSheet(tiling, static_cast<int>(index / grid.columns), static_cast<int>(index % grid.columns)));
  }
  const auto slotOf = [&](long long index) {
    if (tabled) return slot_of[static_cast<std::size_t>(index)];
    const auto found = slot_by_index.find(index);
    return found == slot_by_index.end() ? -1 : found->second;
  };
  std::vector<std::vector<ShapesBySheet::Run>> runs_by_slot(kept.size());
  const double overlap_mm = tiling.settings.overlap_mm;
  // The columns (rows) whose near part reaches a span of x (y), in steps,
  // with a thousandth of a step either way (and more for far-out numbers)
  // for the rounding, far past it; the exact test below decides.
  const auto span = [](double low, double high, int count) {
    const double first = std::ceil(low - 1e-3 - 1e-9 * std::abs(low));
    const double last = std::floor(high + 1e-3 + 1e-9 * std::abs(high));
    return std::pair{static_cast<long long>(std::clamp(first, 0.0, static_cast<double>(count - 1))),
                     static_cast<long long>(std::clamp(last, 0.0, static_cast<double>(count - 1)))};
  };
  std::size_t line_number = 0;
  const auto take = [&](int slot, std::size_t i) {
    const std::vector<PointMm>& line = shapes.lines[line_number];
    if (!segmentMeetsRect(line[i], line[i + 1], near_rects[static_cast<std::size_t>(slot)])) return;
    std::vector<ShapesBySheet::Run>& runs = runs_by_slot[static_cast<std::size_t>(slot)];
    if (!runs.empty() && runs.back().line == line_number && runs.back().end == i) {
      runs.back().end = i + 1;
    } else {
      runs.push_back({line_number, i, i + 1});
    }
  };
  const auto takeEvery = [&](std::size_t i) {
    for (std::size_t slot = 0; slot < kept.size(); ++slot) take(static_cast<int>(slot), i);
  };
  for (; line_number < shapes.lines.size(); ++line_number) {
    const std::vector<PointMm>& line = shapes.lines[line_number];
    for (size_t i = 0; i + 1 < line.size(); ++i) {
      const PointMm& from = line[i];
      const PointMm& to = line[i + 1];
      const double low_x = std::min(from.x_mm, to.x_mm), high_x = std::max(from.x_mm, to.x_mm);
      const double low_y = std::min(from.y_mm, to.y_mm), high_y = std::max(from.y_mm, to.y_mm);
      if (!std::isfinite(low_x + high_x + low_y + high_y)) {
        takeEvery(i);
        continue;
      }
      const auto [first_column, last_column] =
          span((low_x - tiling.covered.left_mm - tiling.step_x_mm - overlap_mm - kMarkMm) / tiling.step_x_mm,
               (high_x - tiling.covered.left_mm + kMarkMm) / tiling.step_x_mm, grid.columns);
      const auto [first_row, last_row] =
          span((tiling.covered.top_mm - high_y - tiling.step_y_mm - overlap_mm - kMarkMm) / tiling.step_y_mm,
               (tiling.covered.top_mm - low_y + kMarkMm) / tiling.step_y_mm, grid.rows);
      // A stretch over more sheets than are printed looks at the printed ones.
      const double reach = static_cast<double>(last_row - first_row + 1) * static_cast<double>(last_column - first_column + 1);
      if (reach > static_cast<double>(kept.size())) {
        takeEvery(i);
        continue;
      }
      for (long long row = first_row; row <= last_row; ++row) {
        for (long long column = first_column; column <= last_column; ++column) {
          if (const int slot = slotOf(row * grid.columns + column); slot >= 0) take(slot, i);
        }
      }
    }
  }
  ShapesBySheet sorted;
  for (std::size_t slot = 0; slot < kept.size(); ++slot) sorted.near_runs[kept[slot]] = std::move(runs_by_slot[slot]);
  sorted.shapes = std::move(shapes);
  return sorted;
}

// What one sheet draws, as its furniture must clear it: the stretches of
// line near it, the boxes of the set's words and marks, and its own.
struct SheetShapes {
  struct Stretch {
    PointMm from{};
    PointMm to{};
  };
  std::vector<Stretch> stretches;
  std::vector<RectMm> boxes;  // y up: top above bottom
};

// What one sheet draws: the set's shapes, its registration marks, and the
// focus dimension when it carries it.
SheetShapes sheetShapes(const ShapesBySheet& set_shapes, const TemplateContent& content, const TemplatePlan& plan,
                        SheetSet set, int row, int column) {
  const SheetTiling& tiling = set == SheetSet::Petal ? *plan.petals : plan.drawing;
  SheetShapes shapes;
  // Only the stretches near the sheet.
  const long long sheet = static_cast<long long>(row) * tiling.grid.columns + column;
  if (const auto near = set_shapes.near_runs.find(sheet); near != set_shapes.near_runs.end()) {
    for (const ShapesBySheet::Run& run : near->second) {
      const std::vector<PointMm>& line = set_shapes.shapes.lines[run.line];
      for (std::size_t i = run.begin; i < run.end; ++i) shapes.stretches.push_back({line[i], line[i + 1]});
    }
  } else {
    const RectMm near_rect = nearSheet(tiling, row, column);
    for (const std::vector<PointMm>& line : set_shapes.shapes.lines) {
      for (size_t i = 0; i + 1 < line.size(); ++i) {
        if (segmentMeetsRect(line[i], line[i + 1], near_rect)) shapes.stretches.push_back({line[i], line[i + 1]});
      }
    }
  }
  shapes.boxes = set_shapes.shapes.boxes;
  const double mark_mm = std::min(kMarkMm, 0.8 * tiling.settings.overlap_mm);
  for (const PointMm& mark : registrationMarks(tiling, row, column)) shapes.boxes.push_back(boxAround(mark, mark_mm / 2.0));
  const long long index = static_cast<long long>(row) * tiling.grid.columns + column;
  if (set == SheetSet::Template && plan.focus_dimension_sheet == index) {
    const RectMm window = sheetWindow(tiling, row, column);
    shapes.stretches.push_back({{0.0, 0.0}, {0.0, window.top_mm}});
    shapes.boxes.push_back({-6.0, 0.5, 0.0, -0.5});
    const double words_mm = estimatedTextMm(kTextSizeMm, focusDimensionCaption(content));
    shapes.boxes.push_back({-1.5 - kTextSizeMm, kDimensionTextFromMm + words_mm, -1.5 + 0.3 * kTextSizeMm,
                            kDimensionTextFromMm});
  }
  return shapes;
}

// Whether the furniture, kept this far from anything, covers part of the shapes.
constexpr double kClearanceMm = 1.5;

// Whether the frame (y up) meets any of the sheet's boxes or stretches of line.
bool meetsShapes(const RectMm& frame, const SheetShapes& shapes) {
  for (const RectMm& box : shapes.boxes) {
    if (box.left_mm <= frame.right_mm && box.right_mm >= frame.left_mm && box.bottom_mm <= frame.top_mm &&
        box.top_mm >= frame.bottom_mm) {
      return true;
    }
  }
  return std::any_of(shapes.stretches.begin(), shapes.stretches.end(), [&](const SheetShapes::Stretch& stretch) {
    return segmentMeetsRect(stretch.from, stretch.to, frame);
  });
}

// A sheet's shapes as many places are tried against them: the short
// stretches sorted by their lowest point, so that a place looks only at
// those that can reach it; the rest (long ones, and any far out or not a
// number) it looks at every time.
class SortedShapes {
 public:
  explicit SortedShapes(const SheetShapes& shapes) {
    rest_.boxes = shapes.boxes;
    for (const SheetShapes::Stretch& stretch : shapes.stretches) {
      const double low_mm = std::min(stretch.from.y_mm, stretch.to.y_mm);
      const double high_mm = std::max(stretch.from.y_mm, stretch.to.y_mm);
      const bool near = std::abs(low_mm) < kNearMm && std::abs(high_mm) < kNearMm &&
                        std::isfinite(stretch.from.x_mm + stretch.to.x_mm);
      if (near && high_mm - low_mm <= kShortMm) {
        sorted_.push_back({stretch, low_mm});
      } else {
        rest_.stretches.push_back(stretch);
      }
    }
    std::sort(sorted_.begin(), sorted_.end(), [](const Low& a, const Low& b) { return a.low_mm < b.low_mm; });
  }

  // The same answer as meetsShapes with every stretch: a sorted one that
  // starts above the frame's top, or below its bottom by more than
  // kShortMm, lies clear of it by more than the padding, which is past
  // every rounding segmentMeetsRect allows for numbers under kNearMm.
  bool meets(const RectMm& frame) const {
    if (meetsShapes(frame, rest_)) return true;
    const double padding_mm = 1.0 + 1e-11 * (std::abs(frame.top_mm) + std::abs(frame.bottom_mm));
    const double lowest_mm = frame.bottom_mm - kShortMm - padding_mm;
    const double highest_mm = frame.top_mm + padding_mm;
    auto at = std::lower_bound(sorted_.begin(), sorted_.end(), lowest_mm,
                               [](const Low& low, double mm) { return low.low_mm < mm; });
    for (; at != sorted_.end() && at->low_mm <= highest_mm; ++at) {
      if (segmentMeetsRect(at->stretch.from, at->stretch.to, frame)) return true;
    }
    return false;
  }

 private:
  static constexpr double kShortMm = 4.0;  // at most this tall, a stretch is sorted
  static constexpr double kNearMm = 1e9;
  struct Low {
    SheetShapes::Stretch stretch{};
    double low_mm = 0.0;
  };
  std::vector<Low> sorted_;
  SheetShapes rest_;
};

// The frame the furniture must keep clear, in the drawing's frame (y up).
RectMm furnitureFrame(const SheetFurniture& furniture, double bar_mm, const SheetView& view) {
  const RectMm bounds = furnitureBounds(furniture, bar_mm);
  return {view.window.left_mm + bounds.left_mm - view.margin_mm - kClearanceMm,
          view.window.top_mm - (bounds.top_mm - view.margin_mm) + kClearanceMm,
          view.window.left_mm + bounds.right_mm - view.margin_mm + kClearanceMm,
          view.window.top_mm - (bounds.bottom_mm - view.margin_mm) - kClearanceMm};
}

// The first place where the furniture covers nothing drawn: each corner,
// then every place in the sheet's own area from the bottom up, with the bar
// across where it fits, then upright.
SheetFurniture furnitureAmong(const SheetTiling& tiling, int row, int column, MeasureSystem system,
                              const SheetShapes& shapes) {
  const double bar_mm = calibrationBarMm(system);
  const SheetView view{sheetWindow(tiling, row, column), tiling.settings.margin_mm};
  for (const FurnitureCorner corner : {FurnitureCorner::BottomLeft, FurnitureCorner::BottomRight,
                                       FurnitureCorner::TopRight, FurnitureCorner::TopLeft}) {
    const SheetFurniture furniture = placeFurniture(tiling, row, column, bar_mm, corner);
    if (!meetsShapes(furnitureFrame(furniture, bar_mm, view), shapes)) return furniture;
  }
  // Many places may be tried from here on.
  const SortedShapes sorted(shapes);
  const RectMm area = furnitureArea(tiling, row, column, bar_mm);
  constexpr double kScanStepMm = 4.0;
  constexpr double kInsetMm = 2.0;
  for (const BarDirection direction : {BarDirection::Across, BarDirection::Upright}) {
    if (direction == BarDirection::Across && area.widthMm() - 2.0 * kInsetMm < bar_mm) continue;
    const SheetFurniture laid = layOutFurniture(tiling, row, column, bar_mm, direction);
    const RectMm bounds = furnitureBounds(laid, bar_mm);
    const double most_right_mm = area.right_mm - kInsetMm - bounds.right_mm;
    const double most_up_mm = bounds.top_mm - (area.top_mm + kInsetMm);
    for (double up_mm = 0.0; up_mm <= most_up_mm; up_mm += kScanStepMm) {
      for (double right_mm = 0.0; right_mm <= most_right_mm; right_mm += kScanStepMm) {
        const SheetFurniture moved = movedFurniture(laid, right_mm, -up_mm);
        if (!sorted.meets(furnitureFrame(moved, bar_mm, view))) return moved;
      }
    }
  }
  return placeFurniture(tiling, row, column, bar_mm);
}

// One printed sheet (row-major `index` in its set's grid), on a context in
// millimetres from the sheet's top-left corner.
template <typename Draw>
void drawSheet(cairo_t* cr, const SheetTiling& tiling, long long index, Draw draw) {
  const int row = static_cast<int>(index / tiling.grid.columns);
  const int column = static_cast<int>(index % tiling.grid.columns);
  const SheetView view{sheetWindow(tiling, row, column), tiling.settings.margin_mm};
  const double margin_mm = tiling.settings.margin_mm;
  const double width_mm = tiling.grid.sheet_width_mm - 2.0 * margin_mm;
  const double height_mm = tiling.grid.sheet_height_mm - 2.0 * margin_mm;
  // The edge of the printable area: where this sheet is trimmed to lie over its neighbour.
  cairo_set_source_rgb(cr, 0.6, 0.6, 0.6);
  cairo_set_line_width(cr, 0.1);
  cairo_rectangle(cr, margin_mm, margin_mm, width_mm, height_mm);
  stroke(cr);
  cairo_rectangle(cr, margin_mm, margin_mm, width_mm, height_mm);
  cairo_clip(cr);
  draw(cr, view, row, column);
}

RectMm petalExtent(const PetalSheets& petals) {
  constexpr double kInfinity = std::numeric_limits<double>::infinity();
  RectMm box{kInfinity, -kInfinity, -kInfinity, kInfinity};
  grow(box, petals.outline.start);
  for (const Segment& segment : petals.outline.segments) {
    grow(box, segment.end);
    if (segment.kind == SegmentKind::Cubic) {
      grow(box, segment.control1);
      grow(box, segment.control2);
    }
  }
  box.left_mm -= kBorderMm;
  box.right_mm += kBorderMm;
  box.bottom_mm -= kBorderMm;
  box.top_mm += kBorderMm;
  return box;
}

bool windowShows(const SheetTiling& tiling, long long index, const PointMm& at, double inset_mm) {
  const RectMm window = sheetWindow(tiling, static_cast<int>(index / tiling.grid.columns),
                                    static_cast<int>(index % tiling.grid.columns));
  return at.x_mm > window.left_mm + inset_mm && at.x_mm < window.right_mm - inset_mm &&
         at.y_mm > window.bottom_mm + inset_mm && at.y_mm < window.top_mm - inset_mm;
}

// ---- The cover ----

constexpr double kCoverHeadingMm = 6.0;
constexpr double kCoverSectionMm = 3.6;
constexpr double kCoverLargestTextMm = 3.0;
constexpr double kCoverSmallestTextMm = 1.6;
constexpr double kMonoAdvance = 0.602;  // DejaVu Sans Mono: every letter 0.602 of the size wide
constexpr double kSampleMm = 14.0;      // the length of a legend's sample line

// Letters, not bytes, in UTF-8 text.
size_t utf8Length(const std::string& text) {
  return static_cast<size_t>(std::count_if(text.begin(), text.end(), [](char c) {
    return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  }));
}

// Words wrapped to lines of at most `width` letters; a line's own breaks stay.
std::vector<std::string> wrapped(const std::string& text, size_t width, const std::string& indent) {
  std::vector<std::string> lines;
  std::string line;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find(' ', at);
    if (end == std::string::npos) end = text.size();
    const std::string word = text.substr(at, end - at);
    if (!line.empty() && utf8Length(line) + 1 + utf8Length(word) > width) {
      lines.push_back(line);
      line = indent;
    }
    line += (line.empty() || line == indent ? "" : " ") + word;
    at = end + 1;
  }
  if (!line.empty()) lines.push_back(line);
  return lines;
}

// The cover's words, as the page is wide enough for them at one text size.
struct LegendEntry {
  enum class Sample { CutLine, MirrorLine, Axis, RimLine, Mark, RegistrationMark, TrimEdge } sample;
  std::string text;
};

struct CoverWords {
  std::vector<std::string> design;  // the design's numbers, as the report gives them
  std::string sheets_note;
  std::vector<std::string> petal_lines;
  std::vector<LegendEntry> legend;
  std::vector<std::string> steps;
};

std::string gridWords(const SheetGrid& grid) {
  return std::to_string(grid.rows) + (grid.rows == 1 ? " row" : " rows") + " × " + std::to_string(grid.columns) +
         (grid.columns == 1 ? " column" : " columns");
}

CoverWords coverWords(const TemplateContent& content, const TemplatePlan& plan) {
  CoverWords words;
  words.design = content.title_lines;
  const long long dropped = plan.drawing.grid.count() - static_cast<long long>(plan.drawing_sheets.size());
  words.sheets_note = "The template: " + std::to_string(plan.drawing_sheets.size()) + " sheets in " +
                      gridWords(plan.drawing.grid) + ", named by row letter and column number.";
  if (dropped > 0) {
    words.sheets_note += " The gaps are the " + std::to_string(dropped) +
                         (dropped == 1 ? " sheet" : " sheets") + " left out: nothing on them is cut.";
  }
  if (plan.focus_dimension_sheet) {
    const int columns = plan.drawing.grid.columns;
    words.sheets_note += " The focus lies on a sheet left out; sheet " +
                         sheetLabel(static_cast<int>(*plan.focus_dimension_sheet / columns),
                                    static_cast<int>(*plan.focus_dimension_sheet % columns)) +
                         " gives it from the vertex, up the axis.";
  }
  if (content.petals) words.petal_lines = content.petals->title_lines;
  const bool offset = !content.guide_lines.empty();
  const std::string bar = content.unit.system == MeasureSystem::Metric ? "100 mm" : "4 in";
  if (offset) {
    words.legend.push_back({LegendEntry::Sample::CutLine, "the line to cut along"});
    words.legend.push_back({LegendEntry::Sample::MirrorLine, "the mirror's surface, the parabola itself"});
  } else {
    words.legend.push_back({LegendEntry::Sample::CutLine, "the mirror's surface, the parabola: cut along it"});
  }
  words.legend.push_back({LegendEntry::Sample::Axis, "the axis, through the vertex and the focus"});
  words.legend.push_back({LegendEntry::Sample::RimLine, content.span == CurveSpan::Whole ? "the line from rim to rim"
                                                                                       : "the rim's height"});
  words.legend.push_back({LegendEntry::Sample::Mark, "the focus, the rims: their distances are written beside them"});
  words.legend.push_back(
      {LegendEntry::Sample::RegistrationMark, "a registration mark, in the strip two neighbouring sheets share"});
  words.legend.push_back({LegendEntry::Sample::TrimEdge, "the edge of the printed area: trim along it"});
  words.steps = {
      "1. Check the bar: measure it with a ruler; it must be " + bar +
          ". If it is not, the printer scaled the pages: set actual size (100 %, no fit to page) and print again.",
      "2. Trim: lay the sheets out by their names as the map shows; where two sheets meet, trim one of them along "
      "its grey edge.",
      "3. Align the marks: lay the trimmed sheet over its neighbour so that the strip they share is printed twice, "
      "one over the other, each registration mark exactly on its twin.",
      "4. Tape the sheets together from the back, then check the width and depth against the numbers above.",
  };
  return words;
}

// The cover laid out at one text size, everything but the bar scaled with
// it, flowing onto a further page where one is full; draws what falls on
// page `shown` (from 1; with `target` null nothing is drawn) and returns how
// many pages it takes.
int drawCover(cairo_t* target, int shown, const TemplateContent& content, const TemplatePlan& plan,
              const CoverWords& words, double page_width_mm, double page_height_mm, double text_mm) {
  const double margin_mm = plan.drawing.settings.margin_mm;
  const double left_mm = margin_mm + 2.0;
  const double width_mm = page_width_mm - 2.0 * left_mm;
  const double top_mm = margin_mm + 2.0;
  const double bottom_mm = page_height_mm - margin_mm - 2.0;
  const double scale = text_mm / kCoverLargestTextMm;
  const double pitch_mm = text_mm * 1.3;
  const double section_mm = kCoverSectionMm * std::max(scale, 0.6);
  const double mark_mm = kMarkMm * std::max(scale, 0.6);
  const size_t letters = static_cast<size_t>(std::max(10.0, std::floor(width_mm / (kMonoAdvance * text_mm))));
  const MeasureSystem system = content.unit.system;
  int pages = 1;
  double y_mm = top_mm;
  // Where to draw: the target while on the page shown, else nowhere.
  cairo_t* cr = shown == 1 ? target : nullptr;
  // Room for a block `height_mm` tall, on a new page when this one is full.
  const auto room = [&](double height_mm) {
    if (y_mm + height_mm <= bottom_mm || y_mm <= top_mm) return;
    ++pages;
    y_mm = top_mm;
    cr = pages == shown ? target : nullptr;
    if (cr) cairo_set_source_rgb(cr, 0.0, 0.0, 0.0);
  };
  const auto mono = [&](const std::string& line, double x_mm) {
    room(pitch_mm);
    y_mm += pitch_mm;
    if (!cr) return;
    cairo_select_font_face(cr, "DejaVu Sans Mono", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr, text_mm);
    cairo_move_to(cr, x_mm, y_mm - 0.3 * text_mm);
    cairo_show_text(cr, line.c_str());
  };
  // A heading stays with the first lines under it.
  const auto section = [&](const std::string& title) {
    room(section_mm * 1.8 + 3.0 * pitch_mm);
    y_mm += section_mm * 1.8;
    if (cr) showText(cr, left_mm, y_mm - 0.3 * section_mm, section_mm, title, CAIRO_FONT_WEIGHT_BOLD);
  };
  const auto paragraph = [&](const std::string& text, const std::string& indent) {
    for (const std::string& line : wrapped(text, letters, indent)) mono(line, left_mm);
  };

  if (cr) cairo_set_source_rgb(cr, 0.0, 0.0, 0.0);
  const std::string heading = "Full-size template: read this sheet first";
  const double heading_mm =
      std::min(kCoverHeadingMm * std::max(scale, 0.6), kCoverHeadingMm * width_mm / (estimatedTextMm(kCoverHeadingMm, heading) * 1.1));  // bold runs wider
  y_mm += heading_mm;
  if (cr) showText(cr, left_mm, y_mm, heading_mm, heading, CAIRO_FONT_WEIGHT_BOLD);
  // The bar, as on every sheet.
  y_mm += 4.0;
  const double bar_mm = calibrationBarMm(system);
  if (cr) {
    cairo_rectangle(cr, left_mm, y_mm, bar_mm, kBarThicknessMm);
    cairo_fill(cr);
    showText(cr, left_mm, y_mm + kBarThicknessMm + 1.5 + kCaptionSizeMm, kCaptionSizeMm, calibrationCaption(system));
  }
  y_mm += kBarThicknessMm + 2.5 + kCaptionSizeMm;

  section("The design");
  for (const std::string& line : words.design) mono(line, left_mm);

  section("The sheets");
  paragraph(words.sheets_note, "");
  const auto drawMap = [&](const SheetTiling& tiling, const std::vector<long long>& kept, const std::string& prefix,
                           const std::vector<Path>& paths, double most_height_mm) {
    const SheetGrid& grid = tiling.grid;
    const double aspect = grid.sheet_width_mm / grid.sheet_height_mm;
    const double cell_height_mm =
        std::min({most_height_mm / grid.rows, width_mm / grid.columns / aspect, (bottom_mm - top_mm) / grid.rows});
    MapCells map;
    map.cell_height_mm = cell_height_mm;
    map.cell_width_mm = cell_height_mm * aspect;
    room(2.0 + cell_height_mm * grid.rows);
    y_mm += 2.0;
    map.area = {left_mm, y_mm, left_mm + map.cell_width_mm * grid.columns, y_mm + cell_height_mm * grid.rows};
    y_mm = map.area.bottom_mm;
    if (!cr) return;
    // The drawing in miniature under the cells.
    const double miniature_scale = map.cell_width_mm / tiling.step_x_mm;
    cairo_save(cr);
    cairo_rectangle(cr, map.area.left_mm, map.area.top_mm, map.area.widthMm(), map.area.bottom_mm - map.area.top_mm);
    cairo_clip(cr);
    cairo_translate(cr, map.area.left_mm, map.area.top_mm);
    cairo_scale(cr, miniature_scale, miniature_scale);
    const SheetView miniature{{tiling.covered.left_mm, tiling.covered.top_mm, 0.0, 0.0}, 0.0};
    cairo_set_source_rgb(cr, 0.45, 0.45, 0.45);
    cairo_set_line_width(cr, 0.3 / miniature_scale);
    for (const Path& path : paths) {
      tracePath(cr, miniature, path);
      stroke(cr);
    }
    cairo_restore(cr);
    cairo_set_source_rgb(cr, 0.0, 0.0, 0.0);
    // The cells step by the printable area less the overlap; each is drawn one step wide.
    outlineCells(cr, map, grid, kept, 0.2);
    const double name_mm = std::min({3.5, cell_height_mm * 0.35,
                                     map.cell_width_mm * 0.8 / (0.7 * static_cast<double>(prefix.size() + 2))});
    for (const long long index : kept) {
      const RectMm cell = map.cell(index, grid.columns);
      const std::string name = prefix + sheetLabel(static_cast<int>(index / grid.columns),
                                                   static_cast<int>(index % grid.columns));
      // On white, where the miniature drawing runs under it.
      const double name_width_mm = textWidthMm(cr, name_mm, name) * 1.1;
      cairo_set_source_rgb(cr, 1.0, 1.0, 1.0);
      cairo_rectangle(cr, cell.left_mm + 0.2, cell.top_mm + 0.2, name_width_mm + 0.3 * name_mm, name_mm * 1.3);
      cairo_fill(cr);
      cairo_set_source_rgb(cr, 0.0, 0.0, 0.0);
      showText(cr, cell.left_mm + 0.15 * name_mm + 0.3, cell.top_mm + name_mm * 1.1 + 0.3, name_mm, name,
               CAIRO_FONT_WEIGHT_BOLD);
    }
  };
  drawMap(plan.drawing, plan.drawing_sheets, "", drawingPaths(content), 60.0 * scale);
  if (content.petals && plan.petals) {
    y_mm += 1.0;
    paragraph("The petal: " + std::to_string(plan.petal_sheets.size()) + " sheets in " + gridWords(plan.petals->grid) +
                  ", named \"petal A1\" and on.",
              "");
    drawMap(*plan.petals, plan.petal_sheets, "petal ", {content.petals->outline}, 30.0 * scale);
    for (const std::string& line : words.petal_lines) paragraph(line, "  ");
  }

  section("Legend");
  const double sample_mm = kSampleMm * std::max(scale, 0.6);
  const double text_left_mm = left_mm + sample_mm + 4.0;
  const size_t legend_letters =
      static_cast<size_t>(std::max(10.0, std::floor((width_mm - sample_mm - 4.0) / (kMonoAdvance * text_mm))));
  for (const LegendEntry& entry : words.legend) {
    const std::vector<std::string> lines = wrapped(entry.text, legend_letters, "");
    // The sample beside the middle of the entry's first line, each entry tall enough for a mark.
    const double row_mm = std::max(pitch_mm * static_cast<double>(lines.size()), mark_mm + 1.0);
    room(row_mm);
    const double middle_mm = y_mm + std::max(pitch_mm, mark_mm + 1.0) / 2.0;
    const double end_mm = y_mm + row_mm;
    if (cr) {
      const PointMm from{left_mm, middle_mm};
      const PointMm to{left_mm + sample_mm, middle_mm};
      const PointMm centre{left_mm + sample_mm / 2.0, middle_mm};
      cairo_save(cr);
      cairo_set_source_rgb(cr, 0.0, 0.0, 0.0);
      switch (entry.sample) {
        case LegendEntry::Sample::CutLine:
          setLineStyle(cr, LineStyle::Cut);
          strokeLine(cr, from, to);
          break;
        case LegendEntry::Sample::MirrorLine:
          setLineStyle(cr, LineStyle::Mirror);
          strokeLine(cr, from, to);
          break;
        case LegendEntry::Sample::Axis:
          setLineStyle(cr, LineStyle::Axis);
          strokeLine(cr, from, to);
          break;
        case LegendEntry::Sample::RimLine:
          setLineStyle(cr, LineStyle::Rim);
          strokeLine(cr, from, to);
          break;
        case LegendEntry::Sample::Mark:
          markPoint(cr, centre, mark_mm, 0.2);
          break;
        case LegendEntry::Sample::RegistrationMark:
          markPoint(cr, centre, std::min(mark_mm, 0.8 * plan.drawing.settings.overlap_mm), 0.15);
          break;
        case LegendEntry::Sample::TrimEdge:
          cairo_set_source_rgb(cr, 0.6, 0.6, 0.6);
          cairo_set_line_width(cr, 0.1);
          strokeLine(cr, from, to);
          break;
      }
      cairo_restore(cr);
    }
    y_mm = middle_mm - pitch_mm / 2.0;
    for (const std::string& line : lines) mono(line, text_left_mm);
    y_mm = std::max(y_mm, end_mm);
  }

  section("Steps");
  for (const std::string& step : words.steps) paragraph(step, "   ");
  return pages;
}

// The cover's text at the largest size, up to 3 mm, that fits one page both
// ways; where none does down to the smallest that reads well, that size on
// as many pages as it takes.
double coverTextSize(const TemplateContent& content, const TemplatePlan& plan, const CoverWords& words,
                     double page_width_mm, double page_height_mm) {
  const double margin_mm = plan.drawing.settings.margin_mm;
  const double width_mm = page_width_mm - 2.0 * margin_mm - 4.0;
  size_t longest = 1;
  for (const std::string& line : words.design) longest = std::max(longest, utf8Length(line));
  double size_mm = std::min(kCoverLargestTextMm, width_mm / (kMonoAdvance * static_cast<double>(longest)));
  while (size_mm > kCoverSmallestTextMm &&
         drawCover(nullptr, 0, content, plan, words, page_width_mm, page_height_mm, size_mm) > 1) {
    size_mm -= 0.05;
  }
  return std::max(size_mm, kCoverSmallestTextMm);
}

// The cover's page, upright unless the bar only fits across the paper the other way.
struct CoverPage {
  double width_mm = 0.0;
  double height_mm = 0.0;
};

CoverPage coverPage(const TemplateContent& content, const TemplatePlan& plan) {
  const Paper& paper = plan.drawing.settings.paper;
  const double bar_mm = calibrationBarMm(content.unit.system);
  const bool upright = paper.width_mm - 2.0 * plan.drawing.settings.margin_mm - 4.0 >= bar_mm;
  return upright ? CoverPage{paper.width_mm, paper.height_mm} : CoverPage{paper.height_mm, paper.width_mm};
}

}  // namespace

double calibrationBarMm(MeasureSystem system) { return system == MeasureSystem::Metric ? 100.0 : 101.6; }

double gridPitchMm(MeasureSystem system) { return system == MeasureSystem::Metric ? 10.0 : 12.7; }

std::string calibrationCaption(MeasureSystem system) {
  return std::string("must measure ") + (system == MeasureSystem::Metric ? "100 mm" : "4 in") +
         ": print at 100 % / actual size, no fit to page";
}

RectMm drawingExtent(const TemplateContent& content) {
  constexpr double kInfinity = std::numeric_limits<double>::infinity();
  RectMm box{kInfinity, -kInfinity, -kInfinity, kInfinity};
  const Parabola& parabola = content.parabola;
  grow(box, {0.0, 0.0});
  grow(box, {parabola.half_width_mm, depthMm(parabola)});
  if (content.span == CurveSpan::Whole) grow(box, {-parabola.half_width_mm, depthMm(parabola)});
  grow(box, {0.0, parabola.focal_mm + kBorderMm / 2.0});
  // The focus caption, about 0.6 of the text size per letter.
  grow(box, {3.0 + 0.6 * kTextSizeMm * static_cast<double>(focusCaption(content).size()), parabola.focal_mm});
  for (const auto* paths : {&content.cut_lines, &content.guide_lines}) {
    for (const Path& path : *paths) {
      grow(box, path.start);
      for (const Segment& segment : path.segments) grow(box, segment.end);
    }
  }
  box.left_mm -= kBorderMm;
  box.right_mm += kBorderMm;
  box.bottom_mm -= kBorderMm;
  box.top_mm += kBorderMm;
  return box;
}

long long sheetsCountedAtMost(int max_sheets) { return std::max<long long>(max_sheets, 100'000); }

Result<TemplatePlan> planTemplate(const TemplateContent& content, const SheetSettings& settings, int max_sheets,
                                  int cover_pages) {
  if (Status checked = checkSheetSettings(settings, calibrationBarMm(content.unit.system)); !checked) {
    return checked.failure();
  }
  TemplatePlan plan;
  plan.drawing = tileDrawing(drawingExtent(content), settings);
  const long long most = sheetsCountedAtMost(max_sheets);
  // A grid clamped at its most sheets along no longer covers the drawing.
  const auto clamped = [](const SheetGrid& grid) {
    return grid.rows == kMostSheetsAlong || grid.columns == kMostSheetsAlong;
  };
  const SheetsCrossed drawing = sheetsCrossed(plan.drawing, keepingLines(drawingPaths(content)), most);
  bool past_counting = !drawing.complete || clamped(plan.drawing.grid);
  plan.drawing_sheets = drawing.indices;
  if (content.petals) {
    plan.petals = tileDrawing(petalExtent(*content.petals), settings);
    const SheetsCrossed petal = sheetsCrossed(*plan.petals, keepingLines({content.petals->outline}), most);
    past_counting = past_counting || !petal.complete || clamped(plan.petals->grid);
    plan.petal_sheets = petal.indices;
  }
  plan.cover_pages = cover_pages;
  plan.sheet_count = cover_pages + static_cast<long long>(plan.drawing_sheets.size() + plan.petal_sheets.size());
  if (past_counting || plan.sheet_count > max_sheets) {
    const std::string needed = !past_counting ? std::to_string(plan.sheet_count)
                               : clamped(plan.drawing.grid) || (plan.petals && clamped(plan.petals->grid))
                                   ? "over " + std::to_string(kMostSheetsAlong)
                                   : "over " + std::to_string(most);
    return Failure{"--pdf: the template needs " + needed + " sheets of " + settings.paper.name +
                   ", more than the limit of " + std::to_string(max_sheets) + " (--max-sheets N raises it)"};
  }
  const PointMm focus{0.0, content.parabola.focal_mm};
  const auto& kept = plan.drawing_sheets;
  if (std::none_of(kept.begin(), kept.end(), [&](long long i) { return windowShows(plan.drawing, i, focus, kMarkMm / 2.0); })) {
    // The highest printed sheet with the vertex.
    const auto with_vertex = std::find_if(kept.begin(), kept.end(), [&](long long i) {
      return windowShows(plan.drawing, i, {0.0, 0.0}, kMarkMm);
    });
    if (with_vertex != kept.end()) plan.focus_dimension_sheet = *with_vertex;
  }
  return plan;
}

int coverPages(const TemplateContent& content, const TemplatePlan& plan) {
  const CoverWords words = coverWords(content, plan);
  const CoverPage cover = coverPage(content, plan);
  return drawCover(nullptr, 0, content, plan, words, cover.width_mm, cover.height_mm,
                   coverTextSize(content, plan, words, cover.width_mm, cover.height_mm));
}

SheetFurniture templateFurniture(const TemplateContent& content, const TemplatePlan& plan, SheetSet set, int row,
                                 int column) {
  if (set == SheetSet::Petal && content.petals && plan.petals) {
    const ShapesBySheet shapes{petalShapes(*content.petals), {}};
    return furnitureAmong(*plan.petals, row, column, content.unit.system,
                          sheetShapes(shapes, content, plan, set, row, column));
  }
  const ShapesBySheet shapes{templateShapes(content, drawingExtent(content)), {}};
  return furnitureAmong(plan.drawing, row, column, content.unit.system,
                        sheetShapes(shapes, content, plan, SheetSet::Template, row, column));
}

// What every page needs, worked out once for all of them.
struct TemplatePages::Prepared {
  double cover_width_mm = 0.0;
  double cover_height_mm = 0.0;
  CoverWords words;
  double cover_text_mm = 0.0;
  RectMm extent{};
  ShapesBySheet shapes;
  std::optional<ShapesBySheet> petal_shapes;
  // Where each printed sheet's furniture goes, in the order printed (none for
  // TemplateParts::DrawingOnly): placed before any page is drawn.
  std::vector<SheetFurniture> furniture;
  std::vector<SheetFurniture> petal_furniture;
};

namespace {

std::vector<SheetFurniture> furnitureOfSheets(const ShapesBySheet& shapes, const TemplateContent& content,
                                              const TemplatePlan& plan, SheetSet set) {
  const SheetTiling& tiling = set == SheetSet::Petal ? *plan.petals : plan.drawing;
  const std::vector<long long>& printed = set == SheetSet::Petal ? plan.petal_sheets : plan.drawing_sheets;
  std::vector<SheetFurniture> furniture;
  furniture.reserve(printed.size());
  for (const long long index : printed) {
    const int row = static_cast<int>(index / tiling.grid.columns);
    const int column = static_cast<int>(index % tiling.grid.columns);
    furniture.push_back(furnitureAmong(tiling, row, column, content.unit.system,
                                       sheetShapes(shapes, content, plan, set, row, column)));
  }
  return furniture;
}

}  // namespace

TemplatePages::TemplatePages(const TemplateContent& content, const TemplatePlan& plan, TemplateParts parts)
    : content_(content), plan_(plan), parts_(parts) {
  auto prepared = std::make_shared<Prepared>();
  const CoverPage cover = coverPage(content, plan);
  prepared->cover_width_mm = cover.width_mm;
  prepared->cover_height_mm = cover.height_mm;
  prepared->words = coverWords(content, plan);
  prepared->cover_text_mm =
      coverTextSize(content, plan, prepared->words, prepared->cover_width_mm, prepared->cover_height_mm);
  prepared->extent = drawingExtent(content);
  prepared->shapes = shapesBySheet(templateShapes(content, prepared->extent), plan.drawing, plan.drawing_sheets);
  if (content.petals && plan.petals) {
    prepared->petal_shapes = shapesBySheet(petalShapes(*content.petals), *plan.petals, plan.petal_sheets);
  }
  if (parts == TemplateParts::Whole) {
    prepared->furniture = furnitureOfSheets(prepared->shapes, content, plan, SheetSet::Template);
    if (prepared->petal_shapes) {
      prepared->petal_furniture = furnitureOfSheets(*prepared->petal_shapes, content, plan, SheetSet::Petal);
    }
  }
  prepared_ = std::move(prepared);
}

long long TemplatePages::count() const {
  const long long petals = content_.petals && plan_.petals ? static_cast<long long>(plan_.petal_sheets.size()) : 0;
  return plan_.cover_pages + static_cast<long long>(plan_.drawing_sheets.size()) + petals;
}

SheetSize TemplatePages::size(long long page) const {
  if (page < plan_.cover_pages) return {prepared_->cover_width_mm, prepared_->cover_height_mm};
  const SheetGrid& grid = page - plan_.cover_pages < static_cast<long long>(plan_.drawing_sheets.size())
                              ? plan_.drawing.grid
                              : plan_.petals->grid;
  return {grid.sheet_width_mm, grid.sheet_height_mm};
}

void TemplatePages::draw(cairo_t* cr, long long page) const {
  const TemplateContent& content = content_;
  const TemplatePlan& plan = plan_;
  const Prepared& prepared = *prepared_;
  if (page < plan.cover_pages) {
    drawCover(cr, static_cast<int>(page) + 1, content, plan, prepared.words, prepared.cover_width_mm,
              prepared.cover_height_mm, prepared.cover_text_mm);
    return;
  }
  const MeasureSystem system = content.unit.system;
  const double pitch_mm = gridPitchMm(system);
  const int major_every = system == MeasureSystem::Metric ? 10 : 2;
  const TemplateParts parts = parts_;
  const long long sheet = page - plan.cover_pages;
  if (sheet < static_cast<long long>(plan.drawing_sheets.size())) {
    const long long index = plan.drawing_sheets[static_cast<std::size_t>(sheet)];
    drawSheet(cr, plan.drawing, index, [&](cairo_t* c, const SheetView& view, int row, int column) {
      drawGrid(c, view, pitch_mm, major_every);
      const double margin_mm = plan.drawing.settings.margin_mm;
      const ShownArea shown{{margin_mm, margin_mm, plan.drawing.grid.sheet_width_mm - margin_mm,
                             plan.drawing.grid.sheet_height_mm - margin_mm}};
      drawTemplate(c, view, content, prepared.extent, 0.0, &shown);
      if (plan.focus_dimension_sheet == index) drawFocusDimension(c, view, content);
      drawRegistrationMarks(c, view, plan.drawing, row, column);
      cairo_reset_clip(c);
      if (parts == TemplateParts::DrawingOnly) return;
      drawFurniture(c, plan.drawing, plan.drawing_sheets, prepared.furniture[static_cast<std::size_t>(sheet)], row,
                    column, "", system);
    });
    return;
  }
  const long long index = plan.petal_sheets[static_cast<std::size_t>(sheet) - plan.drawing_sheets.size()];
  drawSheet(cr, *plan.petals, index, [&](cairo_t* c, const SheetView& view, int row, int column) {
    drawGrid(c, view, pitch_mm, major_every);
    drawPetal(c, view, *content.petals);
    drawRegistrationMarks(c, view, *plan.petals, row, column);
    cairo_reset_clip(c);
    if (parts == TemplateParts::DrawingOnly) return;
    drawFurniture(c, *plan.petals, plan.petal_sheets,
                  prepared.petal_furniture[static_cast<std::size_t>(sheet) - plan.drawing_sheets.size()], row, column,
                  "petal ", system);
  });
}

namespace {

bool overviewShowsPetal(const TemplateContent& content, const TemplatePlan& plan, const OverviewMarks& marks) {
  return marks.petal == OverviewPetal::Shown && content.petals && plan.petals;
}

// One set of sheets as it lies over its drawing, the printed ones outlined
// with their names.
void outlinePrintedSheets(cairo_t* cr, const SheetTiling& tiling, const std::vector<long long>& printed,
                          const std::string& prefix, double line_mm) {
  const SheetView view{tiling.covered, 0.0};
  for (const long long index : printed) {
    const int row = static_cast<int>(index / tiling.grid.columns);
    const int column = static_cast<int>(index % tiling.grid.columns);
    const RectMm window = sheetWindow(tiling, row, column);
    const PointMm corner = view.toSheet({window.left_mm, window.top_mm});
    cairo_set_source_rgb(cr, 0.55, 0.65, 0.85);
    cairo_set_line_width(cr, std::max(0.3, line_mm));
    cairo_rectangle(cr, corner.x_mm, corner.y_mm, window.widthMm(), window.top_mm - window.bottom_mm);
    stroke(cr);
    showText(cr, corner.x_mm + 4.0, corner.y_mm + 4.0 + kLabelSizeMm, kLabelSizeMm, prefix + sheetLabel(row, column),
             CAIRO_FONT_WEIGHT_BOLD);
  }
}

}  // namespace

SheetSize overviewSize(const TemplateContent& content, const TemplatePlan& plan, const OverviewMarks& marks) {
  const RectMm& drawing = plan.drawing.covered;
  SheetSize size{drawing.widthMm(), drawing.top_mm - drawing.bottom_mm};
  if (overviewShowsPetal(content, plan, marks)) {
    const RectMm& petal = plan.petals->covered;
    size.width_mm += kBorderMm + petal.widthMm();
    size.height_mm = std::max(size.height_mm, petal.top_mm - petal.bottom_mm);
  }
  return size;
}

void drawTemplateOverview(cairo_t* cr, const TemplateContent& content, const TemplatePlan& plan,
                          const OverviewMarks& marks) {
  const SheetTiling& tiling = plan.drawing;
  const SheetView view{tiling.covered, 0.0};
  const double line_mm = marks.thinnest_line_mm;
  cairo_set_source_rgb(cr, 1.0, 1.0, 1.0);
  cairo_rectangle(cr, 0.0, 0.0, tiling.covered.widthMm(), tiling.covered.top_mm - tiling.covered.bottom_mm);
  cairo_fill(cr);
  if (marks.sheet_grid == OverviewGrid::Shown) outlinePrintedSheets(cr, tiling, plan.drawing_sheets, "", line_mm);
  drawTemplate(cr, view, content, drawingExtent(content), line_mm);
  if (marks.receiver_diameter_mm > 0.0) {
    // The receiver at its size, round about the focus.
    const PointMm focus = view.toSheet({0.0, content.parabola.focal_mm});
    cairo_set_source_rgb(cr, 0.75, 0.1, 0.1);
    cairo_set_line_width(cr, std::max(0.2, line_mm));
    cairo_new_sub_path(cr);
    cairo_arc(cr, focus.x_mm, focus.y_mm, marks.receiver_diameter_mm / 2.0, 0.0, 2.0 * M_PI);
    stroke(cr);
  }
  if (overviewShowsPetal(content, plan, marks)) {
    // Top-aligned with the drawing, a border's width to its right.
    const SheetTiling& petal = *plan.petals;
    cairo_save(cr);
    cairo_translate(cr, tiling.covered.widthMm() + kBorderMm, 0.0);
    cairo_set_source_rgb(cr, 1.0, 1.0, 1.0);
    cairo_rectangle(cr, 0.0, 0.0, petal.covered.widthMm(), petal.covered.top_mm - petal.covered.bottom_mm);
    cairo_fill(cr);
    if (marks.sheet_grid == OverviewGrid::Shown) outlinePrintedSheets(cr, petal, plan.petal_sheets, "petal ", line_mm);
    drawPetal(cr, SheetView{petal.covered, 0.0}, *content.petals, line_mm);
    cairo_restore(cr);
  }
}

namespace {

// Where cairo's bytes go: gathered into pieces of 64 KiB for the sink (cairo
// writes a few bytes at a time), until the sink first fails.
class SinkBuffer {
 public:
  explicit SinkBuffer(const PdfSink& sink) : sink_(sink) { buffer_.reserve(kPieceBytes); }
  static cairo_status_t write(void* closure, const unsigned char* data, unsigned int length) {
    auto& to = *static_cast<SinkBuffer*>(closure);
    if (!to.status_) return CAIRO_STATUS_WRITE_ERROR;
    to.buffer_.append(reinterpret_cast<const char*>(data), length);
    if (to.buffer_.size() >= kPieceBytes) to.flush();
    return to.status_ ? CAIRO_STATUS_SUCCESS : CAIRO_STATUS_WRITE_ERROR;
  }
  void flush() {
    if (status_ && !buffer_.empty()) status_ = sink_(buffer_);
    buffer_.clear();
  }
  const Status& status() const { return status_; }

 private:
  static constexpr std::size_t kPieceBytes = 64 * 1024;
  const PdfSink& sink_;
  std::string buffer_;
  Status status_ = Done{};
};

}  // namespace

Status writeTemplatePdf(const TemplateContent& content, const TemplatePlan& plan, const PdfSink& sink,
                        TemplateParts parts) {
  SinkBuffer buffer(sink);
  const TemplatePages pages(content, plan, parts);
  const SheetSize cover = pages.size(0);
  std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)> surface(
      cairo_pdf_surface_create_for_stream(SinkBuffer::write, &buffer, cover.width_mm * kPointsPerMm,
                                          cover.height_mm * kPointsPerMm),
      cairo_surface_destroy);
  cairo_pdf_surface_set_metadata(surface.get(), CAIRO_PDF_METADATA_TITLE, "Full-size parabola template");
  cairo_pdf_surface_set_metadata(surface.get(), CAIRO_PDF_METADATA_CREATOR, "velquarin design");
  if (!content.created_utc.empty()) {
    cairo_pdf_surface_set_metadata(surface.get(), CAIRO_PDF_METADATA_CREATE_DATE, content.created_utc.c_str());
  }
  for (long long page = 0; page < pages.count() && buffer.status(); ++page) {
    if (page > 0) {
      const SheetSize size = pages.size(page);
      cairo_pdf_surface_set_size(surface.get(), size.width_mm * kPointsPerMm, size.height_mm * kPointsPerMm);
    }
    cairo_t* cr = cairo_create(surface.get());
    cairo_scale(cr, kPointsPerMm, kPointsPerMm);
    pages.draw(cr, page);
    cairo_show_page(cr);
    cairo_destroy(cr);
  }
  cairo_surface_finish(surface.get());
  buffer.flush();
  if (!buffer.status()) return buffer.status();
  if (const cairo_status_t status = cairo_surface_status(surface.get()); status != CAIRO_STATUS_SUCCESS) {
    return Failure{std::string("--pdf: cairo could not write the PDF: ") + cairo_status_to_string(status)};
  }
  return Done{};
}

Result<std::string> renderTemplatePdf(const TemplateContent& content, const TemplatePlan& plan, TemplateParts parts) {
  std::string bytes;
  const Status written = writeTemplatePdf(
      content, plan,
      [&bytes](std::string_view piece) -> Status {
        bytes.append(piece);
        return Done{};
      },
      parts);
  if (!written) return written.failure();
  return bytes;
}

}  // namespace velquarin::design
