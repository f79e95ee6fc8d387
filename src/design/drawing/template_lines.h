// The lines the template draws, from the cut outlines: the parabola alone,
// or with a thickness the cut line (or the rib's outline) to cut along and the
// parabola to check against; all of it or the half right of the axis.
#pragma once

#include <vector>

#include "design/drawing/template_pdf.h"
#include "design/model/facets.h"
#include "design/model/parabola.h"
#include "design/model/path.h"

namespace velquarin::design {

struct TemplateLines {
  std::vector<Path> cut_lines;
  std::vector<Path> guide_lines;
};

// A thickness or rib depth of 0 means none.
TemplateLines templateLines(const Parabola& parabola, CurveSpan span, double thickness_mm, double rib_depth_mm);

// One petal of a dish of `petals`, laid flat, from the hole's edge (0: none).
Path petalOutline(const Parabola& parabola, int petals, double hole_radius_mm, PetalForm form);

// The part of a path on the positive side of the axis (x ≥ 0), for drawing
// half of a symmetric outline: an open path from where it crosses the axis
// on, a closed one cut along the axis and closed there.
Path rightHalf(const Path& path);

}  // namespace velquarin::design
