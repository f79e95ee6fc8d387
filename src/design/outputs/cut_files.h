// The cut files: one outline at full size, for a laser cutter, a CNC router
// or a vinyl/plasma cutter to take as it is.
//  - SVG, drawn by cairo: width and height in mm and the viewBox in mm, the
//    outline as one hairline path of exact curves, placed a small margin
//    inside the page with y pointing down. Always mm, whatever the output
//    unit: cairo holds coordinates to 1/256 of the document's unit, which is
//    0.004 mm in mm but 0.1 mm in inches.
//  - DXF, ASCII R12: one POLYLINE on layer CUT, in the output unit, in the
//    design's own frame (vertex at the origin, the axis along +y); curves are
//    flattened so that no chord strays more than kDxfChordToleranceMm from
//    the outline.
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

Result<std::string> svgCutFile(const Path& outline_mm);
std::string dxfCutFile(const Path& outline_mm, Unit unit);

// What the options ask to be cut, in millimetres (not yet checked: see
// checkCutPlan).
CutPlan cutPlanOf(const DesignOptions& options);

// The largest piece a cut file is made for, across or along: far beyond any
// cutter's bed, and short of where the fitted and flattened curves would
// grow past all use.
inline constexpr double kMaxCutExtentMm = 1e7;

// Whether the options' cut plan makes an outline at all (checkCutPlan) and,
// with --svg or --dxf, one that fits in kMaxCutExtentMm. The failure is a
// usage error naming the option.
Status checkCutOptions(const DesignOptions& options, const Parabola& parabola);

struct CutFile {
  std::string name;
  std::string bytes;
};

// The SVG and DXF files the options ask for, worked out whole, of options
// that checkCutOptions accepted.
Result<std::vector<CutFile>> cutFiles(const DesignOptions& options, const Parabola& parabola);

}  // namespace velquarin::design
