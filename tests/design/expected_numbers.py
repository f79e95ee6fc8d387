#!/usr/bin/python3
"""The design command's report worked out again, independently, in 50-digit
decimal arithmetic: takes the same options as `velquarin design` (the design
ones: shape, unit, the dimensions, length, error, petals) and prints one JSON
object with the report's keys, each number as a decimal string (or null).
The tests compare the program's JSON with this to 1 part in 10^9."""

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
        if args[i] in ("--dish", "--trough", "--json"):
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
        "pages": None,
        "optics": None,
    }
    if "--petals" in opts:
        n = int(opts["--petals"])
        result["petals"] = {"count": n, "length": out(arc(a)), "max_width": out(2 * PI * a / n)}
    print(json.dumps(result))


main(sys.argv[1:])
