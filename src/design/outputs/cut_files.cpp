/*
 * Turns a design's options and parabola into the text of an SVG and a DXF cut file.
 * checkCutOptions judges whether the piece, and its sheets when a stock is given, can be drawn;
 * cutFiles then builds one CutDrawing, named layers of paths in millimetres with y upwards, and
 * hands it to each writer asked for, so both files show the same geometry. The SVG keeps curves as
 * cubics through cairo, while the DXF and the nesting take them flattened to chords. cutDrawing
 * relies on the check having passed, since petals that do not fit give an empty drawing and not a
 * failure.
 */
#include "design/outputs/cut_files.h"

#include <cairo-svg.h>
#include <cairo.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <numbers>
#include <optional>

#include "design/drawing/nesting.h"
#include "design/model/build_list.h"
#include "design/outputs/cut_parts.h"
#include "design/outputs/dxf_writer.h"

namespace velquarin::design {
namespace {

// Starts inside out, so the first point added sets all four sides. With no point added the sides
// stay infinite and max minus min means nothing.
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
    // Only a cubic's control points count: those of a line are placeholders (rectanglePath leaves
    // them empty) and would stretch the box to wherever they lie.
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

// cairo may call this many times with successive pieces of the file, so it appends. The data has
// no terminating null, hence the length; closure is the string owned by svgCutFile.
cairo_status_t appendBytes(void* closure, const unsigned char* data, unsigned int length) {
  static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
  return CAIRO_STATUS_SUCCESS;
}

// Two opposite corners of each path's box are enough to widen the whole. A layer without paths
// adds nothing.
Box boxOf(const CutDrawing& drawing) {
  Box box;
  for (const CutLayer& layer : drawing) {
    for (const Path& path : layer.paths) {
      const Box own = boxOf(path);
      box.add({own.min_x, own.min_y});
      box.add({own.max_x, own.max_y});
    }
  }
  return box;
}

// Places the control points like the ends, which carries the curve over exactly because place only
// shifts and flips. The path is left unstroked: the caller strokes each one by itself, giving the
// one element per path that groupedByLayer counts.
void tracePath(cairo_t* c, const Path& path, const std::function<std::pair<double, double>(PointMm)>& place) {
  cairo_new_path(c);
  const auto [x0, y0] = place(path.start);
  cairo_move_to(c, x0, y0);
  for (const Segment& s : path.segments) {
    const auto [x, y] = place(s.end);
    if (s.kind == SegmentKind::Line) {
      cairo_line_to(c, x, y);
    } else {
      const auto [x1, y1] = place(s.control1);
      const auto [x2, y2] = place(s.control2);
      cairo_curve_to(c, x1, y1, x2, y2, x, y);
    }
  }
  // Closing gives the last corner a join like the others; merely returning to the start would
  // leave two line ends there.
  if (path.closure == PathClosure::Closed) cairo_close_path(c);
}

std::string lowerCase(std::string text) {
  // tolower is undefined for negative values, which a plain char can hold, hence the cast to
  // unsigned char.
  for (char& ch : text) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  return text;
}

// cairo's SVG surface names no groups of its own: it writes each stroke as
// one `<path .../>` line, in the order drawn. Each layer's run of paths is
// put in a group of its own afterwards.
Result<std::string> groupedByLayer(const std::string& svg, const CutDrawing& drawing) {
  std::string out;
  // Everything before this position is already copied to out or belongs to the run being gathered.
  // With layers of 1 and 2 paths, the first group takes the first element and the second group the
  // next two.
  std::size_t at = 0;
  for (const CutLayer& layer : drawing) {
    const std::size_t first = svg.find("<path ", at);
    if (first == std::string::npos) break;
    out.append(svg, at, first - at);
    out += "<g id=\"" + lowerCase(layer.name) + "\">\n";
    at = first;
    for (std::size_t i = 0; i < layer.paths.size(); ++i) {
      const std::size_t path = svg.find("<path ", at);
      // A missing opening is carried on as npos, so the one test below catches both a missing
      // element and an unfinished one.
      const std::size_t end = path == std::string::npos ? path : svg.find("/>\n", path);
      if (end == std::string::npos) return Failure{"--svg: cairo wrote fewer paths than were drawn"};
      // Steps over the three characters of the ending searched for, so the line break stays inside
      // the group.
      at = end + 3;
    }
    out.append(svg, first, at - first);
    out += "</g>\n";
  }
  if (svg.find("<path ", at) != std::string::npos) return Failure{"--svg: cairo wrote more paths than were drawn"};
  out.append(svg, at);
  return out;
}

Path placedPath(const Path& path, const PetalPlacement& placement) {
  Path moved = path;
  moved.start = placed(path.start, placement);
  for (Segment& s : moved.segments) {
    s.control1 = placed(s.control1, placement);
    s.control2 = placed(s.control2, placement);
    s.end = placed(s.end, placement);
  }
  return moved;
}

// Goes up, across, down and back from the lower left corner. The last segment ends exactly on the
// start, so flattenPath drops it as a duplicate and the DXF gets four vertices, not five.
Path rectanglePath(PointMm corner, SizeMm size) {
  Path path;
  path.closure = PathClosure::Closed;
  path.start = corner;
  const double right = corner.x_mm + size.width_mm;
  const double top = corner.y_mm + size.height_mm;
  for (const PointMm p : {PointMm{corner.x_mm, top}, PointMm{right, top}, PointMm{right, corner.y_mm}, corner}) {
    path.segments.push_back({SegmentKind::Line, {}, {}, p});
  }
  return path;
}

std::string sizeText(SizeMm size, Unit unit) {
  char text[96];
  std::snprintf(text, sizeof text, "%.2f x %.2f %s", toUnit(size.width_mm, unit), toUnit(size.height_mm, unit),
                std::string(unitName(unit)).c_str());
  return text;
}

// Both checkCutOptions and cutDrawing nest through here, so the same options and petal give the
// check and the drawing the same arguments. The tolerance that flattens the petal is also passed
// on to the nesting.
std::optional<PetalNesting> nestingOf(const DesignOptions& options, const Path& petal, SizeMm stock) {
  return nestPetals(flattenPath(petal, kDxfChordToleranceMm), options.petals.value_or(0), stock,
                    petalSpacingMm(options), kDxfChordToleranceMm);
}

}  // namespace

// Gives the start, then the points of each segment in order. tolerance_mm must be above zero, as
// it divides below.
std::vector<PointMm> flattenPath(const Path& path, double tolerance_mm) {
  std::vector<PointMm> points{path.start};
  PointMm p0 = path.start;
  for (const Segment& s : path.segments) {
    if (s.kind == SegmentKind::Cubic) {
      // A chord over a parameter span h strays at most h²·max|B''|/8 from the
      // cubic, and |B''| is largest at one of the ends.
      const auto second = [](PointMm a, PointMm b, PointMm c) {
        // Six times the second difference of three successive control points is B'' at that end of
        // the cubic: the first three give t = 0, the last three t = 1.
        return 6.0 * std::hypot(a.x_mm - 2.0 * b.x_mm + c.x_mm, a.y_mm - 2.0 * b.y_mm + c.y_mm);
      };
      const double most = std::max(second(p0, s.control1, s.control2), second(s.control1, s.control2, s.end));
      // Solves the bound for the number of equal spans. With most = 60 and a tolerance of 0.01,
      // sqrt(60 / 0.08) is 27.4, so 28 chords. A cubic with no bend gives 0, and still needs one
      // chord.
      const int chords = std::max(1, static_cast<int>(std::ceil(std::sqrt(most / (8.0 * tolerance_mm)))));
      // Inner points only: the start is already in the list, and the end is added below from its
      // own coordinates, free of rounding, so that a closed path can match its start exactly.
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
  // A closed path implies its last edge, so a repeated start would make an edge of no length. The
  // comparison is exact: an end that differs at all from the start is kept.
  if (path.closure == PathClosure::Closed && points.size() > 1 && points.back().x_mm == path.start.x_mm &&
      points.back().y_mm == path.start.y_mm) {
    points.pop_back();
  }
  return points;
}

Result<std::string> svgCutFile(const CutDrawing& drawing) {
  const Box box = boxOf(drawing);
  const double margin = kSvgMarginMm;
  const double width = (box.max_x - box.min_x) + 2.0 * margin;
  const double height = (box.max_y - box.min_y) + 2.0 * margin;
  // SVG's y runs down the page: the design's top edge goes at the top.
  const auto place = [&](PointMm p) {
    // With a box from (-100, 0) to (100, 25) the page is 210 by 35; the point (-100, 25) lands on
    // (5, 5) and (100, 0) on (205, 30).
    return std::pair{p.x_mm - box.min_x + margin, box.max_y - p.y_mm + margin};
  };

  // Declared before the surface so that it outlives it: cairo writes into this string until the
  // surface is finished. The context, declared last, is released first.
  std::string bytes;
  const std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)> surface(
      cairo_svg_surface_create_for_stream(appendBytes, &bytes, width, height), cairo_surface_destroy);
  cairo_svg_surface_restrict_to_version(surface.get(), CAIRO_SVG_VERSION_1_1);
  // Makes the page's width and height count as millimetres, so the outline comes out at full size.
  cairo_svg_surface_set_document_unit(surface.get(), CAIRO_SVG_UNIT_MM);
  const std::unique_ptr<cairo_t, decltype(&cairo_destroy)> cr(cairo_create(surface.get()), cairo_destroy);
  cairo_t* c = cr.get();
  cairo_set_line_width(c, kSvgLineWidthMm);
  cairo_set_line_join(c, CAIRO_LINE_JOIN_ROUND);
  for (const CutLayer& layer : drawing) {
    // Black to cut, blue for a sheet's edge, red for a mark.
    switch (layer.role) {
      case LineRole::Cut: cairo_set_source_rgb(c, 0.0, 0.0, 0.0); break;
      case LineRole::SheetEdge: cairo_set_source_rgb(c, 0.0, 0.0, 1.0); break;
      case LineRole::Mark: cairo_set_source_rgb(c, 1.0, 0.0, 0.0); break;
    }
    for (const Path& path : layer.paths) {
      tracePath(c, path, place);
      cairo_stroke(c);
    }
  }
  // cairo keeps the first error on the context and ignores the drawing calls after it, so one test
  // after the loop covers them all.
  const cairo_status_t drawn = cairo_status(c);
  // The stream is complete only once the surface is finished. Its status is read afterwards, so a
  // failure while finishing is caught too.
  cairo_surface_finish(surface.get());
  const cairo_status_t status = drawn != CAIRO_STATUS_SUCCESS ? drawn : cairo_surface_status(surface.get());
  if (status != CAIRO_STATUS_SUCCESS) {
    return Failure{std::string("--svg: cairo could not draw the outline: ") + cairo_status_to_string(status)};
  }
  // cairo numbers its surfaces across the process ("surface1", "surface64"…):
  // the file is the same whatever was drawn before it in the same run.
  constexpr std::string_view kGroup = "<g id=\"surface";
  // Changes only the number, "surface64" to "surface1", and leaves the bytes as they are when the
  // group is not found.
  if (const std::size_t at = bytes.find(kGroup); at != std::string::npos) {
    const std::size_t digits = at + kGroup.size();
    const std::size_t end = bytes.find('"', digits);
    if (end != std::string::npos) bytes = bytes.substr(0, digits) + "1" + bytes.substr(end);
  }
  return groupedByLayer(bytes, drawing);
}

// Flattens every path before writing, because the header comes first and needs the extent of all
// of them. The points are kept by layer and path, in the drawing's own order, for the second pass.
std::string dxfCutFile(const CutDrawing& drawing, Unit unit) {
  std::vector<std::vector<std::vector<PointMm>>> vertices;
  DxfExtent extent{{INFINITY, INFINITY}, {-INFINITY, -INFINITY}};
  std::vector<DxfLayer> layers;
  for (const CutLayer& layer : drawing) {
    // The role picks this number as it picks the stroke's colour in svgCutFile. A new role would
    // fall into the last case here without notice, so change both places together.
    layers.push_back({layer.name, layer.role == LineRole::Cut ? 7 : layer.role == LineRole::SheetEdge ? 5 : 1});
    std::vector<std::vector<PointMm>>& own = vertices.emplace_back();
    for (const Path& path : layer.paths) {
      own.push_back(flattenPath(path, kDxfChordToleranceMm));
      // Measured on the flattened points, the ones written out, and not on control points, which
      // can lie outside the curve.
      for (const PointMm p : own.back()) {
        extent.low = {std::min(extent.low.x_mm, p.x_mm), std::min(extent.low.y_mm, p.y_mm)};
        extent.high = {std::max(extent.high.x_mm, p.x_mm), std::max(extent.high.y_mm, p.y_mm)};
      }
    }
  }
  DxfWriter dxf(unit);
  dxf.header(extent);
  dxf.tables(layers);
  dxf.beginEntities();
  for (std::size_t i = 0; i < drawing.size(); ++i) {
    for (std::size_t j = 0; j < drawing[i].paths.size(); ++j) {
      dxf.polyline(drawing[i].name, vertices[i][j], drawing[i].paths[j].closure);
    }
  }
  dxf.endEntities();
  // finish is called on the writer as an rvalue, so dxf is spent after this line.
  return std::move(dxf).finish();
}

// Options not given become 0. A rib depth of 0 stands for a bare cut line, as the wording in
// checkCutOptions shows. The hole is given by diameter but planned by radius: 6 mm becomes 3 mm.
CutPlan cutPlanOf(const DesignOptions& options) {
  CutPlan plan;
  plan.thickness_mm = options.thickness_mm.value_or(0.0);
  plan.rib_depth_mm = options.rib_depth_mm.value_or(0.0);
  plan.kerf_mm = options.kerf_mm;
  plan.petals = options.petals.value_or(0);
  plan.hole_radius_mm = options.hole_diameter_mm.value_or(0.0) / 2.0;
  plan.piece = options.pattern == CutPattern::Petals ? CutPiece::Petal : CutPiece::Rib;
  plan.span = options.extent == Extent::Half ? CutSpan::Half : CutSpan::Whole;
  if (options.facets && options.facets->kind == FacetKind::Petals) plan.petal_form = PetalForm::Stiff;
  return plan;
}

Status checkCutOptions(const DesignOptions& options, const Parabola& parabola) {
  const CutPlan plan = cutPlanOf(options);
  if (Status checked = checkCutPlan(parabola, plan, options.unit); !checked) return checked;
  // Size and stock matter only to a file, so neither is tested when none is asked for.
  if (!options.svg_file && !options.dxf_file) return Done{};
  // Bounds of the outline, a little generous: the cut line reaches at most T
  // beyond the rims.
  const double a = parabola.half_width_mm;
  // A petal is as long as the curve from vertex to rim and about as wide as its share of the rim:
  // with a = 500 and 12 petals, 261.8 mm. A stiff petal is measured along a parabola with its own
  // focal length. A rib spans the full width with T at both sides: a = 500 and T = 6 give 1012 mm
  // before the kerf.
  const double extent_mm =
      plan.piece == CutPiece::Petal
          ? std::max(arcLengthFromVertexMm(plan.petal_form == PetalForm::Stiff
                                               ? Parabola{stiffPetalFocalMm(parabola.focal_mm, plan.petals), a}
                                               : parabola,
                                           a),
                     2.0 * std::numbers::pi * a / plan.petals) +
                plan.kerf_mm
          : std::max(2.0 * (a + plan.thickness_mm), depthMm(parabola) + plan.thickness_mm + plan.rib_depth_mm) +
                plan.kerf_mm;
  // Written as a negated comparison so that a NaN extent is refused as well.
  if (!(extent_mm <= kMaxCutExtentMm)) {
    char text[160];
    std::snprintf(text, sizeof text, "%s: the outline would measure %.4g %s; cut files are made for pieces up to %.4g %s",
                  options.svg_file ? "--svg" : "--dxf", toUnit(extent_mm, options.unit),
                  std::string(unitName(options.unit)).c_str(), toUnit(kMaxCutExtentMm, options.unit),
                  std::string(unitName(options.unit)).c_str());
    return Failure{text};
  }
  if (!options.stock_mm) return Done{};
  const SizeMm stock = *options.stock_mm;
  if (plan.piece == CutPiece::Petal) {
    const Path petal = cutOutlinePath(parabola, plan);
    // Runs the real nesting and not an estimate, because cutDrawing has no way to report a petal
    // that does not fit.
    const std::optional<PetalNesting> nesting = nestingOf(options, petal, stock);
    if (!nesting) {
      return Failure{"--stock: the petal, " + sizeText(boundingSizeMm(petal), options.unit) +
                     ", is larger than the stock, " + sizeText(stock, options.unit) + ", either way"};
    }
    // The sheets lie in one row with a gap between neighbours, so 3 sheets take three widths and
    // two gaps.
    const SizeMm sheets{nesting->sheets * stock.width_mm + (nesting->sheets - 1) * kSheetGapMm, stock.height_mm};
    if (!(std::max(sheets.width_mm, sheets.height_mm) <= kMaxCutExtentMm)) {
      char text[200];
      std::snprintf(text, sizeof text,
                    "--stock: the petals' sheets, side by side, would measure %.4g x %.4g %s; cut files are made "
                    "for pieces up to %.4g %s",
                    toUnit(sheets.width_mm, options.unit), toUnit(sheets.height_mm, options.unit),
                    std::string(unitName(options.unit)).c_str(), toUnit(kMaxCutExtentMm, options.unit),
                    std::string(unitName(options.unit)).c_str());
      return Failure{text};
    }
    return Done{};
  }
  // A rib too large for the stock is cut in halves (--half, which the report
  // advises); only a half too large leaves nothing to cut.
  CutPlan half = plan;
  // Set on a copy, so a whole rib is judged by its half whatever span was asked for.
  half.span = CutSpan::Half;
  const SizeMm half_size = boundingSizeMm(cutOutlinePath(parabola, half));
  if (fitOnStock(half_size, stock) == StockFit::TooLarge) {
    return Failure{std::string("--stock: even half the ") + (plan.rib_depth_mm > 0.0 ? "rib" : "cut line") + ", " +
                   sizeText(half_size, options.unit) + ", is larger than the stock, " + sizeText(stock, options.unit) +
                   ", either way"};
  }
  return Done{};
}

// Grows with the kerf: 0.2 mm of kerf leaves 1.2 mm between petals.
double petalSpacingMm(const DesignOptions& options) { return options.kerf_mm + 1.0; }

CutDrawing cutDrawing(const DesignOptions& options, const Parabola& parabola) {
  const CutPlan plan = cutPlanOf(options);
  const Path outline = cutOutlinePath(parabola, plan);
  CutLayer cut{"CUT", LineRole::Cut, {}};
  // Without a stock a petal is drawn once, however many the design has; copies appear only when
  // there are sheets to lay them on.
  if (plan.piece != CutPiece::Petal || !options.stock_mm) {
    cut.paths.push_back(outline);
    CutDrawing drawing{cut};
    if (options.facets && options.facets->kind == FacetKind::Strip && options.shape == Shape::Trough) {
      // The ticks follow the span of the outline, so a half drawing gets none on the side it
      // leaves out.
      const TickSides sides = options.extent == Extent::Half ? TickSides::RightHalf : TickSides::Both;
      drawing.push_back({"STRIP-TICKS", LineRole::Mark,
                         stripTickPaths(parabola, stripLayout(parabola, options.facets->size_mm), sides)});
    }
    return drawing;
  }
  // checkCutOptions found that the petals fit.
  const std::optional<PetalNesting> nesting = nestingOf(options, outline, *options.stock_mm);
  if (!nesting) return {};
  for (const PetalPlacement& placement : nesting->placements) cut.paths.push_back(placedPath(outline, placement));
  CutDrawing drawing{cut};
  // The sheets' edges come after the cut layer, each on a layer of its own numbered from 1.
  for (std::size_t i = 0; i < nesting->sheet_corners.size(); ++i) {
    drawing.push_back({"SHEET-" + std::to_string(i + 1), LineRole::SheetEdge,
                       {rectanglePath(nesting->sheet_corners[i], *options.stock_mm)}});
  }
  return drawing;
}

// No file asked for is a success with an empty list. If the SVG fails, the whole call fails and no
// DXF is built.
Result<std::vector<CutFile>> cutFiles(const DesignOptions& options, const Parabola& parabola) {
  std::vector<CutFile> files;
  if (!options.svg_file && !options.dxf_file) return files;
  const CutDrawing drawing = cutDrawing(options, parabola);
  if (options.svg_file) {
    Result<std::string> svg = svgCutFile(drawing);
    if (!svg) return svg.failure();
    files.push_back({*options.svg_file, std::move(*svg)});
  }
  if (options.dxf_file) files.push_back({*options.dxf_file, dxfCutFile(drawing, options.unit)});
  return files;
}

}  // namespace velquarin::design
