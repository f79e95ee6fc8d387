// An outline to draw or cut: a start point and a run of straight lines and
// cubic Bézier segments, in millimetres in the design's own frame (vertex at
// the origin, x across, y up the axis). Every writer (PDF, SVG, DXF) takes it.
#pragma once

#include <vector>

namespace velquarin::design {

struct PointMm {
  double x_mm = 0.0;
  double y_mm = 0.0;
};

enum class SegmentKind { Line, Cubic };

// A segment runs from the end of the one before it (or the path's start) to `end`;
// a cubic has the two control points between.
struct Segment {
  SegmentKind kind = SegmentKind::Line;
  PointMm control1{};
  PointMm control2{};
  PointMm end{};
};

enum class PathClosure { Open, Closed };

struct Path {
  PointMm start{};
  std::vector<Segment> segments;
  PathClosure closure = PathClosure::Open;
};

}  // namespace velquarin::design
