// The outlines a builder cuts, as Paths in millimetres in the design's frame
// (vertex at the origin, x across, y up the axis towards the focus):
//  - the cut line: the parabola offset by the reflector's thickness along the
//    normal away from the focus (an offset parabola is not a parabola, so it
//    is fitted with cubic Béziers to within kFitToleranceMm);
//  - the rib: the cut line closed by straight ends at the rims and a straight
//    back edge `rib depth` below the cut line's lowest point;
//  - half of either, vertex to rim (x >= 0), the rib closed along the axis,
//    for a piece that is cut in two;
//  - one petal (gore) of a dish, laid flat with its centre line on the y axis:
//    y is the arc length s from the vertex, the half-width π·x(s)/N; or a
//    stiff petal unrolled: y along its centre line (a parabola of focal
//    length F·cos²(π/N)), the half-width its half-width seen along the axis;
//  - any of these offset outward by half the kerf, corners rounded as a
//    cutter's tool centre goes round them.
// The material is taken to lie below the cut line, so the open cut line's
// "outward" is towards the focus.
#pragma once

#include "design/model/facets.h"
#include "design/model/parabola.h"
#include "design/model/path.h"
#include "design/model/units.h"
#include "result.h"

namespace velquarin::design {

// How far a fitted curve may stray from the curve it stands for.
inline constexpr double kFitToleranceMm = 0.001;

// Which piece the cut files carry: the rib (or its cut line), or one petal.
enum class CutPiece { Rib, Petal };
// The whole rib or cut line, rim to rim, or its half right of the axis. A
// petal is always whole.
enum class CutSpan { Whole, Half };

// What is cut: everything in millimetres; 0 means none for the depth, kerf
// and hole.
struct CutPlan {
  double thickness_mm = 0.0;   // reflector thickness: the cut line's offset
  double rib_depth_mm = 0.0;   // 0: the cut line alone, open
  double kerf_mm = 0.0;        // the outline moves outward by half of it
  int petals = 0;              // dish petals, 0 for none
  double hole_radius_mm = 0.0;  // round hole at the dish's centre
  CutPiece piece = CutPiece::Rib;
  CutSpan span = CutSpan::Whole;
  PetalForm petal_form = PetalForm::Gore;
};

// The point of the parabola offset by `offset_mm` along the normal away from
// the focus, over abscissa x (negative offsets go towards the focus).
PointMm offsetPointMm(const Parabola& parabola, double offset_mm, double x_mm);

// The cut line, rim to rim, left to right: the parabola itself (exact) when
// the offset is 0, else its offset fitted to within kFitToleranceMm.
Path cutLinePath(const Parabola& parabola, double thickness_mm);

// The rib: cut line, right end, back edge, left end; closed, clockwise.
Path ribOutlinePath(const Parabola& parabola, double thickness_mm, double rib_depth_mm);

// A petal's half-width at arc length s from the vertex: π·x(s)/N.
double petalHalfWidthMm(const Parabola& parabola, int petals, double s_mm);

// One petal, closed, clockwise: from its inner end (the vertex, or the arc
// length of the hole's radius) up the left edge, across the rim end, down the
// right edge. A stiff petal's rim end is the rim circle, round to its tip,
// and its inner end at a hole the hole's circle.
Path petalOutlinePath(const Parabola& parabola, int petals, double hole_radius_mm, PetalForm form);

// The outline the cut files carry: the petal with CutPiece::Petal, else the
// rib with a rib depth, else the cut line, of the plan's span; offset outward
// by kerf/2 (a half rib's edge along the axis too).
Path cutOutlinePath(const Parabola& parabola, const CutPlan& plan);

// Whether the plan makes an outline at all; the failure names the option and
// gives lengths in `unit`.
Status checkCutPlan(const Parabola& parabola, const CutPlan& plan, Unit unit = Unit::Millimetre);

}  // namespace velquarin::design
