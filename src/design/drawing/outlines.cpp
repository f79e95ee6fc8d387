// Offsets are fitted, not derived from Béziers: each curve is given by its
// point and first two derivatives as functions of a parameter, its offset
// point and tangent follow exactly from them, and a cubic Hermite span is
// halved until it meets its curve within kFitToleranceMm at every sample.
// Outlines are built clockwise, so "outward" is always the left-hand normal
// of the direction of travel, and the kerf's rounded corners turn clockwise.
#include "design/drawing/outlines.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <limits>
#include <numbers>
#include <string>

namespace velquarin::design {
namespace {

PointMm operator+(PointMm a, PointMm b) { return {a.x_mm + b.x_mm, a.y_mm + b.y_mm}; }
PointMm operator-(PointMm a, PointMm b) { return {a.x_mm - b.x_mm, a.y_mm - b.y_mm}; }
PointMm operator*(double k, PointMm a) { return {k * a.x_mm, k * a.y_mm}; }
double dot(PointMm a, PointMm b) { return a.x_mm * b.x_mm + a.y_mm * b.y_mm; }
double cross(PointMm a, PointMm b) { return a.x_mm * b.y_mm - a.y_mm * b.x_mm; }
double length(PointMm a) { return std::hypot(a.x_mm, a.y_mm); }
PointMm leftOf(PointMm a) { return {-a.y_mm, a.x_mm}; }

// A curve's point and its first and second derivatives at one parameter.
struct Jet {
  PointMm point{};
  PointMm d1{};
  PointMm d2{};
};
using Curve = std::function<Jet(double)>;

struct OffsetJet {
  PointMm point{};
  PointMm d1{};
};

// The point `left_mm` along the unit left normal, and its derivative.
OffsetJet offsetOf(const Jet& c, double left_mm) {
  const double speed = length(c.d1);
  const PointMm normal = (1.0 / speed) * leftOf(c.d1);
  const PointMm normal_d1 =
      (1.0 / speed) * leftOf(c.d2) - (dot(c.d1, c.d2) / (speed * speed * speed)) * leftOf(c.d1);
  return {c.point + left_mm * normal, c.d1 + left_mm * normal_d1};
}

PointMm bezierAt(PointMm p0, const Segment& s, double t) {
  const double u = 1.0 - t;
  return (u * u * u) * p0 + (3.0 * u * u * t) * s.control1 + (3.0 * u * t * t) * s.control2 +
         (t * t * t) * s.end;
}

void appendFitted(const Curve& curve, double left_mm, double t0, double t1, std::vector<Segment>& out,
                  int depth) {
  const double h = t1 - t0;
  const OffsetJet a = offsetOf(curve(t0), left_mm);
  const OffsetJet b = offsetOf(curve(t1), left_mm);
  const Segment span{SegmentKind::Cubic, a.point + (h / 3.0) * a.d1, b.point - (h / 3.0) * b.d1, b.point};
  // Far from the origin the points themselves are rounded by more than the
  // tolerance, and halving would only multiply the spans: there a span is
  // close enough at a thousand units in the last place of its coordinates.
  const double scale_mm = std::max({std::abs(a.point.x_mm), std::abs(a.point.y_mm), std::abs(b.point.x_mm),
                                    std::abs(b.point.y_mm)});
  const double tolerance_mm = std::max(kFitToleranceMm, 1000.0 * std::numeric_limits<double>::epsilon() * scale_mm);
  bool close_enough = true;
  constexpr int kSamples = 16;
  for (int i = 1; i < kSamples && close_enough; ++i) {
    const double t = static_cast<double>(i) / kSamples;
    const PointMm want = offsetOf(curve(t0 + h * t), left_mm).point;
    close_enough = length(bezierAt(a.point, span, t) - want) <= tolerance_mm;
  }
  if (close_enough || depth >= 24) {
    out.push_back(span);
    return;
  }
  const double mid = t0 + h / 2.0;
  appendFitted(curve, left_mm, t0, mid, out, depth + 1);
  appendFitted(curve, left_mm, mid, t1, out, depth + 1);
}

// The curve offset `left_mm` to its left from t0 to t1, as one run of cubics.
Path fittedOffset(const Curve& curve, double left_mm, double t0, double t1) {
  Path path;
  path.start = offsetOf(curve(t0), left_mm).point;
  appendFitted(curve, left_mm, t0, t1, path.segments, 0);
  return path;
}

PointMm mirrored(PointMm p) { return {-p.x_mm, p.y_mm}; }

// The same points traversed the other way.
Path reversed(const Path& path) {
  Path back;
  back.closure = path.closure;
  back.start = path.segments.empty() ? path.start : path.segments.back().end;
  for (std::size_t i = path.segments.size(); i-- > 0;) {
    const Segment& s = path.segments[i];
    const PointMm begin = i == 0 ? path.start : path.segments[i - 1].end;
    back.segments.push_back({s.kind, s.control2, s.control1, begin});
  }
  return back;
}

Path mirroredPath(const Path& path) {
  Path m;
  m.closure = path.closure;
  m.start = mirrored(path.start);
  for (const Segment& s : path.segments) {
    m.segments.push_back({s.kind, mirrored(s.control1), mirrored(s.control2), mirrored(s.end)});
  }
  return m;
}

// The piece an outline is built from: a run of segments, and the outward
// (left) unit normals at its two ends.
struct Piece {
  Path path;
  PointMm normal_start{};
  PointMm normal_end{};
};

Piece linePiece(PointMm from, PointMm to) {
  const PointMm d = to - from;
  const PointMm normal = (1.0 / length(d)) * leftOf(d);
  Piece piece;
  piece.path.start = from;
  piece.path.segments.push_back({SegmentKind::Line, {}, {}, to});
  piece.normal_start = normal;
  piece.normal_end = normal;
  return piece;
}

PointMm unitLeftNormal(const Curve& curve, double t) {
  const PointMm d1 = curve(t).d1;
  return (1.0 / length(d1)) * leftOf(d1);
}

// The curve offset `left_mm` to its left; the normals are the curve's, which
// its offsets share.
Piece curvePiece(const Curve& curve, double left_mm, double t0, double t1) {
  return {fittedOffset(curve, left_mm, t0, t1), unitLeftNormal(curve, t0), unitLeftNormal(curve, t1)};
}

Piece moved(Piece piece, PointMm by) {
  piece.path.start = piece.path.start + by;
  for (Segment& s : piece.path.segments) {
    s.control1 = s.control1 + by;
    s.control2 = s.control2 + by;
    s.end = s.end + by;
  }
  return piece;
}

// A clockwise arc of radius r about `centre`, from the direction `from` to
// `to` (unit vectors), as cubics of at most 45° each.
void appendArc(PointMm centre, double r, PointMm from, PointMm to, std::vector<Segment>& out) {
  double sweep = -std::atan2(cross(from, to), dot(from, to));  // clockwise is positive
  if (sweep <= 0.0) return;
  const int pieces = static_cast<int>(std::ceil(sweep / (std::numbers::pi / 4.0)));
  const double step = sweep / pieces;
  const double handle = 4.0 / 3.0 * std::tan(step / 4.0) * r;
  double angle = std::atan2(from.y_mm, from.x_mm);
  for (int i = 0; i < pieces; ++i) {
    const PointMm u0{std::cos(angle), std::sin(angle)};
    angle -= step;
    const PointMm u1{std::cos(angle), std::sin(angle)};
    // Tangents of a clockwise arc point to the right of the radius.
    out.push_back({SegmentKind::Cubic, centre + r * u0 - handle * leftOf(u0), centre + r * u1 + handle * leftOf(u1),
                   centre + r * u1});
  }
}

// Joins clockwise pieces, each meeting the next at a convex corner, into one
// closed outline offset outward by `out_mm`: straight pieces move along their
// normal, curved ones were fitted at their offset already, and each corner
// becomes an arc about the original corner point.
Path closedOutline(const std::vector<Piece>& pieces, const std::vector<Piece>& offset_pieces, double out_mm) {
  Path outline;
  outline.closure = PathClosure::Closed;
  outline.start = offset_pieces.front().path.start;
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    const Piece& here = offset_pieces[i];
    outline.segments.insert(outline.segments.end(), here.path.segments.begin(), here.path.segments.end());
    if (out_mm > 0.0) {
      const Piece& next = pieces[(i + 1) % pieces.size()];
      appendArc(next.path.start, out_mm, here.normal_end, next.normal_start, outline.segments);
    }
  }
  // The last arc ends on the start; make it exactly so.
  if (!outline.segments.empty()) outline.segments.back().end = outline.start;
  return outline;
}

Curve parabolaCurve(const Parabola& parabola) {
  const double f = parabola.focal_mm;
  return [f](double x) {
    return Jet{{x, x * x / (4.0 * f)}, {1.0, x / (2.0 * f)}, {0.0, 1.0 / (2.0 * f)}};
  };
}

// The petal's left edge, (−w(s), s), s increasing.
Curve petalLeftEdge(const Parabola& parabola, int petals) {
  const double f = parabola.focal_mm;
  const double k = std::numbers::pi / petals;
  return [parabola, f, k](double s) {
    const double x = abscissaAtArcLengthMm(parabola, s);
    const double u = x / (2.0 * f);
    const double c = 1.0 / std::sqrt(1.0 + u * u);  // dx/ds
    const double c2 = -u * c * c * c * c / (2.0 * f);  // d²x/ds²
    return Jet{{-k * x, s}, {-k * c, 1.0}, {-k * c2, 0.0}};
  };
}

// The right half of the cut line, vertex to rim, shifted `left_mm` towards
// the focus.
Piece halfCutLinePiece(const Parabola& parabola, double left_mm) {
  const Curve curve = parabolaCurve(parabola);
  const double a = parabola.half_width_mm;
  const Path right = left_mm == 0.0 ? parabolaPath(parabola, 0.0, a, 2)
                                    : fittedOffset(curve, left_mm, 0.0, a);
  return {right, unitLeftNormal(curve, 0.0), unitLeftNormal(curve, a)};
}

// The whole cut line as one piece: the right half and its mirror image, so
// that both halves are exactly alike.
Piece cutLinePiece(const Parabola& parabola, double left_mm) {
  const Piece right = halfCutLinePiece(parabola, left_mm);
  Path whole = reversed(mirroredPath(right.path));
  whole.segments.insert(whole.segments.end(), right.path.segments.begin(), right.path.segments.end());
  return {whole, unitLeftNormal(parabolaCurve(parabola), -parabola.half_width_mm), right.normal_end};
}

struct RibCorners {
  PointMm left_top{};
  PointMm right_top{};
  PointMm right_bottom{};
  PointMm left_bottom{};
};

RibCorners ribCorners(const Parabola& parabola, double thickness_mm, double rib_depth_mm) {
  const PointMm right_top = offsetPointMm(parabola, thickness_mm, parabola.half_width_mm);
  const double back_y = -thickness_mm - rib_depth_mm;
  return {mirrored(right_top), right_top, {right_top.x_mm, back_y}, {-right_top.x_mm, back_y}};
}

Path ribOutline(const Parabola& parabola, double thickness_mm, double rib_depth_mm, double out_mm) {
  const RibCorners c = ribCorners(parabola, thickness_mm, rib_depth_mm);
  std::vector<Piece> pieces{cutLinePiece(parabola, -thickness_mm), linePiece(c.right_top, c.right_bottom),
                            linePiece(c.right_bottom, c.left_bottom), linePiece(c.left_bottom, c.left_top)};
  std::vector<Piece> offset{cutLinePiece(parabola, out_mm - thickness_mm)};
  for (std::size_t i = 1; i < pieces.size(); ++i) {
    offset.push_back(moved(pieces[i], out_mm * pieces[i].normal_start));
  }
  return closedOutline(pieces, offset, out_mm);
}

// The rib's right half: the cut line from the vertex, the right end, the back
// edge to the axis and up the axis to the vertex; the axis edge is a cut
// like the others, so the kerf moves it outward too.
Path halfRibOutline(const Parabola& parabola, double thickness_mm, double rib_depth_mm, double out_mm) {
  const RibCorners c = ribCorners(parabola, thickness_mm, rib_depth_mm);
  const PointMm axis_bottom{0.0, c.right_bottom.y_mm};
  const PointMm vertex{0.0, -thickness_mm};
  std::vector<Piece> pieces{halfCutLinePiece(parabola, -thickness_mm), linePiece(c.right_top, c.right_bottom),
                            linePiece(c.right_bottom, axis_bottom), linePiece(axis_bottom, vertex)};
  std::vector<Piece> offset{halfCutLinePiece(parabola, out_mm - thickness_mm)};
  for (std::size_t i = 1; i < pieces.size(); ++i) {
    offset.push_back(moved(pieces[i], out_mm * pieces[i].normal_start));
  }
  return closedOutline(pieces, offset, out_mm);
}

Path petalOutline(const Parabola& parabola, int petals, double hole_radius_mm, double out_mm) {
  const Curve edge = petalLeftEdge(parabola, petals);
  const double s0 = arcLengthFromVertexMm(parabola, hole_radius_mm);
  const double s1 = arcLengthFromVertexMm(parabola, parabola.half_width_mm);
  // The right edge is the left one mirrored, traversed downwards.
  const auto sides = [&](double offset_mm) {
    const Piece left = curvePiece(edge, offset_mm, s0, s1);
    const Piece right{reversed(mirroredPath(left.path)), mirrored(left.normal_end), mirrored(left.normal_start)};
    return std::pair{left, right};
  };
  const auto [left, right] = sides(0.0);
  const auto [left_out, right_out] = sides(out_mm);
  const PointMm top_left = left.path.segments.back().end;
  const Piece top = linePiece(top_left, mirrored(top_left));
  std::vector<Piece> pieces{left, top, right};
  std::vector<Piece> offset{left_out, moved(top, out_mm * top.normal_start), right_out};
  if (hole_radius_mm > 0.0) {
    const Piece bottom = linePiece(right.path.segments.back().end, left.path.start);
    pieces.push_back(bottom);
    offset.push_back(moved(bottom, out_mm * bottom.normal_start));
  }
  return closedOutline(pieces, offset, out_mm);
}

// The stiff petal unrolled. Its centre line is the parabola of focal length
// F' = F·cos²(π/N); S(u) is the length along it out to plan distance u.
struct StiffPetal {
  double line_focal_mm = 0.0;
  double tan_half = 0.0;  // tan(π/N)
  double half_petal = 0.0;  // π/N

  double s(double u) const { return arcLengthFromVertexMm({line_focal_mm, 0.0}, u); }
  double ds(double u) const { return std::hypot(1.0, u / (2.0 * line_focal_mm)); }
  double d2s(double u) const { return u / (4.0 * line_focal_mm * line_focal_mm) / ds(u); }

  // The left seam, (−u·tan(π/N), S(u)), u increasing.
  Curve leftSeam() const {
    return [*this](double u) { return Jet{{-tan_half * u, s(u)}, {-tan_half, ds(u)}, {0.0, d2s(u)}}; };
  }
  // A circle of plan radius ρ about the axis across the petal, by the angle
  // ψ from the centre line: (±ρ·sin ψ, S(ρ·cos ψ)); `sign` +1 runs left to
  // right (the rim end), −1 right to left (a hole's end).
  Curve across(double rho_mm, double sign) const {
    return [*this, rho_mm, sign](double psi) {
      const double u = rho_mm * std::cos(psi);
      const double sin_psi = std::sin(psi);
      const double cos_psi = std::cos(psi);
      return Jet{{sign * rho_mm * sin_psi, s(u)},
                 {sign * rho_mm * cos_psi, -ds(u) * rho_mm * sin_psi},
                 {-sign * rho_mm * sin_psi, d2s(u) * rho_mm * rho_mm * sin_psi * sin_psi - ds(u) * rho_mm * cos_psi}};
    };
  }
};

Path stiffPetalOutline(const Parabola& parabola, int petals, double hole_radius_mm, double out_mm) {
  const double k = std::numbers::pi / petals;
  const StiffPetal petal{stiffPetalFocalMm(parabola.focal_mm, petals), std::tan(k), k};
  const double a = parabola.half_width_mm;
  const double c = std::cos(k);
  const auto sides = [&](double offset_mm) {
    const Piece left = curvePiece(petal.leftSeam(), offset_mm, hole_radius_mm * c, a * c);
    const Piece tip = curvePiece(petal.across(a, 1.0), offset_mm, -k, k);
    const Piece right{reversed(mirroredPath(left.path)), mirrored(left.normal_end), mirrored(left.normal_start)};
    std::vector<Piece> pieces{left, tip, right};
    if (hole_radius_mm > 0.0) pieces.push_back(curvePiece(petal.across(hole_radius_mm, -1.0), offset_mm, -k, k));
    return pieces;
  };
  return closedOutline(sides(0.0), sides(out_mm), out_mm);
}

std::string lengthText(double mm, Unit unit) {
  char text[48];
  std::snprintf(text, sizeof text, "%.6g %s", toUnit(mm, unit), std::string(unitName(unit)).c_str());
  return text;
}

Failure refused(const std::string& option, const std::string& why) { return Failure{option + ": " + why}; }

}  // namespace

PointMm offsetPointMm(const Parabola& parabola, double offset_mm, double x_mm) {
  return offsetOf(parabolaCurve(parabola)(x_mm), -offset_mm).point;
}

Path cutLinePath(const Parabola& parabola, double thickness_mm) {
  return cutLinePiece(parabola, -thickness_mm).path;
}

Path ribOutlinePath(const Parabola& parabola, double thickness_mm, double rib_depth_mm) {
  return ribOutline(parabola, thickness_mm, rib_depth_mm, 0.0);
}

double petalHalfWidthMm(const Parabola& parabola, int petals, double s_mm) {
  return std::numbers::pi * abscissaAtArcLengthMm(parabola, s_mm) / petals;
}

Path petalOutlinePath(const Parabola& parabola, int petals, double hole_radius_mm, PetalForm form) {
  return form == PetalForm::Stiff ? stiffPetalOutline(parabola, petals, hole_radius_mm, 0.0)
                                  : petalOutline(parabola, petals, hole_radius_mm, 0.0);
}

Path cutOutlinePath(const Parabola& parabola, const CutPlan& plan) {
  const double out_mm = plan.kerf_mm / 2.0;
  if (plan.piece == CutPiece::Petal) {
    return plan.petal_form == PetalForm::Stiff ? stiffPetalOutline(parabola, plan.petals, plan.hole_radius_mm, out_mm)
                                               : petalOutline(parabola, plan.petals, plan.hole_radius_mm, out_mm);
  }
  const bool half = plan.span == CutSpan::Half;
  if (plan.rib_depth_mm > 0.0) {
    return half ? halfRibOutline(parabola, plan.thickness_mm, plan.rib_depth_mm, out_mm)
                : ribOutline(parabola, plan.thickness_mm, plan.rib_depth_mm, out_mm);
  }
  const double left_mm = out_mm - plan.thickness_mm;
  return half ? halfCutLinePiece(parabola, left_mm).path : cutLinePiece(parabola, left_mm).path;
}

Status checkCutPlan(const Parabola& parabola, const CutPlan& plan, Unit unit) {
  const auto mmText = [unit](double mm) { return lengthText(mm, unit); };
  const double f = parabola.focal_mm;
  const double a = parabola.half_width_mm;
  const auto bad = [](double v) { return !std::isfinite(v) || v < 0.0; };
  if (bad(plan.thickness_mm)) return refused("--thickness", mmText(plan.thickness_mm) + " is not a thickness");
  if (plan.thickness_mm >= f) {
    return refused("--thickness", mmText(plan.thickness_mm) + " is not less than the focal length, " + mmText(f));
  }
  if (bad(plan.rib_depth_mm)) return refused("--rib-depth", mmText(plan.rib_depth_mm) + " is not a depth");
  if (bad(plan.kerf_mm)) return refused("--kerf", mmText(plan.kerf_mm) + " is not a kerf");
  if (bad(plan.hole_radius_mm)) return refused("--hole", mmText(2.0 * plan.hole_radius_mm) + " is not a diameter");
  if (plan.hole_radius_mm >= a) {
    return refused("--hole", mmText(2.0 * plan.hole_radius_mm) + " leaves nothing of a dish " + mmText(2.0 * a) + " wide");
  }
  const double out_mm = plan.kerf_mm / 2.0;
  if (plan.piece == CutPiece::Petal) {
    if (plan.petals < 3) return refused("--pattern", "petals needs --petals 3 or more");
    if (plan.petal_form == PetalForm::Stiff) {
      const double widest_mm = 2.0 * a * std::sin(std::numbers::pi / plan.petals);
      if (plan.kerf_mm >= widest_mm) {
        return refused("--kerf", mmText(plan.kerf_mm) + " is not less than the petal's width, " + mmText(widest_mm));
      }
      return Done{};
    }
    const double rim_width_mm = 2.0 * std::numbers::pi * a / plan.petals;
    if (plan.kerf_mm >= rim_width_mm) {
      return refused("--kerf", mmText(plan.kerf_mm) + " is not less than the petal's width at the rim, " +
                                   mmText(rim_width_mm));
    }
    return Done{};
  }
  // Towards the focus, an offset of the parabola folds over itself once it
  // passes the radius of curvature at the vertex, 2F.
  if (out_mm - plan.thickness_mm >= 2.0 * f) {
    return refused("--kerf", mmText(plan.kerf_mm) + " folds the cut line over itself: it must be less than " +
                                 mmText(2.0 * (2.0 * f + plan.thickness_mm)));
  }
  if (plan.rib_depth_mm > 0.0 && plan.kerf_mm >= plan.rib_depth_mm) {
    return refused("--kerf", mmText(plan.kerf_mm) + " is not less than the rib depth, " + mmText(plan.rib_depth_mm));
  }
  return Done{};
}

}  // namespace velquarin::design
