#!/usr/bin/python3
"""Writes design_numbers_reference.txt: every number of the design report,
worked out to 50 significant digits with Python's decimal module, for every
pair of the parabola's dimensions over a sweep from 1e-300 to 1e300.

Each input is the exact value of the double the test passes, so the table
holds what exact arithmetic makes of the program's own inputs. A line is
  shape pair value1 value2 width focal depth f_ratio rim_angle_deg
  focus_to_rim arc_length round_diameter flat_width concentration_round
  concentration_flat concentration_limit aperture_area surface_area
in millimetres and degrees; "-" is a number not reported.
Run from this folder: ./design_numbers_reference.py > design_numbers_reference.txt
"""
from decimal import Decimal as D, getcontext

getcontext().prec = 90
getcontext().Emax = 10**6
getcontext().Emin = -10**6


def pi():
    # The series of the decimal module's documentation.
    getcontext().prec += 2
    three = D(3)
    lasts, t, s, n, na, d, da = 0, three, 3, 1, 0, 0, 24
    while s != lasts:
        lasts = s
        n, na = n + na, na + 8
        d, da = d + da, da + 32
        t = (t * n) / d
        s += t
    getcontext().prec -= 2
    return +s


PI = pi()


def sin(x):
    x = x % (2 * PI)
    getcontext().prec += 2
    i, lasts, s, fact, num, sign = 1, 0, x, 1, x, 1
    while s != lasts:
        lasts = s
        i += 2
        fact *= i * (i - 1)
        num *= x * x
        sign *= -1
        s += num / fact * sign
    getcontext().prec -= 2
    return +s


def cos(x):
    return sin(PI / 2 - x)


def atan(x):
    if x > 1:
        return PI / 2 - atan(1 / x)
    # Halve the angle until the series converges quickly.
    halvings = 0
    while x > D("0.01"):
        x = x / (1 + (1 + x * x).sqrt())
        halvings += 1
    s, term, k, lasts = x, x, 1, None
    while s != lasts:
        lasts = s
        term *= -x * x
        k += 2
        s += term / k
    return s * (2 ** halvings)


def asinh(x):
    if x < D("1e-20"):
        return x - x ** 3 / 6 + 3 * x ** 5 / 40
    return (x + (1 + x * x).sqrt()).ln()


def bracket(q):
    # (1 + q)^{3/2} - 1, by its series where q is small.
    if q < D("1e-30"):
        return D(3) / 2 * q + D(3) / 8 * q * q
    return (1 + q) * (1 + q).sqrt() - 1


THETA = D("0.00465")
DEG = PI / 180


def design(shape, pair, v1, v2):
    g = dict(zip(pair.split("-"), (D(v1), D(v2))))
    tan_half = (sin(g["R"] * DEG / 2) / cos(g["R"] * DEG / 2)) if "R" in g else None
    if "W" in g:
        w = g["W"]
        f = g.get("F") or (w * w / (16 * g["D"]) if "D" in g else w / (4 * tan_half) if "R" in g else g["Q"] * w)
    elif "F" in g:
        f = g["F"]
        w = 4 * (f * g["D"]).sqrt() if "D" in g else 4 * f * tan_half if "R" in g else f / g["Q"]
    elif "R" in g:
        f = g["D"] / (tan_half * tan_half)
        w = 4 * f * tan_half
    else:
        w = 16 * g["Q"] * g["D"]
        f = g["Q"] * w
    a = w / 2
    r = a / (2 * f)
    depth = g.get("D", a * a / (4 * f))
    f_ratio = g.get("Q", f / w)
    rim_deg = g["R"] if "R" in g else 2 * atan(r) / DEG
    focus_to_rim = f + depth
    arc = 2 * (a / 2 * (1 + r * r).sqrt() + f * asinh(r))
    sin_t = sin(THETA)
    round_d = 2 * focus_to_rim * sin_t
    flat = round_d / cos(rim_deg * DEG + THETA) if rim_deg * DEG + THETA < PI / 2 else None
    if shape == "trough":
        c_round, c_flat, c_limit = w / (PI * round_d), (w / flat if flat else None), 1 / sin_t
        area = surface = None
    else:
        c_round = w * w / (4 * round_d * round_d)
        c_flat = (w / flat) ** 2 if flat else None
        c_limit = 1 / (sin_t * sin_t)
        area = PI * a * a
        surface = 8 * PI * f * f / 3 * bracket(r * r)
    values = [w, f, depth, f_ratio, rim_deg, focus_to_rim, arc, round_d, flat, c_round, c_flat, c_limit, area, surface]
    return ["-" if v is None else "{:.50e}".format(v) for v in values]


LENGTHS = [1e-300, 1e-200, 1e-160, 3e-155, 1e-100, 1e-5, 1.0, 7e3, 1e100, 2e154, 1e200, 1e300]
ANGLES = [1e-300, 1e-100, 1e-8, 0.5, 45.0, 90.0, 135.0, 179.9, 179.99999999]
# W width, F focal length, D depth, R rim angle, Q f-ratio.
PAIRS = {"W-F": (LENGTHS, LENGTHS), "W-D": (LENGTHS, LENGTHS), "F-D": (LENGTHS, LENGTHS),
         "W-R": (LENGTHS, ANGLES), "F-R": (LENGTHS, ANGLES), "D-R": (LENGTHS, ANGLES),
         "W-Q": (LENGTHS, LENGTHS), "F-Q": (LENGTHS, LENGTHS), "D-Q": (LENGTHS, LENGTHS)}

for shape in ("trough", "dish"):
    for pair, (firsts, seconds) in PAIRS.items():
        for v1 in firsts:
            for v2 in seconds:
                print(shape, pair, repr(v1), repr(v2), " ".join(design(shape, pair, v1, v2)))
