// The cut files: what a builder cuts, at full size, for a laser cutter, a
// CNC router or a vinyl/plasma cutter to take as it is. They hold a drawing
// of named layers: the one outline (rib, cut line or petal) on layer CUT; or,
// for petals on --stock, all the petals on CUT and each stock sheet's edge,
// a line not to be cut, on a layer of its own (SHEET-1, SHEET-2...); with
// flat strips on a trough's rib, a tick at each strip edge on STRIP-TICKS,
// drawn, never cut.
//  - SVG, drawn by cairo: width and height in mm and the viewBox in mm, each
//    layer a group whose id is the layer's name in lower case, each outline
//    one hairline path of exact curves, placed a small margin inside the page
//    with y pointing down. Always mm, whatever the output unit: cairo holds
//    coordinates to 1/256 of the document's unit, which is 0.004 mm in mm but
//    0.1 mm in inches.
//  - DXF, ASCII R12: each layer a layer, each outline one POLYLINE, in the
//    output unit; a single outline in the design's own frame (vertex at the
//    origin, the axis along +y), sheets with the first one's lower left
//    corner at the origin. Curves are flattened so that no chord strays more
//    than kDxfChordToleranceMm from the outline.
// Both return the whole file's bytes, to be written whole or not at all.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "design/drawing/outlines.h"
#include "design/model/options.h"
#include "design/model/path.h"
#include "design/model/units.h"
#include "result.h"

namespace velquarin::design {

// A chord's allowance for the flattened curve; with the fitted curves' own
// allowance (kFitToleranceMm) it stays well inside 0.01 mm of the true outline.
inline constexpr double kDxfChordToleranceMm = 0.005;

// The outline's vertices, curves flattened: no chord strays more than
// `tolerance_mm` from its cubic. Closed paths do not repeat the start.
std::vector<PointMm> flattenPath(const Path& path, double tolerance_mm);

// What a line is for: cut along it, or show the edge of a stock sheet or mark
// where a mirror strip's edge goes, each drawn in a colour of its own so that
// a cutter's driver can leave it out.
enum class LineRole { Cut, SheetEdge, Mark };

struct CutLayer {
  std::string name;  // a DXF layer's: capitals, digits and '-'
  LineRole role = LineRole::Cut;
  std::vector<Path> paths;  // in millimetres
};

// Layers in the order they are drawn.
using CutDrawing = std::vector<CutLayer>;

Result<std::string> svgCutFile(const CutDrawing& drawing);
std::string dxfCutFile(const CutDrawing& drawing, Unit unit);

// What the options ask to be cut, in millimetres (not yet checked: see
// checkCutPlan).
CutPlan cutPlanOf(const DesignOptions& options);

// The largest piece a cut file is made for, across or along: far beyond any
// cutter's bed, and short of where the fitted and flattened curves would
// grow past all use.
inline constexpr double kMaxCutExtentMm = 1e7;

// Whether the options' cut plan makes an outline at all (checkCutPlan) and,
// with --svg or --dxf, one that fits in kMaxCutExtentMm and, with --stock,
// fits the stock, turned if need be: a petal, or at least the half of a rib.
// The failure is a usage error naming the option.
Status checkCutOptions(const DesignOptions& options, const Parabola& parabola);

// Between two petals laid on stock: the kerf, and 1 mm of stock left
// standing between the cuts.
double petalSpacingMm(const DesignOptions& options);

// The drawing the cut files hold, of options that checkCutOptions accepted.
CutDrawing cutDrawing(const DesignOptions& options, const Parabola& parabola);

struct CutFile {
  std::string name;
  std::string bytes;
};

// The SVG and DXF files the options ask for, worked out whole, of options
// that checkCutOptions accepted.
Result<std::vector<CutFile>> cutFiles(const DesignOptions& options, const Parabola& parabola);

}  // namespace velquarin::design
