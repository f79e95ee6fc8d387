#include "design/drawing/template_lines.h"

#include <utility>

#include "design/drawing/outlines.h"

namespace velquarin::design {

namespace {

// A segment from `begin` as its four control points.
struct Cubic {
  PointMm p0, p1, p2, p3;
};

Cubic asCubic(const PointMm& begin, const Segment& segment) {
  if (segment.kind == SegmentKind::Cubic) return {begin, segment.control1, segment.control2, segment.end};
  return {begin, begin, segment.end, segment.end};
}

PointMm lerp(const PointMm& a, const PointMm& b, double t) {
  return {a.x_mm + (b.x_mm - a.x_mm) * t, a.y_mm + (b.y_mm - a.y_mm) * t};
}

double xAt(const Cubic& c, double t) {
  const double s = 1.0 - t;
  return s * s * s * c.p0.x_mm + 3.0 * s * s * t * c.p1.x_mm + 3.0 * s * t * t * c.p2.x_mm + t * t * t * c.p3.x_mm;
}

// de Casteljau: the two parts of the cubic either side of t.
std::pair<Cubic, Cubic> split(const Cubic& c, double t) {
  const PointMm a = lerp(c.p0, c.p1, t), b = lerp(c.p1, c.p2, t), d = lerp(c.p2, c.p3, t);
  const PointMm ab = lerp(a, b, t), bd = lerp(b, d, t);
  const PointMm at = lerp(ab, bd, t);
  return {{c.p0, a, ab, at}, {at, bd, d, c.p3}};
}

// Where a segment whose ends lie either side of the axis crosses it: along
// the outlines drawn here x runs one way within a segment, so bisection finds
// the one root.
double crossingAt(const Cubic& c) {
  double low = 0.0, high = 1.0;
  const bool rising = c.p3.x_mm > c.p0.x_mm;
  for (int i = 0; i < 80; ++i) {
    const double mid = (low + high) / 2.0;
    ((xAt(c, mid) < 0.0) == rising ? low : high) = mid;
  }
  return (low + high) / 2.0;
}

Segment asSegment(SegmentKind kind, const Cubic& c) { return {kind, c.p1, c.p2, c.p3}; }

}  // namespace

Path rightHalf(const Path& path) {
  // Walk the path (twice round a closed one, so that a run that wraps past
  // its start comes whole) and keep the first run on the right of the axis.
  std::vector<std::pair<PointMm, Segment>> walk;
  PointMm at = path.start;
  const int rounds = path.closure == PathClosure::Closed ? 2 : 1;
  for (int round = 0; round < rounds; ++round) {
    for (const Segment& segment : path.segments) {
      walk.push_back({at, segment});
      at = segment.end;
    }
    if (path.closure == PathClosure::Closed && !(at.x_mm == path.start.x_mm && at.y_mm == path.start.y_mm)) {
      walk.push_back({at, Segment{SegmentKind::Line, {}, {}, path.start}});
      at = path.start;
    }
  }
  Path half;
  half.closure = path.closure;
  bool inside = path.closure == PathClosure::Open && path.start.x_mm >= 0.0;
  half.start = path.start;
  for (const auto& [begin, segment] : walk) {
    const bool ends_right = segment.end.x_mm >= 0.0;
    if (inside && ends_right) {
      half.segments.push_back(segment);
    } else if (!inside && ends_right && begin.x_mm < 0.0) {
      const Cubic right = split(asCubic(begin, segment), crossingAt(asCubic(begin, segment))).second;
      half.start = {0.0, right.p0.y_mm};
      half.segments.push_back(asSegment(segment.kind, right));
      inside = true;
    } else if (inside && !ends_right) {
      Cubic left = split(asCubic(begin, segment), crossingAt(asCubic(begin, segment))).first;
      left.p3.x_mm = 0.0;
      half.segments.push_back(asSegment(segment.kind, left));
      break;
    }
  }
  return half;
}

TemplateLines templateLines(const Parabola& parabola, CurveSpan span, double thickness_mm, double rib_depth_mm) {
  TemplateLines lines;
  const double a_mm = parabola.half_width_mm;
  const Path curve = parabolaPath(parabola, span == CurveSpan::Whole ? -a_mm : 0.0, a_mm, 8);
  const auto halved = [&](const Path& path) { return span == CurveSpan::Whole ? path : rightHalf(path); };
  if (rib_depth_mm > 0.0) {
    lines.cut_lines.push_back(halved(ribOutlinePath(parabola, thickness_mm, rib_depth_mm)));
  } else if (thickness_mm > 0.0) {
    lines.cut_lines.push_back(halved(cutLinePath(parabola, thickness_mm)));
  } else {
    lines.cut_lines.push_back(curve);
  }
  if (thickness_mm > 0.0) lines.guide_lines.push_back(curve);
  return lines;
}

Path petalOutline(const Parabola& parabola, int petals, double hole_radius_mm, PetalForm form) {
  return petalOutlinePath(parabola, petals, hole_radius_mm, form);
}

}  // namespace velquarin::design
