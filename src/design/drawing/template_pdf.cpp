// Each page is drawn in millimetres on the sheet (origin top-left, y down):
// first what the sheet shows of the drawing, clipped to the printable area —
// the light grid, the axis, the curves, the focus and rims, the registration
// marks — then the sheet's own furniture: its name, the map of the grid, the
// calibration bar, and on the first sheet the title block.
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

namespace velquarin::design {

namespace {

constexpr double kPointsPerMm = 72.0 / 25.4;
constexpr double kBorderMm = 12.0;
constexpr double kTextSizeMm = 3.0;
constexpr double kTitleTextSizeMm = 2.6;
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
  cairo_stroke(cr);
}

// A point marked with a cross in a circle.
void markPoint(cairo_t* cr, const PointMm& at, double size_mm, double width_mm) {
  cairo_set_line_width(cr, width_mm);
  cairo_new_sub_path(cr);
  cairo_arc(cr, at.x_mm, at.y_mm, size_mm / 3.0, 0.0, 2.0 * M_PI);
  cairo_stroke(cr);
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
    cairo_stroke(cr);
  }
}

// What the sheet shows of the template itself.
// `thinnest_mm` widens every line to at least that, for a view on screen (0 on paper).
void drawTemplate(cairo_t* cr, const SheetView& view, const TemplateContent& content, const RectMm& extent,
                  double thinnest_mm = 0.0) {
  const auto width = [&](double line_mm) { cairo_set_line_width(cr, std::max(line_mm, thinnest_mm)); };
  const Parabola& parabola = content.parabola;
  const double depth_mm = depthMm(parabola);
  const double a_mm = parabola.half_width_mm;
  const double left_rim_mm = content.span == CurveSpan::Whole ? -a_mm : 0.0;

  // The axis, dash-dot, from below the vertex to above the focus or the rims.
  const double axis_top_mm = std::max(depth_mm, parabola.focal_mm) + kBorderMm / 2.0;
  cairo_set_source_rgb(cr, 0.3, 0.3, 0.3);
  width(0.2);
  const double dash_dot[] = {6.0, 1.5, 0.6, 1.5};
  cairo_set_dash(cr, dash_dot, 4, 0.0);
  strokeLine(cr, view.toSheet({0.0, extent.bottom_mm + kBorderMm / 2.0}), view.toSheet({0.0, axis_top_mm}));
  // The rim plane, dashed, between the rims.
  const double dashes[] = {2.0, 2.0};
  cairo_set_dash(cr, dashes, 2, 0.0);
  width(0.15);
  strokeLine(cr, view.toSheet({left_rim_mm, depth_mm}), view.toSheet({a_mm, depth_mm}));

  cairo_set_source_rgb(cr, 0.0, 0.0, 0.0);
  const double guide_dashes[] = {3.0, 2.0};
  cairo_set_dash(cr, guide_dashes, 2, 0.0);
  width(0.2);
  for (const Path& path : content.guide_lines) {
    tracePath(cr, view, path);
    cairo_stroke(cr);
  }
  cairo_set_dash(cr, nullptr, 0, 0.0);
  cairo_set_line_width(cr, std::max(kCurveWidthMm, 2.0 * thinnest_mm));
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  for (const Path& path : content.cut_lines) {
    tracePath(cr, view, path);
    cairo_stroke(cr);
  }
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);

  const PointMm focus = view.toSheet({0.0, parabola.focal_mm});
  markPoint(cr, focus, kMarkMm, std::max(0.2, thinnest_mm));
  showText(cr, focus.x_mm + 3.0, focus.y_mm - 1.5, kTextSizeMm, focusCaption(content));
  // The vertex's name sits just inside the curve, clear of it and of the cut
  // line and rib, which lie outside.
  const PointMm vertex = view.toSheet({0.0, 0.0});
  const double name_end_mm = 2.0 + textWidthMm(cr, kTextSizeMm, "vertex");
  const double name_base_mm = std::max(1.5, heightAtMm(parabola, name_end_mm) + 1.5);
  showText(cr, vertex.x_mm + 1.5, vertex.y_mm - name_base_mm, kTextSizeMm, "vertex");
  const std::string rim_caption = "rim: " + lengthText(content.unit, a_mm) + " from the axis, " +
                                  lengthText(content.unit, depth_mm) + " above the vertex";
  std::vector<PointMm> rims{view.toSheet({a_mm, depth_mm})};
  if (content.span == CurveSpan::Whole) rims.push_back(view.toSheet({-a_mm, depth_mm}));
  for (const PointMm& rim : rims) {
    markPoint(cr, rim, kMarkMm, std::max(0.2, thinnest_mm));
    // Written on the inner side of the rim, where the curve leaves room.
    const bool right = rim.x_mm > vertex.x_mm;
    const double width_mm = textWidthMm(cr, kTextSizeMm, rim_caption);
    showText(cr, right ? rim.x_mm - 2.0 - width_mm : rim.x_mm + 2.0, rim.y_mm - 3.5, kTextSizeMm, rim_caption);
  }
}

void drawPetal(cairo_t* cr, const SheetView& view, const PetalSheets& petals) {
  // The centre line, dash-dot, from end to end.
  double low_mm = petals.outline.start.y_mm;
  double high_mm = low_mm;
  for (const Segment& segment : petals.outline.segments) {
    low_mm = std::min(low_mm, segment.end.y_mm);
    high_mm = std::max(high_mm, segment.end.y_mm);
  }
  cairo_set_source_rgb(cr, 0.3, 0.3, 0.3);
  cairo_set_line_width(cr, 0.2);
  const double dash_dot[] = {6.0, 1.5, 0.6, 1.5};
  cairo_set_dash(cr, dash_dot, 4, 0.0);
  strokeLine(cr, view.toSheet({0.0, low_mm - kBorderMm / 2.0}), view.toSheet({0.0, high_mm + kBorderMm / 2.0}));
  cairo_set_dash(cr, nullptr, 0, 0.0);
  cairo_set_source_rgb(cr, 0.0, 0.0, 0.0);
  cairo_set_line_width(cr, kCurveWidthMm);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  tracePath(cr, view, petals.outline);
  cairo_stroke(cr);
}

void drawRegistrationMarks(cairo_t* cr, const SheetView& view, const SheetTiling& tiling, int row, int column) {
  const double size_mm = std::min(kMarkMm, 0.8 * tiling.settings.overlap_mm);
  cairo_set_source_rgb(cr, 0.0, 0.0, 0.0);
  for (const PointMm& mark : registrationMarks(tiling, row, column)) markPoint(cr, view.toSheet(mark), size_mm, 0.15);
}

void drawFurniture(cairo_t* cr, const SheetTiling& tiling, const SheetFurniture& furniture, int row, int column,
                   const std::string& label_prefix, MeasureSystem system, const std::vector<std::string>& title_lines) {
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
  const double cell_width_mm = map.widthMm() / tiling.grid.columns;
  const double cell_height_mm = (map.bottom_mm - map.top_mm) / tiling.grid.rows;
  // The grid as lines, and this sheet's cell filled.
  const double map_left_mm = map.left_mm + shift_mm;
  cairo_set_line_width(cr, std::min(0.1, std::min(cell_width_mm, cell_height_mm) / 4.0));
  for (int r = 0; r <= tiling.grid.rows; ++r) {
    cairo_move_to(cr, map_left_mm, map.top_mm + r * cell_height_mm);
    cairo_rel_line_to(cr, map.widthMm(), 0.0);
  }
  for (int c = 0; c <= tiling.grid.columns; ++c) {
    cairo_move_to(cr, map_left_mm + c * cell_width_mm, map.top_mm);
    cairo_rel_line_to(cr, 0.0, map.bottom_mm - map.top_mm);
  }
  cairo_stroke(cr);
  cairo_rectangle(cr, map_left_mm + column * cell_width_mm, map.top_mm + row * cell_height_mm, cell_width_mm,
                  cell_height_mm);
  cairo_fill(cr);

  if (!title_lines.empty() && furniture.title.widthMm() > 0.0) {
    RectMm title = furniture.title;
    const double pitch_mm = std::min(kTitleTextSizeMm * 1.3, (title.bottom_mm - title.top_mm - 2.0) / static_cast<double>(title_lines.size()));
    cairo_select_font_face(cr, "DejaVu Sans Mono", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr, pitch_mm / 1.3);
    // As wide as its longest line, within the part of the sheet it sits on.
    double widest_mm = 0.0;
    for (const std::string& line : title_lines) {
      cairo_text_extents_t extents;
      cairo_text_extents(cr, line.c_str(), &extents);
      widest_mm = std::max(widest_mm, extents.x_advance);
    }
    const double room_mm = tiling.grid.sheet_width_mm - tiling.settings.margin_mm - 2.0 - title.left_mm;
    title.right_mm = title.left_mm + std::min(room_mm, std::max(title.widthMm(), widest_mm + 4.0));
    title.bottom_mm = std::min(title.bottom_mm, title.top_mm + 2.0 + pitch_mm * static_cast<double>(title_lines.size()));
    cairo_set_line_width(cr, 0.25);
    cairo_rectangle(cr, title.left_mm, title.top_mm, title.widthMm(), title.bottom_mm - title.top_mm);
    cairo_stroke(cr);
    double y_mm = title.top_mm + 1.0;
    for (const std::string& line : title_lines) {
      y_mm += pitch_mm;
      cairo_move_to(cr, title.left_mm + 2.0, y_mm - pitch_mm * 0.25);
      cairo_show_text(cr, line.c_str());
    }
  }
}

// cairo and fontconfig keep the fonts they found until the process ends; they
// are handed back then, so that a leak checker sees nothing left over.
void releaseFontsAtExit() {
  static const bool registered = [] {
    std::atexit([] {
      cairo_debug_reset_static_data();
      FcFini();
    });
    return true;
  }();
  (void)registered;
}

cairo_status_t appendBytes(void* closure, const unsigned char* data, unsigned int length) {
  static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
  return CAIRO_STATUS_SUCCESS;
}

// Points every millimetre or so along paths, in the drawing's frame.
std::vector<PointMm> pathPoints(const std::vector<Path>& paths) {
  std::vector<PointMm> points;
  for (const Path& path : paths) {
    PointMm begin = path.start;
    points.push_back(begin);
    for (const Segment& segment : path.segments) {
      const PointMm c1 = segment.kind == SegmentKind::Cubic ? segment.control1 : begin;
      const PointMm c2 = segment.kind == SegmentKind::Cubic ? segment.control2 : segment.end;
      const double hull_mm = std::hypot(c1.x_mm - begin.x_mm, c1.y_mm - begin.y_mm) +
                             std::hypot(c2.x_mm - c1.x_mm, c2.y_mm - c1.y_mm) +
                             std::hypot(segment.end.x_mm - c2.x_mm, segment.end.y_mm - c2.y_mm);
      const int steps = std::clamp(static_cast<int>(hull_mm), 1, 100000);
      for (int i = 1; i <= steps; ++i) {
        const double t = static_cast<double>(i) / steps;
        const double u = 1.0 - t;
        const double a = u * u * u, b = 3.0 * u * u * t, c = 3.0 * u * t * t, d = t * t * t;
        points.push_back({a * begin.x_mm + b * c1.x_mm + c * c2.x_mm + d * segment.end.x_mm,
                          a * begin.y_mm + b * c1.y_mm + c * c2.y_mm + d * segment.end.y_mm});
      }
      begin = segment.end;
    }
  }
  return points;
}

// Points every 2 mm over a box of words, in the drawing's frame.
void addWordBox(std::vector<PointMm>& points, double left_mm, double bottom_mm, double length_mm) {
  for (double x_mm = left_mm; x_mm <= left_mm + length_mm + 2.0; x_mm += 2.0) {
    for (const double y_mm : {bottom_mm, bottom_mm + kTextSizeMm / 2.0, bottom_mm + kTextSizeMm}) {
      points.push_back({x_mm, y_mm});
    }
  }
}

// What the template draws, as points: its lines and the words beside them.
std::vector<PointMm> drawnPoints(const TemplateContent& content) {
  std::vector<Path> paths = content.cut_lines;
  paths.insert(paths.end(), content.guide_lines.begin(), content.guide_lines.end());
  std::vector<PointMm> points = pathPoints(paths);
  const Parabola& parabola = content.parabola;
  const double letter_mm = 0.6 * kTextSizeMm;
  addWordBox(points, 3.0, parabola.focal_mm + 1.5, letter_mm * static_cast<double>(focusCaption(content).size()));
  const double rim_mm = letter_mm * 60.0;
  const double depth_mm = depthMm(parabola);
  addWordBox(points, parabola.half_width_mm - 2.0 - rim_mm, depth_mm + 3.5, rim_mm);
  if (content.span == CurveSpan::Whole) addWordBox(points, -parabola.half_width_mm + 2.0, depth_mm + 3.5, rim_mm);
  return points;
}

// The first corner of the sheet where the furniture covers nothing drawn
// (the first sheet's top-left holds the title block); the bottom-left when
// every corner does.
SheetFurniture furnitureAmong(const SheetTiling& tiling, int row, int column, MeasureSystem system,
                              const std::vector<PointMm>& drawn) {
  const double bar_mm = calibrationBarMm(system);
  const SheetView view{sheetWindow(tiling, row, column), tiling.settings.margin_mm};
  std::vector<PointMm> here;
  for (const PointMm& point : drawn) {
    const PointMm on_sheet = view.toSheet(point);
    if (on_sheet.x_mm >= 0.0 && on_sheet.y_mm >= 0.0 && on_sheet.x_mm <= tiling.grid.sheet_width_mm &&
        on_sheet.y_mm <= tiling.grid.sheet_height_mm) {
      here.push_back(on_sheet);
    }
  }
  for (const FurnitureCorner corner : {FurnitureCorner::BottomLeft, FurnitureCorner::BottomRight,
                                       FurnitureCorner::TopRight, FurnitureCorner::TopLeft}) {
    if (corner == FurnitureCorner::TopLeft && row == 0 && column == 0) continue;
    const SheetFurniture furniture = placeFurniture(tiling, row, column, bar_mm, corner);
    const RectMm bounds = furnitureBounds(furniture, bar_mm);
    const bool covers = std::any_of(here.begin(), here.end(), [&](const PointMm& p) {
      return p.x_mm > bounds.left_mm - 2.0 && p.x_mm < bounds.right_mm + 2.0 && p.y_mm > bounds.top_mm - 2.0 &&
             p.y_mm < bounds.bottom_mm + 2.0;
    });
    if (!covers) return furniture;
  }
  return placeFurniture(tiling, row, column, bar_mm);
}

// One sheet, on a context in millimetres from the sheet's top-left corner.
void drawSheet(cairo_t* cr, const TemplateContent& content, const TemplatePlan& plan, SheetSet set, int row,
               int column) {
  const SheetTiling& tiling = set == SheetSet::Petal ? *plan.petals : plan.drawing;
  const SheetView view{sheetWindow(tiling, row, column), tiling.settings.margin_mm};
  const double margin_mm = tiling.settings.margin_mm;
  const double width_mm = tiling.grid.sheet_width_mm - 2.0 * margin_mm;
  const double height_mm = tiling.grid.sheet_height_mm - 2.0 * margin_mm;
  // The edge of the printable area: where this sheet is trimmed to lie over its neighbour.
  cairo_set_source_rgb(cr, 0.6, 0.6, 0.6);
  cairo_set_line_width(cr, 0.1);
  cairo_rectangle(cr, margin_mm, margin_mm, width_mm, height_mm);
  cairo_stroke(cr);
  cairo_rectangle(cr, margin_mm, margin_mm, width_mm, height_mm);
  cairo_clip(cr);

  const MeasureSystem system = content.unit.system;
  drawGrid(cr, view, gridPitchMm(system), system == MeasureSystem::Metric ? 10 : 2);
  const bool first = row == 0 && column == 0;
  if (set == SheetSet::Petal) {
    drawPetal(cr, view, *content.petals);
    drawRegistrationMarks(cr, view, tiling, row, column);
    cairo_reset_clip(cr);
    drawFurniture(cr, tiling, furnitureAmong(tiling, row, column, system, pathPoints({content.petals->outline})), row,
                  column, "petal ", system, first ? content.petals->title_lines : std::vector<std::string>{});
  } else {
    drawTemplate(cr, view, content, drawingExtent(content));
    drawRegistrationMarks(cr, view, tiling, row, column);
    cairo_reset_clip(cr);
    drawFurniture(cr, tiling, furnitureAmong(tiling, row, column, system, drawnPoints(content)), row, column, "",
                  system, first ? content.title_lines : std::vector<std::string>{});
  }
}

// The sheet set, row and column of the sheet numbered `index` from 0.
struct SheetPlace {
  SheetSet set = SheetSet::Template;
  int row = 0;
  int column = 0;
};

SheetPlace sheetPlace(const TemplatePlan& plan, long long index) {
  SheetSet set = SheetSet::Template;
  const SheetGrid* grid = &plan.drawing.grid;
  if (index >= grid->count() && plan.petals) {
    index -= grid->count();
    set = SheetSet::Petal;
    grid = &plan.petals->grid;
  }
  return {set, static_cast<int>(index / grid->columns), static_cast<int>(index % grid->columns)};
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
  box.right_mm = std::max(box.right_mm + kBorderMm, box.left_mm + kTitleWidthMm + 2.0 * kBorderMm);
  box.bottom_mm -= kBorderMm;
  box.top_mm += kBorderMm + kTitleBandMm;
  return box;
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
  box.right_mm = std::max(box.right_mm + kBorderMm, box.left_mm + kTitleWidthMm + 2.0 * kBorderMm);
  box.bottom_mm -= kBorderMm;
  box.top_mm += kBorderMm + kTitleBandMm;
  return box;
}

Result<TemplatePlan> planTemplate(const TemplateContent& content, const SheetSettings& settings, int max_sheets) {
  if (Status checked = checkSheetSettings(settings, calibrationBarMm(content.unit.system)); !checked) {
    return checked.failure();
  }
  TemplatePlan plan;
  plan.drawing = tileDrawing(drawingExtent(content), settings);
  plan.sheet_count = plan.drawing.grid.count();
  if (content.petals) {
    plan.petals = tileDrawing(petalExtent(*content.petals), settings);
    plan.sheet_count += plan.petals->grid.count();
  }
  if (plan.sheet_count > max_sheets) {
    const auto clamped = [](const SheetGrid& grid) {
      return grid.rows == kMostSheetsAlong || grid.columns == kMostSheetsAlong;
    };
    const bool past_counting = clamped(plan.drawing.grid) || (plan.petals && clamped(plan.petals->grid));
    const std::string needed =
        past_counting ? "over " + std::to_string(kMostSheetsAlong) : std::to_string(plan.sheet_count);
    return Failure{"--pdf: the template needs " + needed + " sheets of " +
                   settings.paper.name + ", more than the limit of " + std::to_string(max_sheets) +
                   " (--max-sheets N raises it)"};
  }
  return plan;
}

SheetFurniture templateFurniture(const TemplateContent& content, const TemplatePlan& plan, SheetSet set, int row,
                                 int column) {
  if (set == SheetSet::Petal && content.petals && plan.petals) {
    return furnitureAmong(*plan.petals, row, column, content.unit.system, pathPoints({content.petals->outline}));
  }
  return furnitureAmong(plan.drawing, row, column, content.unit.system, drawnPoints(content));
}

long long templateSheetCount(const TemplateContent& content, const TemplatePlan& plan) {
  return plan.drawing.grid.count() + (content.petals && plan.petals ? plan.petals->grid.count() : 0);
}

SheetSize templateSheetSize(const TemplatePlan& plan, long long index) {
  const SheetPlace place = sheetPlace(plan, index);
  const SheetGrid& grid = place.set == SheetSet::Petal ? plan.petals->grid : plan.drawing.grid;
  return {grid.sheet_width_mm, grid.sheet_height_mm};
}

void drawTemplateSheet(cairo_t* cr, const TemplateContent& content, const TemplatePlan& plan, long long index) {
  const SheetPlace place = sheetPlace(plan, index);
  drawSheet(cr, content, plan, place.set, place.row, place.column);
}

void drawTemplateOverview(cairo_t* cr, const TemplateContent& content, const TemplatePlan& plan,
                          const OverviewMarks& marks) {
  const SheetTiling& tiling = plan.drawing;
  const SheetView view{tiling.covered, 0.0};
  const double line_mm = marks.thinnest_line_mm;
  cairo_set_source_rgb(cr, 1.0, 1.0, 1.0);
  cairo_rectangle(cr, 0.0, 0.0, tiling.covered.widthMm(), tiling.covered.top_mm - tiling.covered.bottom_mm);
  cairo_fill(cr);
  if (marks.sheet_grid == OverviewGrid::Shown) {
    // Each sheet's printable area, as it lies over the drawing, and its name.
    for (int row = 0; row < tiling.grid.rows; ++row) {
      for (int column = 0; column < tiling.grid.columns; ++column) {
        const RectMm window = sheetWindow(tiling, row, column);
        const PointMm corner = view.toSheet({window.left_mm, window.top_mm});
        cairo_set_source_rgb(cr, 0.55, 0.65, 0.85);
        cairo_set_line_width(cr, std::max(0.3, line_mm));
        cairo_rectangle(cr, corner.x_mm, corner.y_mm, window.widthMm(), window.top_mm - window.bottom_mm);
        cairo_stroke(cr);
        showText(cr, corner.x_mm + 4.0, corner.y_mm + 4.0 + kLabelSizeMm, kLabelSizeMm, sheetLabel(row, column),
                 CAIRO_FONT_WEIGHT_BOLD);
      }
    }
  }
  drawTemplate(cr, view, content, drawingExtent(content), line_mm);
  if (marks.receiver_diameter_mm > 0.0) {
    // The receiver at its size, round about the focus.
    const PointMm focus = view.toSheet({0.0, content.parabola.focal_mm});
    cairo_set_source_rgb(cr, 0.75, 0.1, 0.1);
    cairo_set_line_width(cr, std::max(0.2, line_mm));
    cairo_new_sub_path(cr);
    cairo_arc(cr, focus.x_mm, focus.y_mm, marks.receiver_diameter_mm / 2.0, 0.0, 2.0 * M_PI);
    cairo_stroke(cr);
  }
}

Result<std::string> renderTemplatePdf(const TemplateContent& content, const TemplatePlan& plan) {
  releaseFontsAtExit();
  std::string bytes;
  const SheetGrid& grid = plan.drawing.grid;
  std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)> surface(
      cairo_pdf_surface_create_for_stream(appendBytes, &bytes, grid.sheet_width_mm * kPointsPerMm,
                                          grid.sheet_height_mm * kPointsPerMm),
      cairo_surface_destroy);
  cairo_pdf_surface_set_metadata(surface.get(), CAIRO_PDF_METADATA_TITLE, "Full-size parabola template");
  cairo_pdf_surface_set_metadata(surface.get(), CAIRO_PDF_METADATA_CREATOR, "velquarin design");

  for (long long index = 0; index < templateSheetCount(content, plan); ++index) {
    const SheetPlace place = sheetPlace(plan, index);
    const SheetGrid& sheet = place.set == SheetSet::Petal ? plan.petals->grid : plan.drawing.grid;
    cairo_pdf_surface_set_size(surface.get(), sheet.sheet_width_mm * kPointsPerMm, sheet.sheet_height_mm * kPointsPerMm);
    cairo_t* cr = cairo_create(surface.get());
    cairo_scale(cr, kPointsPerMm, kPointsPerMm);
    drawSheet(cr, content, plan, place.set, place.row, place.column);
    cairo_show_page(cr);
    cairo_destroy(cr);
  }
  cairo_surface_finish(surface.get());
  if (const cairo_status_t status = cairo_surface_status(surface.get()); status != CAIRO_STATUS_SUCCESS) {
    return Failure{std::string("--pdf: cairo could not write the PDF: ") + cairo_status_to_string(status)};
  }
  return bytes;
}

}  // namespace velquarin::design
