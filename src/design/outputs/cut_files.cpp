#include "design/outputs/cut_files.h"

#include <cairo-svg.h>
#include <cairo.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <memory>
#include <numbers>

namespace velquarin::design {
namespace {

struct Box {
  double min_x = INFINITY;
  double min_y = INFINITY;
  double max_x = -INFINITY;
  double max_y = -INFINITY;
  void add(PointMm p) {
    min_x = std::min(min_x, p.x_mm);
    min_y = std::min(min_y, p.y_mm);
    max_x = std::max(max_x, p.x_mm);
    max_y = std::max(max_y, p.y_mm);
  }
};

// The curve lies inside the hull of its control points, so their box holds it.
Box boxOf(const Path& path) {
  Box box;
  box.add(path.start);
  for (const Segment& s : path.segments) {
    if (s.kind == SegmentKind::Cubic) {
      box.add(s.control1);
      box.add(s.control2);
    }
    box.add(s.end);
  }
  return box;
}

// A space around the outline on the SVG page, so the hairline is not cut off.
constexpr double kSvgMarginMm = 5.0;
// 0.001 in: what laser drivers that vector-cut only hairlines take as one.
constexpr double kSvgLineWidthMm = 0.0254;

cairo_status_t appendBytes(void* closure, const unsigned char* data, unsigned int length) {
  static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
  return CAIRO_STATUS_SUCCESS;
}

// DXF group code and value, one line each; the code right-aligned in three
// columns as AutoCAD writes it.
void group(std::string& out, int code, std::string_view value) {
  const std::string digits = std::to_string(code);
  out.append(digits.size() < 3 ? 3 - digits.size() : 0, ' ');
  out += digits;
  out += '\n';
  out += value;
  out += '\n';
}

// A coordinate in plain decimal to a ten-thousandth of a millimetre or finer.
class Coordinates {
 public:
  explicit Coordinates(Unit unit)
      : mm_per_unit_(mmPerUnit(unit)),
        decimals_(std::max(1, static_cast<int>(std::ceil(std::log10(mm_per_unit_ / 1e-4) - 1e-9)))) {}

  std::string text(double mm) const {
    char buffer[64];
    const auto [end, error] =
        std::to_chars(buffer, buffer + sizeof buffer, mm / mm_per_unit_, std::chars_format::fixed, decimals_);
    if (error != std::errc{}) return "0";
    const char* last = end;
    if (std::find(static_cast<const char*>(buffer), last, '.') != last) {
      while (last[-1] == '0') --last;
      if (last[-1] == '.') --last;
    }
    const std::string_view digits(buffer, static_cast<std::size_t>(last - buffer));
    return std::string(digits == "-0" ? "0" : digits);
  }

 private:
  double mm_per_unit_ = 1.0;
  int decimals_ = 4;
};

// AutoCAD's drawing-units codes.
int insunitsCode(Unit unit) {
  switch (unit) {
    case Unit::Inch: return 1;
    case Unit::Foot: return 2;
    case Unit::Millimetre: return 4;
    case Unit::Centimetre: return 5;
    case Unit::Metre: return 6;
  }
  return 0;
}

void point(std::string& out, const Coordinates& c, int code, PointMm p) {
  group(out, code, c.text(p.x_mm));
  group(out, code + 10, c.text(p.y_mm));
  group(out, code + 20, "0");
}

}  // namespace

std::vector<PointMm> flattenPath(const Path& path, double tolerance_mm) {
  std::vector<PointMm> points{path.start};
  PointMm p0 = path.start;
  for (const Segment& s : path.segments) {
    if (s.kind == SegmentKind::Cubic) {
      // A chord over a parameter span h strays at most h²·max|B''|/8 from the
      // cubic, and |B''| is largest at one of the ends.
      const auto second = [](PointMm a, PointMm b, PointMm c) {
        return 6.0 * std::hypot(a.x_mm - 2.0 * b.x_mm + c.x_mm, a.y_mm - 2.0 * b.y_mm + c.y_mm);
      };
      const double most = std::max(second(p0, s.control1, s.control2), second(s.control1, s.control2, s.end));
      const int chords = std::max(1, static_cast<int>(std::ceil(std::sqrt(most / (8.0 * tolerance_mm)))));
      for (int i = 1; i < chords; ++i) {
        const double t = static_cast<double>(i) / chords;
        const double u = 1.0 - t;
        const double b0 = u * u * u, b1 = 3.0 * u * u * t, b2 = 3.0 * u * t * t, b3 = t * t * t;
        points.push_back({b0 * p0.x_mm + b1 * s.control1.x_mm + b2 * s.control2.x_mm + b3 * s.end.x_mm,
                          b0 * p0.y_mm + b1 * s.control1.y_mm + b2 * s.control2.y_mm + b3 * s.end.y_mm});
      }
    }
    points.push_back(s.end);
    p0 = s.end;
  }
  if (path.closure == PathClosure::Closed && points.size() > 1 && points.back().x_mm == path.start.x_mm &&
      points.back().y_mm == path.start.y_mm) {
    points.pop_back();
  }
  return points;
}

Result<std::string> svgCutFile(const Path& outline_mm) {
  const Box box = boxOf(outline_mm);
  const double margin = kSvgMarginMm;
  const double width = (box.max_x - box.min_x) + 2.0 * margin;
  const double height = (box.max_y - box.min_y) + 2.0 * margin;
  // SVG's y runs down the page: the design's top edge goes at the top.
  const auto place = [&](PointMm p) {
    return std::pair{p.x_mm - box.min_x + margin, box.max_y - p.y_mm + margin};
  };

  std::string bytes;
  const std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)> surface(
      cairo_svg_surface_create_for_stream(appendBytes, &bytes, width, height), cairo_surface_destroy);
  cairo_svg_surface_restrict_to_version(surface.get(), CAIRO_SVG_VERSION_1_1);
  cairo_svg_surface_set_document_unit(surface.get(), CAIRO_SVG_UNIT_MM);
  const std::unique_ptr<cairo_t, decltype(&cairo_destroy)> cr(cairo_create(surface.get()), cairo_destroy);
  cairo_t* c = cr.get();
  cairo_new_path(c);
  const auto [x0, y0] = place(outline_mm.start);
  cairo_move_to(c, x0, y0);
  for (const Segment& s : outline_mm.segments) {
    const auto [x, y] = place(s.end);
    if (s.kind == SegmentKind::Line) {
      cairo_line_to(c, x, y);
    } else {
      const auto [x1, y1] = place(s.control1);
      const auto [x2, y2] = place(s.control2);
      cairo_curve_to(c, x1, y1, x2, y2, x, y);
    }
  }
  if (outline_mm.closure == PathClosure::Closed) cairo_close_path(c);
  cairo_set_source_rgb(c, 0.0, 0.0, 0.0);
  cairo_set_line_width(c, kSvgLineWidthMm);
  cairo_set_line_join(c, CAIRO_LINE_JOIN_ROUND);
  cairo_stroke(c);
  const cairo_status_t drawn = cairo_status(c);
  cairo_surface_finish(surface.get());
  const cairo_status_t status = drawn != CAIRO_STATUS_SUCCESS ? drawn : cairo_surface_status(surface.get());
  if (status != CAIRO_STATUS_SUCCESS) {
    return Failure{std::string("--svg: cairo could not draw the outline: ") + cairo_status_to_string(status)};
  }
  // cairo numbers its surfaces across the process ("surface1", "surface64"…):
  // the file is the same whatever was drawn before it in the same run.
  constexpr std::string_view kGroup = "<g id=\"surface";
  if (const std::size_t at = bytes.find(kGroup); at != std::string::npos) {
    const std::size_t digits = at + kGroup.size();
    const std::size_t end = bytes.find('"', digits);
    if (end != std::string::npos) bytes = bytes.substr(0, digits) + "1" + bytes.substr(end);
  }
  return bytes;
}

std::string dxfCutFile(const Path& outline_mm, Unit unit) {
  const std::vector<PointMm> vertices = flattenPath(outline_mm, kDxfChordToleranceMm);
  const Coordinates c(unit);
  Box box;
  for (const PointMm p : vertices) box.add(p);

  std::string out;
  out.reserve(64 * vertices.size() + 1024);
  group(out, 0, "SECTION");
  group(out, 2, "HEADER");
  group(out, 9, "$ACADVER");
  group(out, 1, "AC1009");
  group(out, 9, "$INSBASE");
  point(out, c, 10, {});
  group(out, 9, "$EXTMIN");
  point(out, c, 10, {box.min_x, box.min_y});
  group(out, 9, "$EXTMAX");
  point(out, c, 10, {box.max_x, box.max_y});
  // Not an R12 variable, but read by the programs that take R12 files and
  // know drawing units; the others pass over it.
  group(out, 9, "$INSUNITS");
  group(out, 70, std::to_string(insunitsCode(unit)));
  group(out, 0, "ENDSEC");

  group(out, 0, "SECTION");
  group(out, 2, "TABLES");
  group(out, 0, "TABLE");
  group(out, 2, "LTYPE");
  group(out, 70, "1");
  group(out, 0, "LTYPE");
  group(out, 2, "CONTINUOUS");
  group(out, 70, "0");
  group(out, 3, "Solid line");
  group(out, 72, "65");
  group(out, 73, "0");
  group(out, 40, "0.0");
  group(out, 0, "ENDTAB");
  group(out, 0, "TABLE");
  group(out, 2, "LAYER");
  group(out, 70, "2");
  for (const char* layer : {"0", "CUT"}) {  // layer 0 is every drawing's own; some readers look for it
    group(out, 0, "LAYER");
    group(out, 2, layer);
    group(out, 70, "0");
    group(out, 62, "7");
    group(out, 6, "CONTINUOUS");
  }
  group(out, 0, "ENDTAB");
  group(out, 0, "ENDSEC");

  group(out, 0, "SECTION");
  group(out, 2, "ENTITIES");
  group(out, 0, "POLYLINE");
  group(out, 8, "CUT");
  group(out, 66, "1");
  point(out, c, 10, {});
  group(out, 70, outline_mm.closure == PathClosure::Closed ? "1" : "0");
  for (const PointMm p : vertices) {
    group(out, 0, "VERTEX");
    group(out, 8, "CUT");
    point(out, c, 10, p);
  }
  group(out, 0, "SEQEND");
  group(out, 8, "CUT");
  group(out, 0, "ENDSEC");
  group(out, 0, "EOF");
  return out;
}

CutPlan cutPlanOf(const DesignOptions& options) {
  CutPlan plan;
  plan.thickness_mm = options.thickness_mm.value_or(0.0);
  plan.rib_depth_mm = options.rib_depth_mm.value_or(0.0);
  plan.kerf_mm = options.kerf_mm;
  plan.petals = options.petals.value_or(0);
  plan.hole_radius_mm = options.hole_diameter_mm.value_or(0.0) / 2.0;
  plan.piece = options.pattern == CutPattern::Petals ? CutPiece::Petal : CutPiece::Rib;
  return plan;
}

Status checkCutOptions(const DesignOptions& options, const Parabola& parabola) {
  const CutPlan plan = cutPlanOf(options);
  if (Status checked = checkCutPlan(parabola, plan, options.unit); !checked) return checked;
  if (!options.svg_file && !options.dxf_file) return Done{};
  // Bounds of the outline, a little generous: the cut line reaches at most T
  // beyond the rims.
  const double a = parabola.half_width_mm;
  const double extent_mm =
      plan.piece == CutPiece::Petal
          ? std::max(arcLengthFromVertexMm(parabola, a), 2.0 * std::numbers::pi * a / plan.petals) + plan.kerf_mm
          : std::max(2.0 * (a + plan.thickness_mm), depthMm(parabola) + plan.thickness_mm + plan.rib_depth_mm) +
                plan.kerf_mm;
  if (!(extent_mm <= kMaxCutExtentMm)) {
    char text[160];
    std::snprintf(text, sizeof text, "%s: the outline would measure %.4g %s; cut files are made for pieces up to %.4g %s",
                  options.svg_file ? "--svg" : "--dxf", toUnit(extent_mm, options.unit),
                  std::string(unitName(options.unit)).c_str(), toUnit(kMaxCutExtentMm, options.unit),
                  std::string(unitName(options.unit)).c_str());
    return Failure{text};
  }
  return Done{};
}

Result<std::vector<CutFile>> cutFiles(const DesignOptions& options, const Parabola& parabola) {
  std::vector<CutFile> files;
  if (!options.svg_file && !options.dxf_file) return files;
  const Path outline = cutOutlinePath(parabola, cutPlanOf(options));
  if (options.svg_file) {
    Result<std::string> svg = svgCutFile(outline);
    if (!svg) return svg.failure();
    files.push_back({*options.svg_file, std::move(*svg)});
  }
  if (options.dxf_file) files.push_back({*options.dxf_file, dxfCutFile(outline, options.unit)});
  return files;
}

}  // namespace velquarin::design
