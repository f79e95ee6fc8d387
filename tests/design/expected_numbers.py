#!/usr/bin/python3
"""The design command's report worked out again, independently, in 50-digit
decimal arithmetic: takes the same options as `velquarin design` (the design
ones: shape, unit, the dimensions, length, error, petals; the settings that
shape the outputs; ribs and stock) and prints one JSON object with the
report's keys, each number as a decimal string (or null). The tests compare
the program's JSON with this to 1 part in 10^9."""

import json
import re
import sys
from decimal import Decimal as D, getcontext

getcontext().prec = 60  # ten guard digits over the 50 that are compared

MM_PER = {"mm": D(1), "cm": D(10), "m": D(1000), "in": D("25.4"), "ft": D("304.8")}


def atan_series(x):
    # x small: x - x^3/3 + x^5/5 ...
    total, term, n, x2 = D(0), x, 1, x * x
    while True:
        step = term / n
        if abs(step) < D(10) ** -70:
            return total + step
        total += step
        term *= -x2
        n += 2


def compute_pi():
    return 16 * atan_series(D(1) / 5) - 4 * atan_series(D(1) / 239)


PI = compute_pi()


def sin(x):
    x = x % (2 * PI)
    total, term, n = D(0), x, 1
    while abs(term) > D(10) ** -70:
        total += term
        term *= -x * x / ((n + 1) * (n + 2))
        n += 2
    return total


def cos(x):
    return sin(x + PI / 2)


def atan(x):
    if x < 0:
        return -atan(-x)
    if x > 1:
        return PI / 2 - atan(1 / x)
    # Halve the angle until the series converges fast.
    halvings = 0
    while x > D("0.1"):
        x = x / (1 + (1 + x * x).sqrt())
        halvings += 1
    return atan_series(x) * (2 ** halvings)


def asinh(u):
    return (u + (1 + u * u).sqrt()).ln()


def length_mm(text, unit):
    m = re.fullmatch(r"([+-]?)(?:(\d+)-(\d+)/(\d+)|(\d+)/(\d+)|(\d*\.?\d*(?:[eE][+-]?\d+)?))(mm|cm|m|in|ft)?", text)
    if not m:
        raise SystemExit("not a length: " + text)
    sign, whole, num, den, num2, den2, dec, suffix = m.groups()
    if whole is not None:
        value = D(whole) + D(num) / D(den)
    elif num2 is not None:
        value = D(num2) / D(den2)
    else:
        value = D(dec)
    if sign == "-":
        value = -value
    return value * MM_PER[suffix or unit]


def main(args):
    opts = {}
    flags = set()
    i = 0
    while i < len(args):
        if args[i] in ("--dish", "--trough", "--json", "--half"):
            flags.add(args[i])
            i += 1
        else:
            opts[args[i]] = args[i + 1]
            i += 2
    dish = "--dish" in flags
    unit = opts.get("--unit", "mm")
    per = MM_PER[unit]

    W = length_mm(opts["--width"], unit) if "--width" in opts else None
    F = length_mm(opts["--focal"], unit) if "--focal" in opts else None
    H = length_mm(opts["--depth"], unit) if "--depth" in opts else None
    psi = D(opts["--rim-angle"]) * PI / 180 if "--rim-angle" in opts else None
    R = D(opts["--f-ratio"]) if "--f-ratio" in opts else None
    t = sin(psi / 2) / cos(psi / 2) if psi is not None else None

    if W is not None:
        if F is None:
            F = (W / 2) ** 2 / (4 * H) if H is not None else W / (4 * t) if t is not None else R * W
    elif F is not None:
        W = 4 * (F * H).sqrt() if H is not None else 4 * F * t if t is not None else F / R
    elif t is not None:
        F = H / (t * t)
        W = 4 * F * t
    else:
        W = 16 * R * H
        F = R * W
    a = W / 2
    H = a * a / (4 * F)
    psi = 2 * atan(W / (4 * F))

    def arc(x):
        u = x / (2 * F)
        return x / 2 * (1 + u * u).sqrt() + F * asinh(u)

    L = length_mm(opts["--length"], unit) if "--length" in opts else None
    if dish:
        aperture = PI * a * a
        surface = 8 * PI * F * F / 3 * ((1 + a * a / (4 * F * F)) * (1 + a * a / (4 * F * F)).sqrt() - 1)
    else:
        aperture = W * L if L is not None else None
        surface = 2 * arc(a) * L if L is not None else None
    mrad = D("4.65") + D(opts.get("--error", "0"))
    theta = mrad / 1000
    d = 2 * (F + H) * sin(theta)
    w = d / cos(psi + theta) if psi + theta < PI / 2 else None
    if dish:
        c_round = W * W / (4 * d * d)
        c_flat = (W / w) ** 2 if w is not None else None
        c_limit = 1 / sin(theta) ** 2
    else:
        c_round = W / (PI * d)
        c_flat = W / w if w is not None else None
        c_limit = 1 / sin(theta)

    def out(value, power=1):
        return None if value is None else str(value / per**power)

    result = {
        "shape": "dish" if dish else "trough",
        "unit": unit,
        "width": out(W),
        "focal_length": out(F),
        "depth": out(H),
        "f_ratio": str(F / W),
        "rim_angle_deg": str(psi * 180 / PI),
        "focus_to_rim": out(F + H),
        "arc_length": out(2 * arc(a)),
        "length": out(L) if not dish else None,
        "aperture_area": out(aperture, 2),
        "surface_area": out(surface, 2),
        "acceptance_half_angle_mrad": str(mrad),
        "receiver": {
            "round_diameter": out(d),
            "flat_width": out(w),
            "concentration_round": str(c_round),
            "concentration_flat": None if c_flat is None else str(c_flat),
            "concentration_limit": str(c_limit),
        },
        "petals": None,
    }
    hole = length_mm(opts["--hole"], unit) if "--hole" in opts else None
    petal_length = arc(a) - (arc(hole / 2) if hole is not None else 0)
    if "--petals" in opts:
        n = int(opts["--petals"])
        result["petals"] = {"count": n, "length": out(petal_length), "max_width": out(2 * PI * a / n)}

    T = length_mm(opts["--thickness"], unit) if "--thickness" in opts else None
    depth = length_mm(opts["--rib-depth"], unit) if "--rib-depth" in opts else None
    K = length_mm(opts["--kerf"], unit) if "--kerf" in opts else D(0)
    imperial = unit in ("in", "ft")
    stock = None
    if "--stock" in opts:
        m = re.fullmatch(r"([0-9.]+)x([0-9.]+)(mm|cm|m|in|ft)", opts["--stock"])
        stock = (D(m.group(1)) * MM_PER[m.group(3)], D(m.group(2)) * MM_PER[m.group(3)])
    result["settings"] = {
        "step": out(length_mm(opts["--step"], unit) if "--step" in opts else D("12.7") if imperial else D(10)),
        "margin": out(length_mm(opts.get("--margin", "10mm"), unit)),
        "overlap": out(length_mm(opts.get("--overlap", "10mm"), unit)),
        "half": "--half" in flags,
        "thickness": out(T),
        "rib_depth": out(depth),
        "kerf": out(K),
        "hole_diameter": out(hole),
        "pattern": opts.get("--pattern", "outline"),
        "stock": None if stock is None else {"width": out(stock[0]), "height": out(stock[1])},
    }

    count = None
    if "--ribs" in opts:
        count = int(opts["--ribs"])
    elif "--rib-spacing" in opts:
        spans = L / length_mm(opts["--rib-spacing"], unit)
        count = int(spans) + (1 if spans == int(spans) else 2)
    result["ribs"] = None if count is None else {
        "count": count,
        "spacing": out(L / (count - 1)),
        "positions": [out(L * i / (count - 1)) for i in range(count)],
    }
    result["reflector_sheet"] = None if dish or L is None else {"width": out(2 * arc(a)), "length": out(L)}

    def on_stock(w, h):
        if stock is None:
            return None
        if w <= stock[0] and h <= stock[1]:
            return "fits"
        return "fits_turned" if h <= stock[0] and w <= stock[1] else "too_large"

    def part(name, n, w, h, half):
        entry = {"part": name, "count": n, "width": out(w), "height": out(h), "on_stock": on_stock(w, h)}
        entry["half"] = None if half is None else {"width": out(half[0]), "height": out(half[1]),
                                                   "on_stock": on_stock(*half)}
        return entry

    parts = []
    cut_files = "--svg" in opts or "--dxf" in opts
    rib_asked = T is not None or depth is not None or (cut_files and opts.get("--pattern", "outline") == "outline")
    if not dish:
        rib_asked = rib_asked or K > 0 or stock is not None or count is not None
    if rib_asked:
        # The cut line is the parabola moved T along its normal, away from the
        # focus: at the rim, where the slope is a/(2F), by T·(sin, -cos) of the
        # normal's angle; it is lowest at the vertex, T below it.
        t0 = T or D(0)
        slope = a / (2 * F)
        sin_n, cos_n = slope / (1 + slope * slope).sqrt(), 1 / (1 + slope * slope).sqrt()
        rim_x, rim_y = a + t0 * sin_n, H - t0 * cos_n
        if depth is not None:
            # A closed rib: the kerf moves each side out by K/2, corners rounded.
            w, h = 2 * rim_x + K, rim_y + t0 + depth + K
            half = (rim_x + K, h)
            name = "rib"
        else:
            w, h = 2 * rim_x, rim_y + t0
            half = (rim_x, h)
            name = "cut line"
        parts.append(part(name, count or 1, w, h, half))
    if "--petals" in opts:
        n = int(opts["--petals"])
        parts.append(part("petal", n, 2 * PI * a / n + K, petal_length + K, None))
    result["cut_parts"] = parts
    result["pages"] = None
    result["facets"] = None
    result["optics"] = None
    print(json.dumps(result))


main(sys.argv[1:])
