#!/usr/bin/python3
"""The SVG and DXF cut files read back as a user's tools read them, for a
table of designs: the SVG's path parsed from the XML, the DXF read with ezdxf
(its audit must find no errors). Every DXF vertex and points along every chord,
and points along every SVG curve, must lie as close to the outline as the
program promises (below), the outline as defined here afresh: the parabola y = x^2/(4F), its offset by the thickness
away from the focus, the rib closed below it, the petal of half-width
pi*x(s)/N, and the kerf as the distance from the piece. The extent of each
outline must be the piece's own, so that nothing of it is missing.

Usage: read_back.py VELQUARIN"""

import math
import os
import re
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET

import ezdxf

# What the program promises: its curves are fitted within 0.001 mm of the
# outline; the DXF's chords stray at most 0.005 mm from those curves and its
# coordinates are written to 0.0001 mm or finer; cairo holds the SVG's
# coordinates to 1/256 mm.
FIT_MM = 0.001
DXF_ROUNDING_MM = math.hypot(0.00005, 0.00005)
DXF_VERTEX_MM = FIT_MM + DXF_ROUNDING_MM
DXF_CHORD_MM = FIT_MM + 0.005 + DXF_ROUNDING_MM
SVG_MM = FIT_MM + math.hypot(1 / 512, 1 / 512)
# The widest allowance, for the refine window below.
TOLERANCE_MM = DXF_CHORD_MM
MM_PER_UNIT = {"mm": 1.0, "cm": 10.0, "m": 1000.0, "in": 25.4, "ft": 304.8}
INSUNITS = {"mm": 4, "cm": 5, "m": 6, "in": 1, "ft": 2}


class Piece:
    """The piece as defined: distance() from a point to its outline."""

    def __init__(self, case):
        self.f = case["focal"]
        self.a = case["width"] / 2
        self.t = case.get("thickness", 0.0)
        self.depth = case.get("rib_depth", 0.0)
        self.k = case.get("kerf", 0.0) / 2
        self.n = case.get("petals", 0)
        self.petal = case.get("pattern") == "petals"
        self.hole = case.get("hole", 0.0)  # its diameter
        # The rib's (or the line's) half right of the axis; a petal is whole.
        self.half = case.get("half", False) and not self.petal
        self.x_lo = 0.0 if self.half else -self.a
        if self.petal:
            self.s0 = self.arc(self.hole / 2)
            self.s1 = self.arc(self.a)
        else:
            self.rim = self.offset_point(self.a, self.t)
            self.back_y = -self.t - self.depth

    def closed(self):
        return self.petal or self.depth > 0

    # The parabola and its offsets.
    def offset_point(self, x, d):
        u = x / (2 * self.f)
        n = math.sqrt(1 + u * u)
        return (x + d * u / n, x * x / (4 * self.f) - d / n)

    def parabola_foot(self, q):
        """The foot of the perpendicular from q on the parabola, and the
        signed distance to it: positive away from the focus."""
        f = self.f
        x = q[0]
        for _ in range(80):
            y = x * x / (4 * f)
            g = (x - q[0]) + (y - q[1]) * x / (2 * f)
            dg = 1 + x * x / (4 * f * f) + (y - q[1]) / (2 * f)
            step = g / dg
            x -= step
            if abs(step) < 1e-13 * max(1.0, abs(x)):
                break
        y = x * x / (4 * f)
        dist = math.hypot(q[0] - x, q[1] - y)
        return x, (dist if q[1] <= y else -dist)

    def distance_to_offset_curve(self, q, d):
        """To the parabola offset by d away from the focus, rim to rim (from
        the vertex for a half)."""
        x, signed = self.parabola_foot(q)
        if self.x_lo <= x <= self.a:
            return abs(signed - d)
        end = self.offset_point(min(max(x, self.x_lo), self.a), d)
        return math.hypot(q[0] - end[0], q[1] - end[1])

    # The petal.
    def arc(self, x):
        u = x / (2 * self.f)
        return x / 2 * math.sqrt(1 + u * u) + self.f * math.asinh(u)

    def radius_at(self, s):
        # ds/dx >= 1 and the arc is convex in x: Newton from x = s comes down.
        x = s
        for _ in range(60):
            u = x / (2 * self.f)
            step = (self.arc(x) - s) / math.sqrt(1 + u * u)
            x -= step
            if step < 1e-12 * max(1.0, x):
                break
        return x

    def half_width(self, s):
        return math.pi * self.radius_at(s) / self.n

    def distance_to_petal_edge(self, q):
        """To the right edge (w(s), s), s0 <= s <= s1, by the mirror for |x|."""
        px, py = abs(q[0]), q[1]
        # The edge is nearly straight across a hair's width: the nearest
        # point is found by a golden-section search about s = y.
        lo = max(self.s0, py - 2 * TOLERANCE_MM - abs(px - self.half_width(min(max(py, self.s0), self.s1))))
        hi = min(self.s1, py + 2 * TOLERANCE_MM + abs(px - self.half_width(min(max(py, self.s0), self.s1))))
        if lo > hi:
            lo = hi = min(max(py, self.s0), self.s1)
        dist = lambda s: math.hypot(px - self.half_width(s), py - s)
        golden = (math.sqrt(5) - 1) / 2
        c, d = hi - golden * (hi - lo), lo + golden * (hi - lo)
        for _ in range(45):
            if dist(c) < dist(d):
                hi = d
            else:
                lo = c
            c, d = hi - golden * (hi - lo), lo + golden * (hi - lo)
        return min(dist((lo + hi) / 2), dist(self.s0), dist(self.s1))

    # The piece's boundary, and the kerf around it.
    def boundary_distance(self, q):
        if self.petal:
            w1 = self.half_width(self.s1)
            parts = [self.distance_to_petal_edge(q), segment_distance(q, (-w1, self.s1), (w1, self.s1))]
            if self.hole > 0:
                w0 = self.half_width(self.s0)
                parts.append(segment_distance(q, (-w0, self.s0), (w0, self.s0)))
            return min(parts)
        parts = [self.distance_to_offset_curve(q, self.t)]
        if self.depth > 0:
            xr, yr = self.rim
            parts += [segment_distance(q, (xr, yr), (xr, self.back_y))]
            if self.half:
                # Closed along the axis, up to the cut line's lowest point.
                parts += [segment_distance(q, (xr, self.back_y), (0.0, self.back_y)),
                          segment_distance(q, (0.0, self.back_y), (0.0, -self.t))]
            else:
                parts += [segment_distance(q, (xr, self.back_y), (-xr, self.back_y)),
                          segment_distance(q, (-xr, self.back_y), (-xr, yr))]
        return min(parts)

    def inside(self, q):
        if self.petal:
            return self.s0 < q[1] < self.s1 and abs(q[0]) < self.half_width(q[1])
        x, signed = self.parabola_foot(q)
        across = 0.0 < q[0] < self.rim[0] if self.half else abs(q[0]) < self.rim[0]
        return across and q[1] > self.back_y and signed > self.t

    def distance(self, q):
        """From q to the outline as it is to be cut."""
        if self.k == 0:
            return self.boundary_distance(q)
        if not self.closed():
            # The open line moves towards the focus.
            return self.distance_to_offset_curve(q, self.t - self.k)
        if self.inside(q):
            return self.k + self.boundary_distance(q)
        return abs(self.boundary_distance(q) - self.k)

    def extent(self):
        """min x, min y, max x, max y of the outline."""
        k = self.k
        if self.petal:
            w1 = self.half_width(self.s1)
            return (-w1 - k, (self.s0 if self.hole > 0 else 0.0) - k, w1 + k, self.s1 + k)
        xr, yr = self.rim
        if self.depth > 0:
            return (-k if self.half else -xr - k, self.back_y - k, xr + k, yr + k)
        if k == 0:
            return (0.0 if self.half else -xr, -self.t, xr, yr)
        lo = self.offset_point(0, self.t - k)[1]
        end = self.offset_point(self.a, self.t - k)
        return (0.0 if self.half else -end[0], lo, end[0], end[1])


def segment_distance(q, a, b):
    dx, dy = b[0] - a[0], b[1] - a[1]
    length2 = dx * dx + dy * dy
    t = 0.0 if length2 == 0 else max(0.0, min(1.0, ((q[0] - a[0]) * dx + (q[1] - a[1]) * dy) / length2))
    return math.hypot(q[0] - a[0] - t * dx, q[1] - a[1] - t * dy)


def extent_of(points):
    xs = [p[0] for p in points]
    ys = [p[1] for p in points]
    return (min(xs), min(ys), max(xs), max(ys))


def check_points(what, piece, points, tolerance_mm, failures):
    worst = max(piece.distance(p) for p in points)
    if worst > tolerance_mm:
        failures.append(f"{what}: a point lies {worst:.5f} mm from the outline, more than {tolerance_mm:.5f} mm")


def check_extent(what, piece, got, tolerance_mm, failures):
    want = piece.extent()
    if any(abs(g - w) > tolerance_mm for g, w in zip(got, want)):
        failures.append(f"{what}: extent {got} mm, the outline's is {want} mm")


def chord_points(vertices, closed):
    """Points along every chord, the vertices left out."""
    pairs = list(zip(vertices, vertices[1:]))
    if closed:
        pairs.append((vertices[-1], vertices[0]))
    points = []
    for a, b in pairs:
        for i in range(1, 8):
            t = i / 8
            points.append((a[0] + t * (b[0] - a[0]), a[1] + t * (b[1] - a[1])))
    return points


def check_dxf(name, piece, case, failures):
    doc = ezdxf.readfile(name)
    auditor = doc.audit()
    if auditor.has_errors:
        failures.append(f"DXF: ezdxf's audit reports {len(auditor.errors)} errors")
    unit = case["unit"]
    if doc.header.get("$INSUNITS") != INSUNITS[unit]:
        failures.append(f"DXF: $INSUNITS is {doc.header.get('$INSUNITS')}, not {INSUNITS[unit]} for {unit}")
    entities = list(doc.modelspace())
    kinds = [e.dxftype() for e in entities]
    if kinds not in (["POLYLINE"], ["LWPOLYLINE"]):
        failures.append(f"DXF: entities {kinds}, not one polyline")
        return
    line = entities[0]
    if line.is_closed != piece.closed():
        failures.append(f"DXF: polyline closed is {line.is_closed}")
    scale = MM_PER_UNIT[unit]
    vertices = [(p[0] * scale, p[1] * scale) for p in line.points()]
    check_points("DXF vertex", piece, vertices, DXF_VERTEX_MM, failures)
    check_points("DXF chord", piece, chord_points(vertices, line.is_closed), DXF_CHORD_MM, failures)
    # A curve's extreme may fall between two vertices.
    check_extent("DXF", piece, extent_of(vertices), DXF_CHORD_MM, failures)


def svg_length_mm(text):
    match = re.fullmatch(r"([0-9.]+)(mm|in)", text)
    if not match:
        return None
    return float(match.group(1)) * (25.4 if match.group(2) == "in" else 1.0)


def svg_subpaths(d):
    """The path data as absolute points and cubics: (start, [segments], closed)."""
    tokens = re.findall(r"[MCLZmclz]|-?[0-9.]+(?:e-?[0-9]+)?", d)
    paths = []
    i = 0
    command = None
    current = None
    while i < len(tokens):
        if tokens[i] in "MCLZmclz":
            command = tokens[i]
            i += 1
            if command in "Zz":
                paths[-1][2] = True
                continue
        if command in "mcl":
            raise ValueError("relative path commands")
        count = {"M": 2, "L": 2, "C": 6}[command]
        values = [float(v) for v in tokens[i:i + count]]
        i += count
        if command == "M":
            current = (values[0], values[1])
            paths.append([current, [], False])
            command = "L"
        elif command == "L":
            paths[-1][1].append(("L", (values[0], values[1])))
        else:
            paths[-1][1].append(("C", (values[0], values[1]), (values[2], values[3]), (values[4], values[5])))
    return paths


def bezier_points(start, segments, per_segment):
    points = [start]
    p0 = start
    for s in segments:
        for i in range(1, per_segment + 1):
            t = i / per_segment
            if s[0] == "L":
                points.append((p0[0] + t * (s[1][0] - p0[0]), p0[1] + t * (s[1][1] - p0[1])))
            else:
                u = 1 - t
                b = (u * u * u, 3 * u * u * t, 3 * u * t * t, t * t * t)
                ctrl = (p0, s[1], s[2], s[3])
                points.append((sum(b[j] * ctrl[j][0] for j in range(4)), sum(b[j] * ctrl[j][1] for j in range(4))))
        p0 = s[-1]
    return points


def check_svg(name, piece, failures):
    root = ET.parse(name).getroot()
    ns = "{http://www.w3.org/2000/svg}"
    width, height = svg_length_mm(root.get("width")), svg_length_mm(root.get("height"))
    box = [float(v) for v in root.get("viewBox").split()]
    if width is None or height is None:
        failures.append(f"SVG: size {root.get('width')} x {root.get('height')} is not in mm or in")
        return
    # User units are the size's unit: the viewBox spans exactly the page.
    unit_mm = width / box[2]
    if box[0] != 0 or box[1] != 0 or abs(height / box[3] - unit_mm) > 1e-9 * unit_mm or \
            abs(unit_mm - (25.4 if root.get("width").endswith("in") else 1.0)) > 1e-9:
        failures.append(f"SVG: viewBox {box} does not match {root.get('width')} x {root.get('height')}")
    paths = [p for p in root.iter(ns + "path")]
    if len(paths) != 1:
        failures.append(f"SVG: {len(paths)} paths, not one")
        return
    element = paths[0]
    if [list(g) for g in root.iter(ns + "g") if g.get("id") == "cut"] != [[element]]:
        failures.append("SVG: the outline is not the one path of group 'cut'")
    if element.get("transform"):
        failures.append("SVG: the path has a transform")
    # A moveto alone draws nothing (cairo puts one after each closepath).
    subpaths = [p for p in svg_subpaths(element.get("d")) if p[1]]
    if len(subpaths) != 1:
        failures.append(f"SVG: {len(subpaths)} subpaths, not one")
        return
    start, segments, closed = subpaths[0]
    if closed != piece.closed():
        failures.append(f"SVG: path closed is {closed}")
    points = [(x * unit_mm, y * unit_mm) for x, y in bezier_points(start, segments, 24)]
    # On the page y runs down and the outline sits inside a margin: put its
    # extent where the outline's is, at full size.
    got = extent_of(points)
    want = piece.extent()
    if abs((got[2] - got[0]) - (want[2] - want[0])) > 2 * SVG_MM or \
            abs((got[3] - got[1]) - (want[3] - want[1])) > 2 * SVG_MM:
        failures.append(f"SVG: outline {got[2] - got[0]:.4f} x {got[3] - got[1]:.4f} mm, "
                        f"not {want[2] - want[0]:.4f} x {want[3] - want[1]:.4f} mm")
    if got[0] < 0 or got[1] < 0 or got[2] > width or got[3] > height:
        failures.append("SVG: the outline runs off the page")
    placed = [(x - got[0] + want[0], want[3] - (y - got[1])) for x, y in points]
    check_points("SVG", piece, placed, SVG_MM, failures)


# A table of designs: trough and dish, small and large, every unit. Lengths
# in mm; the program is given them with the suffix, and writes in `unit`.
CASES = [
    dict(name="3 m trough, 90 degree rim, the parabola alone", shape="trough", width=3000, focal=750, unit="mm"),
    dict(name="3 m trough rib with kerf, in inches", shape="trough", width=3000, focal=750, unit="in",
         thickness=3, rib_depth=60, kerf=0.2),
    dict(name="small deep trough rib, in cm", shape="trough", width=200, focal=30, unit="cm",
         thickness=1.5, rib_depth=20),
    dict(name="cut line alone with kerf, in m", shape="trough", width=1200, focal=300, unit="m",
         thickness=2, kerf=0.3),
    dict(name="large shallow trough rib", shape="trough", width=6000, focal=2500, unit="mm",
         thickness=5, rib_depth=100, kerf=0.15),
    dict(name="dish profile rib, in feet", shape="dish", width=2400, focal=900, unit="ft",
         thickness=4, rib_depth=50),
    dict(name="dish petal", shape="dish", width=1500, focal=600, unit="mm", petals=12, pattern="petals"),
    dict(name="dish petal with a hole and kerf, in feet", shape="dish", width=1500, focal=600, unit="ft",
         petals=8, pattern="petals", hole=100, kerf=0.5),
    dict(name="small deep dish petal with kerf, in inches", shape="dish", width=300, focal=60, unit="in",
         petals=6, pattern="petals", kerf=1),
    dict(name="large dish petal with a hole, in m", shape="dish", width=5000, focal=2000, unit="m",
         petals=24, pattern="petals", hole=250),
    # --half: one half, vertex to rim, a rib closed along the axis.
    dict(name="half of a 2.5 m trough's rib, 1/8 in kerf", shape="trough", width=2500, focal=744.85, unit="mm",
         thickness=1, rib_depth=100, kerf=3.175, half=True),
    dict(name="half rib without kerf, in cm", shape="trough", width=200, focal=30, unit="cm",
         thickness=1.5, rib_depth=20, half=True),
    dict(name="half of a dish's profile rib, in feet", shape="dish", width=2400, focal=900, unit="ft",
         thickness=4, rib_depth=50, kerf=0.5, half=True),
    dict(name="half cut line with kerf, in inches", shape="trough", width=1200, focal=300, unit="in",
         thickness=2, kerf=0.3, half=True),
    dict(name="half of the parabola alone", shape="trough", width=3000, focal=750, unit="mm", half=True),
    dict(name="a petal stays whole with --half", shape="dish", width=1500, focal=600, unit="mm", petals=12,
         pattern="petals", kerf=0.2, half=True),
    # --stock: a rib wider than the stock is still written whole when its half
    # would fit (the report advises --half), and a half as it is.
    dict(name="2.5 m trough's whole rib, wider than the stock", shape="trough", width=2500, focal=744.85, unit="mm",
         thickness=1, rib_depth=100, kerf=3.175, stock="2440x1220mm"),
    dict(name="2.5 m trough's half rib, on the stock", shape="trough", width=2500, focal=744.85, unit="mm",
         thickness=1, rib_depth=100, kerf=3.175, stock="2440x1220mm", half=True),
    dict(name="a petal without --stock is one petal", shape="dish", width=300, focal=150, unit="mm", petals=8,
         pattern="petals", kerf=0.2),
]


# All the petals on stock: the sheets they take, side by side.
NESTED = [
    dict(name="300 mm dish's 8 petals on one sheet", shape="dish", width=300, focal=150, unit="mm", petals=8,
         pattern="petals", kerf=0.2, stock="600x400mm", sheet=(600, 400), sheets=1),
    dict(name="48 in dish's 12 petals with a hole on three sheets, in inches", shape="dish", width=1219.2,
         focal=548.64, unit="in", petals=12, pattern="petals", hole=50.8, kerf=3.175, stock="36x30in",
         sheet=(914.4, 762), sheets=3),
    dict(name="petals across sheets given the other way, in cm", shape="dish", width=1219.2, focal=548.64, unit="cm",
         petals=12, pattern="petals", hole=50.8, kerf=3.175, stock="30x36in", sheet=(762, 914.4), sheets=3),
    dict(name="petals without kerf, two rows", shape="dish", width=1500, focal=600, unit="mm", petals=10,
         pattern="petals", stock="1700x1700mm", sheet=(1700, 1700), sheets=1),
]
SHEET_GAP_MM = 20


def turned(points, quarter_turns):
    for _ in range(quarter_turns % 4):
        points = [(-y, x) for x, y in points]
    return points


def matches_piece(piece, points, closed_points):
    """Whether the points are the piece's outline turned by some quarter
    turns and moved: put back by each turn, the middle of its extent on the
    outline's (a curve's extreme may fall between vertices, on either side)."""
    want = piece.extent()
    for q in range(4):
        back = turned(points, -q)
        got = extent_of(back)
        if abs((got[2] - got[0]) - (want[2] - want[0])) > 2 * TOLERANCE_MM or \
                abs((got[3] - got[1]) - (want[3] - want[1])) > 2 * TOLERANCE_MM:
            continue
        dx = (want[0] + want[2] - got[0] - got[2]) / 2
        dy = (want[1] + want[3] - got[1] - got[3]) / 2
        moved = [(x + dx, y + dy) for x, y in turned(closed_points, -q)]
        if max(piece.distance(p) for p in moved) <= TOLERANCE_MM:
            return True
    return False


def polygon_distance(a, b):
    """Between two closed polygons, 0 when they overlap or cross."""
    def inside(q, polygon):
        result = False
        for i in range(len(polygon)):
            (x1, y1), (x2, y2) = polygon[i], polygon[i - 1]
            if (y1 > q[1]) != (y2 > q[1]) and q[0] < (x2 - x1) * (q[1] - y1) / (y2 - y1) + x1:
                result = not result
        return result
    if inside(a[0], b) or inside(b[0], a):
        return 0.0
    best = math.inf
    for p, polygon in ((a, b), (b, a)):
        for q in p:
            for i in range(len(polygon)):
                best = min(best, segment_distance(q, polygon[i - 1], polygon[i]))
    return best


def check_layout(what, case, petals, sheets, close_mm, failures):
    """petals: closed polygons; sheets: (min x, min y, max x, max y) each, in
    mm, their corners where they are meant within close_mm."""
    width, height = case["sheet"]
    if len(sheets) != case["sheets"]:
        failures.append(f"{what}: {len(sheets)} sheets, not {case['sheets']}")
        return
    first = sheets[0]
    for k, box in enumerate(sheets):
        want = (first[0] + k * (width + SHEET_GAP_MM), first[1], first[0] + k * (width + SHEET_GAP_MM) + width,
                first[1] + height)
        if any(abs(g - w) > close_mm for g, w in zip(box, want)):
            failures.append(f"{what}: sheet {k + 1} is {box}, not {want}")
    if len(petals) != case["petals"]:
        failures.append(f"{what}: {len(petals)} petals, not {case['petals']}")
    boxes = [extent_of(p) for p in petals]
    for i, box in enumerate(boxes):
        if not any(box[0] >= s[0] - close_mm and box[1] >= s[1] - close_mm and box[2] <= s[2] + close_mm and
                   box[3] <= s[3] + close_mm for s in sheets):
            failures.append(f"{what}: petal {i + 1} ({box}) is on no sheet")
    # Cut to cut, the kerf and 1 mm of stock between.
    spacing = case.get("kerf", 0.0) + 1.0
    for i in range(len(petals)):
        for j in range(i + 1, len(petals)):
            a, b = boxes[i], boxes[j]
            if a[0] > b[2] + spacing or b[0] > a[2] + spacing or a[1] > b[3] + spacing or b[1] > a[3] + spacing:
                continue
            d = polygon_distance(petals[i], petals[j])
            if d < spacing - TOLERANCE_MM:
                failures.append(f"{what}: petals {i + 1} and {j + 1} are {d:.4f} mm apart, under {spacing} mm")


def check_nested_dxf(name, piece, case, failures):
    doc = ezdxf.readfile(name)
    if doc.audit().has_errors:
        failures.append("DXF: ezdxf's audit reports errors")
    scale = MM_PER_UNIT[case["unit"]]
    layers = {}
    for e in doc.modelspace():
        if e.dxftype() not in ("POLYLINE", "LWPOLYLINE") or not e.is_closed:
            failures.append(f"DXF: a {e.dxftype()} that is not a closed polyline")
            return
        layers.setdefault(e.dxf.layer, []).append([(p[0] * scale, p[1] * scale) for p in e.points()])
    sheet_names = [f"SHEET-{k + 1}" for k in range(case["sheets"])]
    if sorted(layers) != sorted(["CUT"] + sheet_names) or any(len(layers[n]) != 1 for n in sheet_names):
        failures.append(f"DXF: layers {sorted((n, len(v)) for n, v in layers.items())}, "
                        f"not CUT and one sheet's edge on each of {sheet_names}")
        return
    # ezdxf adds its own Defpoints.
    if sorted(layer.dxf.name for layer in doc.layers if layer.dxf.name != "Defpoints") != \
            sorted(["0", "CUT"] + sheet_names):
        failures.append(f"DXF: layer table {[layer.dxf.name for layer in doc.layers]}")
    if extent_of(layers["SHEET-1"][0])[:2] != (0.0, 0.0):
        failures.append("DXF: the first sheet's corner is not at the origin")
    petals = layers["CUT"]
    for i, vertices in enumerate(petals):
        if not matches_piece(piece, vertices, chord_points(vertices, True)):
            failures.append(f"DXF: polyline {i + 1} on CUT is not the petal")
    check_layout("DXF", case, petals, [extent_of(layers[n][0]) for n in sheet_names], 1e-3, failures)


def check_nested_svg(name, piece, case, failures):
    root = ET.parse(name).getroot()
    ns = "{http://www.w3.org/2000/svg}"
    unit_mm = svg_length_mm(root.get("width")) / float(root.get("viewBox").split()[2])
    groups = {g.get("id"): g for g in root.iter(ns + "g") if g.get("id") in ["cut"] + [
        f"sheet-{k + 1}" for k in range(case["sheets"])]}
    if len(groups) != 1 + case["sheets"]:
        failures.append(f"SVG: groups {sorted(groups)}")
        return

    def outlines(group):
        found = []
        for element in group.iter(ns + "path"):
            for start, segments, closed in svg_subpaths(element.get("d")):
                if segments:
                    # y down the page: flip it, so that turns stay turns.
                    found.append([(x * unit_mm, -y * unit_mm) for x, y in bezier_points(start, segments, 24)])
        return found

    petals = outlines(groups["cut"])
    for i, points in enumerate(petals):
        if not matches_piece(piece, points, points):
            failures.append(f"SVG: path {i + 1} of group 'cut' is not the petal")
    sheets = []
    for k in range(case["sheets"]):
        own = outlines(groups[f"sheet-{k + 1}"])
        if len(own) != 1:
            failures.append(f"SVG: group sheet-{k + 1} holds {len(own)} outlines")
            return
        sheets.append(extent_of(own[0]))
    # Curves sampled: polygons through points on them.
    check_layout("SVG", case, [p[:-1] for p in petals], sheets, TOLERANCE_MM, failures)


def arguments(case, folder):
    args = ["design", "--" + case["shape"], "--width", f"{case['width']}mm", "--focal", f"{case['focal']}mm",
            "--unit", case["unit"], "--svg", os.path.join(folder, "cut.svg"), "--dxf", os.path.join(folder, "cut.dxf")]
    for key, option in [("thickness", "--thickness"), ("rib_depth", "--rib-depth"), ("kerf", "--kerf"),
                        ("hole", "--hole")]:
        if key in case:
            args += [option, f"{case[key]}mm"]
    if "petals" in case:
        args += ["--petals", str(case["petals"])]
    if "pattern" in case:
        args += ["--pattern", case["pattern"]]
    if case.get("half"):
        args += ["--half"]
    if "stock" in case:
        args += ["--stock", case["stock"]]
    return args


# Designs refused before anything is written: (arguments, the option named).
REFUSED = [
    (["--trough", "--width", "1000mm", "--focal", "300mm", "--thickness", "300mm"], "--thickness"),
    (["--trough", "--width", "1000mm", "--focal", "300mm", "--thickness", "5mm", "--rib-depth", "3mm",
      "--kerf", "4mm"], "--kerf"),
    (["--dish", "--width", "1000mm", "--focal", "300mm", "--petals", "8", "--pattern", "petals",
      "--hole", "1000mm"], "--hole"),
    (["--dish", "--width", "1000mm", "--focal", "300mm", "--petals", "8", "--pattern", "petals",
      "--kerf", "400mm"], "--kerf"),
    (["--dish", "--width", "1000mm", "--focal", "300mm", "--pattern", "petals"], "--pattern"),
    # 62 km deep: past any cutter, and past where the flattened curve stays small.
    (["--trough", "--width", "1000m", "--focal", "1m"], "--svg"),
    # Even the half of the 2.5 m rib, 1253.8 mm, is wider than the stock either way.
    (["--trough", "--width", "2500mm", "--focal", "744.85mm", "--thickness", "1mm", "--rib-depth", "100mm",
      "--stock", "1000x600mm"], "--stock"),
    (["--trough", "--width", "2500mm", "--focal", "744.85mm", "--thickness", "1mm", "--rib-depth", "100mm",
      "--half", "--stock", "1250x600mm"], "--stock"),
    (["--dish", "--width", "300mm", "--focal", "150mm", "--petals", "8", "--pattern", "petals",
      "--stock", "150x110mm"], "--stock"),
    # Sheets far past any cutter's bed.
    (["--dish", "--width", "300mm", "--focal", "150mm", "--petals", "8", "--pattern", "petals",
      "--stock", "1e300x1e300mm"], "--stock"),
    (["--dish", "--width", "300mm", "--focal", "150mm", "--petals", "8", "--pattern", "petals",
      "--stock", "200x2e7mm"], "--stock"),
]


def main():
    program = sys.argv[1]
    failures = []
    with tempfile.TemporaryDirectory() as folder:
        for case in CASES:
            run = subprocess.run([program] + arguments(case, folder), capture_output=True, text=True)
            found = []
            if run.returncode != 0:
                found.append(f"exit {run.returncode}: {run.stderr.strip()}")
            else:
                piece = Piece(case)
                check_dxf(os.path.join(folder, "cut.dxf"), piece, case, found)
                check_svg(os.path.join(folder, "cut.svg"), piece, found)
            failures += [f"{case['name']}: {f}" for f in found]
        for case in NESTED:
            run = subprocess.run([program] + arguments(case, folder), capture_output=True, text=True)
            found = []
            if run.returncode != 0:
                found.append(f"exit {run.returncode}: {run.stderr.strip()}")
            else:
                piece = Piece(case)
                check_nested_dxf(os.path.join(folder, "cut.dxf"), piece, case, found)
                check_nested_svg(os.path.join(folder, "cut.svg"), piece, case, found)
            failures += [f"{case['name']}: {f}" for f in found]
        for args, option in REFUSED:
            svg = os.path.join(folder, "refused.svg")
            dxf = os.path.join(folder, "refused.dxf")
            run = subprocess.run([program, "design"] + args + ["--svg", svg, "--dxf", dxf], capture_output=True,
                                 text=True)
            lines = run.stderr.splitlines()
            if run.returncode != 2 or len(lines) != 1 or option not in lines[0]:
                failures.append(f"{' '.join(args)}: exit {run.returncode}, {lines}: wanted 2 and one line naming {option}")
            if os.path.exists(svg) or os.path.exists(dxf):
                failures.append(f"{' '.join(args)}: a cut file was written")
    for f in failures:
        print(f)
    print(f"{len(CASES)} designs, {len(NESTED)} nested, {len(REFUSED)} refusals: {len(failures)} failures")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
