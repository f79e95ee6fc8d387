#!/usr/bin/python3
"""The benchmark report: reads the Google Benchmark JSON of each benchmark run
(build-bench/results/NN.json) and the benchmarks that could not run
(results/failed: "name|||reason" lines), and prints one table, each figure next
to its floor and the target it is judged by.

Every benchmark name the table uses is in TABLE below, and only there.

    bench/report.py RESULTS_FOLDER
"""

import datetime
import glob
import json
import os
import platform
import subprocess
import sys

# The layout of the report, section by section. A row names its benchmark by
# the start of its name (a benchmark's full name may go on with /manual_time
# and the like).
TABLE = [
    ("micro", "Micro: one call", {
        "floors": [
            ("floor: memset of the 640 x 480 surface", "memset", "BM_FloorMemsetSurface"),
            ("floor: memmove + memset of a mode-12 scroll", "memmove", "BM_FloorMemmoveScroll"),
        ],
        "rows": [
            ("numberText (x memset)", "BM_NumberText", "memset"),
            ("pictureText (x memset)", "BM_PictureText", "memset"),
            ("plotPoint (x memset)", "BM_PlotPoint", "memset"),
            ("drawLine corner to corner (x memset)", "BM_DrawLineDiagonal", "memset"),
            ("drawLine cut at the edges (x memset)", "BM_DrawLineClipped", "memset"),
            ("drawCircle r = 3 (x memset)", "BM_DrawCircle/3", "memset"),
            ("drawCircle r = 200 (x memset)", "BM_DrawCircle/200", "memset"),
            ("80-character row printed in mode 12 (x memset)", "BM_PrintRowMode12", "memset"),
            ("clearScreen in mode 12 (x memset)", "BM_ClearScreenMode12", "memset"),
            ("window picture of the display, mode 0 (x memset)", "BM_PaintPicture/0", "memset"),
            ("window picture of the display, mode 12 (x memset)", "BM_PaintPicture/12", "memset"),
            ("mode-12 scroll (x memmove)", "BM_ScrollMode12", "memmove"),
        ],
    }),
    ("screens", "Whole screens, headless: opening key -> key wait", {
        "floor": ("floor: clear and fill the surface once", "BM_FloorClearAndFill"),
        "rows": [
            ("plot screen, W = 166, p = 1", "BM_ScreenPlot", 1e6),
            ("quick-study screen", "BM_ScreenQuickStudy", None),
            ("point list, W = 166, p = 1", "BM_ScreenPointList", None),
            ("parabola entry screen", "BM_ScreenParabolaEntry", None),
            ("main menu (mode 0)", "BM_ScreenMainMenu", None),
        ],
    }),
    ("sessions", "Sessions, headless", {
        "changes": "BM_SessionScreenChanges",
        "ordinary": "BM_SessionPeakMemory/1/",
        "long": "BM_SessionPeakMemory/100/",
    }),
    ("startup", "Start-up: exec -> first key wait -> exit (median)", {
        "headless": "BM_StartupHeadless",
        "in_process": "BM_StartupInProcess",
        "design_help": "BM_StartupDesignHelp",
        "windows": [
            ("window (Xvfb), software renderer (the default)", "BM_WindowStartup/0/"),
            ("window (Xvfb), VELQUARIN_RENDERER=accelerated", "BM_WindowStartup/1/"),
        ],
    }),
    ("snapshot", "Snapshot (--dump): the PNG and the text of one screen", {
        "raw": ("floor: 640 x 480 RGB written raw to a new file", "BM_SnapshotFloorRawWrite"),
        "rows": [
            ("plot screen, W = 166, p = 1 (mode 12)", "BM_Snapshot/12/"),
            ("main menu (mode 0)", "BM_Snapshot/0/"),
        ],
    }),
    ("echo", "Key echo in the window (Xvfb): key taken -> presented", {
        "floor": "BM_WindowPresentFloor",
        "rows": [
            ("text mode (main menu), software", "BM_WindowKeyEchoText/0/"),
            ("graphics mode (entry screen), software", "BM_WindowKeyEchoGraphics/0/"),
            ("text mode (main menu), accelerated", "BM_WindowKeyEchoText/1/"),
            ("graphics mode (entry screen), accelerated", "BM_WindowKeyEchoGraphics/1/"),
        ],
    }),
    ("design", "Design command, run to standard output", {
        "rows": [
            ("the whole report (trough, text)", "BM_DesignFloorWriteReport", "BM_DesignCommandReport"),
            ("a 1,000-row point table (--csv -)", "BM_DesignFloorWriteCsv", "BM_DesignCommandCsv"),
        ],
        "in_process": [
            ("  in the process: options to report text", "BM_DesignReportInProcess"),
            ("  in the process: options to point table", "BM_DesignCsvInProcess"),
        ],
    }),
    ("pointtable", "Point table (--csv FILE) in the process, by rows: time and the command's peak", {
        "sizes": [1000, 10000, 100000, 1000000],
        "row": "BM_PointTableFile/%d/",
    }),
    ("outputs", "Full-size outputs: 3 m trough, 90 degree rim, A4", {
        "floor": ("floor: a program that writes as many bytes to 3 files", "BM_TemplateFloorWriteFiles"),
        "row": ("--pdf --svg --dxf together (22 sheets)", "BM_TemplateCommandPdfSvgDxf", 200e6, "< 200 ms"),
        "in_process": [("  in the process: options to the PDF", "BM_TemplatePdfInProcess")],
    }),
    ("template", "Template (--pdf), 3 m and 30 m troughs on A4: time and peak", {
        "sizes": [3, 30],
        "row": "BM_TemplateCommandPdf/%d/",
        "floor": "BM_TemplateFloorPdf/%d/",
        "partial_floor": "BM_TemplateFloorPdfPartial/%d/",
    }),
    ("designer", "Design window (Xvfb, GSK_RENDERER=cairo): median", {
        "first_frame": "BM_DesignerFirstFrame/",
        "own_work": "BM_DesignerFirstFrameOwnWork/",
        "keystroke": ("BM_DesignerKeystroke/", "BM_DesignerKeystrokeFloor/"),
        "typed": ("BM_DesignerKeystrokeTyped/", "BM_DesignerKeystrokeTypedFloor/"),
    }),
    ("optics", "Optics (--trace): rays per second, against a floor in the same run", {
        "cases": [
            ("dish, 2 mrad slope error, its disc", "dish"),
            ("trough, 90 degree rim, its tube", "trough"),
        ],
        "tiles": "the same dish laid with flat tiles, against it exact, one thread",
    }),
]

# The parts of a benchmark's JSON entry that are not its counters.
STANDARD_KEYS = {
    "name", "real_time", "time_unit", "error_message", "family_index", "per_family_instance_index",
    "run_name", "run_type", "repetitions", "repetition_index", "threads", "iterations", "cpu_time",
    "error_occurred", "aggregate_name", "aggregate_unit", "label",
}
TIME_SCALE_NS = {"ns": 1.0, "us": 1e3, "ms": 1e6, "s": 1e9}


class Results:
    """The measured runs by name: time in ns and counters, or the reason there is none."""

    def __init__(self, folder):
        self.times = {}
        self.counters = {}
        self.errors = {}
        for path in sorted(glob.glob(os.path.join(folder, "*.json"))):
            with open(path) as f:
                for run in json.load(f).get("benchmarks", []):
                    name = run["name"]
                    if run.get("error_occurred") or "error_message" in run:
                        self.errors[name] = run.get("error_message", "")
                        continue
                    self.times[name] = run["real_time"] * TIME_SCALE_NS[run.get("time_unit", "ns")]
                    self.counters[name] = {k: v for k, v in run.items() if k not in STANDARD_KEYS}
        failed = os.path.join(folder, "failed")
        if os.path.exists(failed):
            with open(failed) as f:
                for line in f:
                    name, _, _, reason = line.rstrip("\n").split("|", 3)
                    self.errors[name] = reason

    def _find(self, key):
        for names in (self.times, self.errors):
            for name in sorted(names):
                if name.startswith(key):
                    return name
        return None

    def time(self, key):
        return self.times.get(self._find(key))

    def counter(self, key, counter):
        values = self.counters.get(self._find(key))
        if values is None or counter not in values:
            return None
        return float(values[counter])

    def missing(self, key):
        return self.errors.get(self._find(key), "not measured")


def fmt(ns):
    if ns is None:
        return "-"
    if ns < 0:
        return "-" + fmt(-ns)
    if ns < 1e3:
        return "%.1f ns" % ns
    if ns < 1e6:
        return "%.2f us" % (ns / 1e3)
    if ns < 1e9:
        return "%.2f ms" % (ns / 1e6)
    return "%.2f s" % (ns / 1e9)


def ns_of_us(us):
    return None if us is None else us * 1e3


def ratio(a, b):
    return "-" if a is None or not b else "%.2f x" % (a / b)


def judge(ok, text):
    return ("met: " if ok else "MISSED: ") + text


def row(label, value, rate="", verdict=""):
    print("  %-50s %12s %10s  %s" % (label, value, rate, verdict))


def header(title, first, second="x floor", target=True):
    if target:
        print("%-52s %12s %10s  %s" % (title, first, second, "target"))
    else:
        print("%-52s %12s %10s" % (title, first, second))


def micro(r, section):
    floors = {}
    for label, name, key in section["floors"]:
        floors[name] = r.time(key)
        row(label, fmt(floors[name]), "1.00 x")
    for label, key, floor in section["rows"]:
        value = r.time(key)
        if value is None:
            row(label, "-", "", r.missing(key))
        else:
            row(label, fmt(value), ratio(value, floors[floor]))


def screens(r, section):
    label, key = section["floor"]
    fill = r.time(key)
    row(label, fmt(fill), "1.00 x")
    for label, key, limit_ns in section["rows"]:
        value = r.time(key)
        if value is None:
            row(label, "-", "", r.missing(key))
            continue
        verdict = judge(fill is not None and value <= 20 * fill, "<= 20 x floor")
        if limit_ns is not None:
            verdict += ", " + judge(value < limit_ns, "< " + fmt(limit_ns))
        row(label, fmt(value), ratio(value, fill), verdict)


def sessions(r, section):
    key = section["changes"]
    value = r.counter(key, "screens_per_s")
    if value is None:
        row("screen changes per second", "-", "", r.missing(key))
    else:
        row("screen changes per second (%d screens, in-process)" % r.counter(key, "screens"), "%.0f /s" % value)
    for which, label, target in (("ordinary", "peak memory, ordinary session", True),
                                 ("long", "peak memory, long session", False)):
        key = section[which]
        value = r.counter(key, "peak_MiB")
        if value is None:
            row(label, "-", "", r.missing(key))
        else:
            row("%s (%d screens)" % (label, r.counter(key, "screens")), "%.1f MiB" % value, "",
                judge(value < 16, "< 16 MiB") if target else "")


def startup(r, section):
    key = section["headless"]
    value, bare = r.counter(key, "median_ms"), r.counter(key, "bare_ms")
    if value is None:
        row("headless, to the main menu", "-", "", r.missing(key))
    else:
        row("floor: exec of a program that does nothing", fmt(bare * 1e6), "1.00 x")
        row("headless, to the main menu", fmt(value * 1e6), ratio(value, bare), judge(value <= 4 * bare, "<= 4 x floor"))
    value = r.counter(section["in_process"], "median_ms")
    if value is not None:
        row("  of which in the program (runProgram -> key wait)", fmt(value * 1e6))
    key = section["design_help"]
    value, bare = r.counter(key, "median_ms"), r.counter(key, "bare_ms")
    if value is None:
        row("velquarin design --help", "-", "", r.missing(key))
    else:
        row("velquarin design --help (its floor: %s)" % fmt(bare * 1e6), fmt(value * 1e6), ratio(value, bare),
            judge(value <= 4 * bare, "<= 4 x floor"))
    for i, (label, key) in enumerate(section["windows"]):
        value, bare = r.counter(key, "program_ms"), r.counter(key, "bare_ms")
        if value is None:
            row(label, "-", "", r.missing(key))
            continue
        peak, bare_peak = r.counter(key, "program_peak_MiB"), r.counter(key, "bare_peak_MiB")
        soft, soft_peak = r.counter(key, "bare_software_ms"), r.counter(key, "bare_software_peak_MiB")
        if i == 0:
            # The floor the figures are judged by opens its window as the program does.
            row("floor: bare SDL2 window, software renderer (Xvfb)", fmt(soft * 1e6), "1.00 x",
                "peak %.1f MiB" % soft_peak)
            row("  bare SDL2 window, SDL's default renderer", fmt(bare * 1e6), ratio(bare, soft),
                "peak %.1f MiB" % bare_peak)
        row(label, fmt(value * 1e6), ratio(value, soft),
            judge(value <= soft, "<= 1.0 x floor") + ", " +
            judge(peak <= 1.2 * soft_peak, "peak %.1f MiB <= 1.2 x floor's" % peak))


def snapshot(r, section):
    label, key = section["raw"]
    raw = r.time(key)
    row(label, fmt(raw), "-")
    for label, key in section["rows"]:
        # Medians of the snapshot and of its floor, written in turns in one run.
        floor_us, value_us = r.counter(key, "floor_us"), r.counter(key, "program_us")
        floor = None if floor_us is None else floor_us * 1e3
        row("floor: its own PNG and text, a temporary each and a rename", fmt(floor), "1.00 x")
        if value_us is None:
            row(label, "-", "", r.missing(key))
            continue
        value = value_us * 1e3
        row("%s, %.1f KB" % (label, r.counter(key, "png_bytes") / 1000), fmt(value), ratio(value, floor),
            judge(value <= 2.5e6, "<= 2.5 ms") + ", " + judge(floor is not None and value <= 3 * floor, "<= 3 x floor")
            + " (%s x raw)" % ratio(value, raw).replace(" x", ""))


def echo(r, section):
    floor = r.counter(section["floor"], "median_us")
    label = "floor: bare SDL2 present of a 640 x 480 frame"
    if floor is None:
        row(label, "-", "", r.missing(section["floor"]))
    else:
        row(label, fmt(floor * 1e3), "1.00 x")
    for label, key in section["rows"]:
        value = r.counter(key, "median_us")
        if value is None:
            row(label, "-", "", r.missing(key))
            continue
        row("%s: median of %d keys" % (label, r.counter(key, "keys")), fmt(value * 1e3), ratio(value, floor),
            judge(value < 2000, "< 2 ms"))
        p99 = r.counter(key, "p99_us")
        row("  99th percentile", fmt(ns_of_us(p99)), ratio(p99, floor), judge(p99 is not None and p99 < 4000, "< 4 ms"))
        row("  slowest", fmt(ns_of_us(r.counter(key, "max_us"))), ratio(r.counter(key, "max_us"), floor))
        row("  of which before the present (line input, echo)", fmt(ns_of_us(r.counter(key, "before_present_median_us"))))
        if floor is not None:
            row("  beyond the bare present floor", fmt((value - floor) * 1e3), "", judge(value - floor < 2000, "< 2 ms"))


def design(r, section):
    for label, floor_key, key in section["rows"]:
        floor, value = r.time(floor_key), r.time(key)
        row("floor: a program that writes the same bytes", fmt(floor), "1.00 x")
        if value is None:
            row(label, "-", "", r.missing(key))
            continue
        row(label, fmt(value), ratio(value, floor), judge(floor is not None and value <= 5 * floor, "<= 5 x floor"))
    for label, key in section["in_process"]:
        value = r.time(key)
        if value is None:
            row(label, "-", "", r.missing(key))
        else:
            row(label, fmt(value), "-")


def pointtable(r, section):
    for size in section["sizes"]:
        key = section["row"] % size
        # Medians of the table and of its floor, written in turns in one run.
        floor_ms, value_ms = r.counter(key, "floor_ms"), r.counter(key, "program_ms")
        floor = None if floor_ms is None else floor_ms * 1e6
        row("floor: its bytes to a temporary and a rename, %d rows" % size, fmt(floor), "1.00 x")
        if value_ms is None:
            row("the table, %d rows" % size, "-", "", r.missing(key))
            continue
        value = value_ms * 1e6
        peak = r.counter(key, "peak_MiB")
        row("the table, %d rows (%.0f kB), peak %.1f MiB" % (size, r.counter(key, "bytes") / 1000, peak), fmt(value),
            ratio(value, floor), judge(floor is not None and value <= 3 * floor, "<= 3 x floor"))


def outputs(r, section):
    label, key = section["floor"]
    floor = r.time(key)
    row(label, fmt(floor), "1.00 x")
    label, key, limit_ns, target = section["row"]
    value = r.time(key)
    if value is None:
        row(label, "-", "", r.missing(key))
    else:
        row(label, fmt(value), ratio(value, floor), judge(value < limit_ns, target))
    for label, key in section["in_process"]:
        value = r.time(key)
        if value is None:
            row(label, "-", "", r.missing(key))
        else:
            row(label, fmt(value), "-")


def template(r, section):
    """Each size next to the bare cairo program drawing the same pages; then the growth from one size to the next."""
    figures = []
    for size in section["sizes"]:
        key, floor_key = section["row"] % size, section["floor"] % size
        floor, value = r.time(floor_key), r.time(key)
        floor_peak = r.counter(floor_key, "peak_kib")
        row("floor: bare cairo, the same pages, %d m (peak %s)" % (size, "-" if floor_peak is None else
                                                                   "%.1f MiB" % (floor_peak / 1024)),
            fmt(floor), "1.00 x")
        # The first floor, which left part of the pages out: shown, judged by nothing.
        partial = r.time(section["partial_floor"] % size)
        if partial is not None:
            row("  floor without the cover's legend, steps and cell names", fmt(partial),
                "-" if floor is None else ratio(partial, floor), "shown only")
        if value is None:
            row("velquarin design --pdf, %d m" % size, "-", "", r.missing(key))
            continue
        sheets, peak = r.counter(key, "sheets"), r.counter(key, "peak_kib")
        row("velquarin design --pdf, %d m: %.0f sheets, peak %.1f MiB" % (size, sheets, peak / 1024), fmt(value),
            ratio(value, floor), judge(floor is not None and value <= floor, "<= 1.0 x floor"))
        # Processor time, which a loaded machine skews less than the clock.
        cpu, floor_cpu = r.counter(key, "cpu_ms"), r.counter(floor_key, "cpu_ms")
        if cpu is not None and floor_cpu:
            row("  its processor time (the floor's: %s)" % fmt(floor_cpu * 1e6), fmt(cpu * 1e6), ratio(cpu, floor_cpu))
        # The floor run again before each run of the program: both medians see the same machine.
        turns, floor_turns = r.counter(key, "turns_program_ms"), r.counter(key, "turns_floor_ms")
        if turns is not None and floor_turns:
            row("  in turns with its floor (the floor's: %s)" % fmt(floor_turns * 1e6), fmt(turns * 1e6),
                ratio(turns, floor_turns), judge(turns <= floor_turns, "<= 1.0 x floor in turns"))
        figures.append((size, sheets, value, peak))
    if len(figures) == 2:
        (_, sheets0, time0, peak0), (_, sheets1, time1, peak1) = figures
        growth = sheets1 / sheets0
        row("growth: %.1f x the sheets, %.1f x the time" % (growth, time1 / time0), "", "",
            judge(time1 / time0 <= 1.5 * growth, "time linear (<= 1.5 x the sheets' growth)"))
        row("growth: peak memory %.2f x" % (peak1 / peak0), "", "", judge(peak1 / peak0 <= 1.25, "peak flat (<= 1.25 x)"))


def designer(r, section):
    key = section["first_frame"]
    value, floor = r.counter(key, "window_ms"), r.counter(key, "floor_ms")
    if value is None:
        row("the window's first frame", "-", "", r.missing(key))
    else:
        row("floor: bare gtkmm window, one drawing area", fmt(floor * 1e6), "1.00 x")
        row("first frame: picture, report, buttons, dimensions", fmt(value * 1e6), ratio(value, floor),
            judge(value <= 1.2 * floor, "<= 1.2 x floor"))
        row("  of which making its widgets", fmt(r.counter(key, "made_ms") * 1e6))
        floor_cpu, window_cpu = r.counter(key, "floor_cpu_ms"), r.counter(key, "window_cpu_ms")
        if floor_cpu is not None and window_cpu is not None:
            # Each one's wall-clock time less this is its wait for the display server.
            row("  the floor's main thread at work", fmt(floor_cpu * 1e6), "1.00 x")
            row("  the first frame's main thread at work", fmt(window_cpu * 1e6), ratio(window_cpu, floor_cpu))
        row("  to every field made and shown", fmt(r.counter(key, "complete_ms") * 1e6),
            ratio(r.counter(key, "complete_ms"), floor))
    # The program's own part of the first frame (the design's calls, the
    # picture among them), in a run of its own: the rest is GTK's.
    own_key = section["own_work"]
    own = r.counter(own_key, "own_ms")
    if own is None:
        row("the first frame's own work", "-", "", r.missing(own_key))
    else:
        window = r.counter(own_key, "window_ms")
        row("first frame, run alone: the design's own work", fmt(own * 1e6),
            "-" if not window else "%.1f %% of %s" % (100 * own / window, fmt(window * 1e6)))
        row("  of which the picture", fmt(r.counter(own_key, "picture_ms") * 1e6))
        row("the process's first window, first-time set-up included", fmt(r.counter(own_key, "first_ms") * 1e6))
        row("  of which making its widgets", fmt(r.counter(own_key, "first_made_ms") * 1e6))
        row("  of which the design's own work", fmt(r.counter(own_key, "first_own_ms") * 1e6))
        row("  of which the picture, its first text with it", fmt(r.counter(own_key, "first_picture_ms") * 1e6))
    for (key, floor_key), what in ((section["keystroke"], "keys back to back"), (section["typed"], "keys 120 ms apart")):
        floor = r.counter(floor_key, "median_ms")
        if floor is None:
            row("floor: bare entry and drawing area, " + what, "-", "", r.missing(floor_key))
        else:
            row("floor: bare entry and drawing area, " + what, fmt(floor * 1e6), "1.00 x")
            row("  of which work (the rest waits for the next frame)", fmt(r.counter(floor_key, "work_ms") * 1e6))
        value = r.counter(key, "median_ms")
        if value is None:
            row("keystroke in the width field, " + what, "-", "", r.missing(key))
            continue
        row("keystroke to the redrawn 3 m trough, " + what, fmt(value * 1e6), ratio(value, floor),
            judge(value <= 16, "<= 16 ms"))
        work = r.counter(key, "work_ms")
        if work is not None:
            row("  of which work (the rest waits for the next frame)", fmt(work * 1e6),
                ratio(work, r.counter(floor_key, "work_ms")))


def optics(r, section):
    def rate(key):
        return r.counter(key, "rays_per_second")

    def mega(value):
        return "-" if value is None else "%.2f M/s" % (value / 1e6)

    def share(value, floor):
        return "-" if value is None or not floor else "%.2f x" % (value / floor)

    for label, case in section["cases"]:
        # Every figure of a case comes from one benchmark that takes them in
        # turns (bench/optics_bench.cpp), so that they share the machine's load.
        key = "BM_Optics/%s" % case

        def figure(name):
            return r.counter(key, name)

        floor, one = figure("floor_one"), figure("tracer_one")
        command, command_wall = figure("command_cpu"), figure("command_wall")
        floor_every, every, cores = figure("floor_every"), figure("tracer_every"), figure("cores")
        print("  %s" % label)
        row("  floor: sample, reflect, meet the focal plane", mega(floor), "1.00 x")
        row("  the tracer, one thread", mega(one), share(one, floor),
            judge(one is not None and floor is not None and one >= 0.7 * floor, ">= 0.7 x floor"))
        row("  the whole --trace command, per ray asked", mega(command), share(command, floor),
            judge(command is not None and floor is not None and command >= 0.55 * floor, ">= 0.55 x floor"))
        row("    the same by the wall clock", mega(command_wall), share(command_wall, floor))
        # The floor on every core: what the machine allowed in this run for
        # work that shares nothing (its speed-up over the floor on one thread).
        threads = "-" if cores is None else "%d threads" % cores
        floor_speed_up = None if floor_every is None or not floor else floor_every / floor
        row("  floor on every core (%s)" % threads, mega(floor_every),
            "-" if floor_speed_up is None else "%.1f x" % floor_speed_up, "the machine's own speed-up")
        speed_up = None if every is None or not one else every / one
        row("  the tracer on every core (%s)" % threads, mega(every),
            "-" if speed_up is None else "%.1f x" % speed_up,
            judge(speed_up is not None and cores is not None and speed_up >= 0.8 * cores, "speed-up >= 0.8 x cores"))

    exact = rate("BM_OpticsTiles/exact")
    tiles = rate("BM_OpticsTiles/tiles")
    count = r.counter("BM_OpticsTiles/tiles", "tiles")
    print("  %s" % section["tiles"])
    row("  the exact dish", mega(exact), "1.00 x")
    row("  %s tiles, found by ring and azimuth" % ("-" if count is None else "%d" % count), mega(tiles),
        share(tiles, exact), judge(tiles is not None and exact is not None and tiles >= 0.5 * exact, ">= 0.5 x exact"))


SECTIONS = {"micro": micro, "screens": screens, "sessions": sessions, "startup": startup, "snapshot": snapshot,
            "echo": echo,
            "design": design, "pointtable": pointtable, "outputs": outputs, "template": template, "designer": designer,
            "optics": optics}
HEADERS = {"micro": ("time", "x floor", False), "screens": ("time", "x floor", True),
           "sessions": ("figure", "", True), "startup": ("time", "x floor", True), "snapshot": ("time", "x floor", True), "echo": ("time", "x floor", True),
           "design": ("time", "x floor", True), "pointtable": ("time", "x floor", True), "outputs": ("time", "x floor", True), "template": ("time", "x floor", True),
           "designer": ("time", "x floor", True),
           "optics": ("rays/s", "x floor", True)}


def machine():
    cpu = "?"
    with open("/proc/cpuinfo") as f:
        for line in f:
            if line.startswith("model name"):
                cpu = line.split(": ", 1)[1].strip()
                break
    with open("/proc/meminfo") as f:
        total_kib = next(int(line.split()[1]) for line in f if line.startswith("MemTotal"))
    try:
        with open("/etc/debian_version") as f:
            debian = f.read().strip()
    except OSError:
        debian = "?"
    compiler = subprocess.run(["c++", "--version"], capture_output=True, text=True).stdout.splitlines()[0]
    return "%s, %d cores, %.0f GiB; Linux %s, Debian %s; %s; RelWithDebInfo (-O2)" % (
        cpu, os.cpu_count(), total_kib / 1048576, platform.release(), debian, compiler)


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: bench/report.py RESULTS_FOLDER")
    results = Results(sys.argv[1])
    now = datetime.datetime.now(datetime.timezone.utc).strftime("%Y-%m-%d %H:%M UTC")
    print("Velquarin benchmarks, %s\nmachine: %s\n" % (now, machine()))
    for i, (kind, title, section) in enumerate(TABLE):
        if i:
            print()
        first, second, target = HEADERS[kind]
        header(title, first, second, target)
        SECTIONS[kind](results, section)


if __name__ == "__main__":
    main()
