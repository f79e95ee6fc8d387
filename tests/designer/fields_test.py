"""The design window's fields, typed into as a user types: two dimensions
fill the other three and the report with the command's own numbers, for
every pair; a bad value marks its field with the command's line and disables
the exports and printing until it is fixed."""

import itertools
import pyatspi
import signal
import subprocess
import sys

from window_driver import Window, design_json, command_message, command_report, fail, find, wait_for

program = sys.argv[1]
# A trace that would run for minutes: it is stopped long before it ends.
LONG_TRACE_RAYS = "2000000000"


def start_long_trace(window):
    """Presses Trace and waits until the trace is under way in the background."""
    window.click("Trace")
    bar = wait_for("the trace's progress", lambda: find(window.frame, "progress bar", "Trace progress"))
    wait_for("the trace under way", lambda: bar.queryValue().currentValue > 0.0)
    wait_for("the button that stops it", lambda: find(window.frame, "push button", "Stop tracing"))

# One design, in each of its five dimensions, as typed and as the JSON names it.
DIMENSIONS = [
    ("Width", "--width", "1200", "width", 2),
    ("Focal length", "--focal", "300", "focal_length", 2),
    ("Depth", "--depth", "300", "depth", 2),
    ("Rim angle", "--rim-angle", "90", "rim_angle_deg", 3),
    ("f-ratio (F/W)", "--f-ratio", "0.25", "f_ratio", 4),
]


def shown(value, decimals):
    return "%.*f" % (decimals, value)


def check_pair(window, first, second):
    window.type_into(first[0], first[2])
    window.type_into(second[0], second[2])
    args = [first[1], first[2], second[1], second[2]]
    expected = design_json(program, args)
    for label, _, _, key, decimals in DIMENSIONS:
        if label in (first[0], second[0]):
            wait_for(label + " marked given", lambda: window.description(label) == "given")
            continue
        want = shown(expected[key], decimals)
        wait_for("%s to show %s for %s" % (label, want, args),
                 lambda: window.read(label) == want and window.description(label) == "computed")
    tube = shown(expected["receiver"]["round_diameter"], 2)
    wait_for("the report's tube diameter " + tube,
             lambda: any(line.split()[:2] == ["Tube", "diameter"] and line.split()[2] == tube
                         for line in window.report().splitlines()))
    report = command_report(program, args)
    wait_for("the report to read as the command's for %s" % args,
             lambda: window.report().rstrip("\n") == report.rstrip("\n"))


window = Window(program)
try:
    # What must show: a width and a rim angle give the focal length, depth and receiver.
    width, rim = DIMENSIONS[0], DIMENSIONS[3]
    window.type_into("Width", "1.2m")
    window.type_into("Rim angle", "90")
    expected = design_json(program, ["--width", "1.2m", "--rim-angle", "90"])
    wait_for("the focal length", lambda: window.read("Focal length") == shown(expected["focal_length"], 2))
    wait_for("the depth", lambda: window.read("Depth") == shown(expected["depth"], 2))
    report = window.report()
    if "Tube diameter                         %s mm" % shown(expected["receiver"]["round_diameter"], 2) not in report:
        fail("the report does not hold the tube of the command's JSON:\n" + report)
    if not window.enabled("Export template (PDF)"):
        fail("export is disabled for a valid design")
    # Another width changes some of the report's lines, and only those are
    # put in anew: the report still reads as the command's.
    window.type_into("Width", "1.25m")
    report = command_report(program, ["--width", "1.25m", "--rim-angle", "90"])
    wait_for("the report for a 1.25 m width", lambda: window.report().rstrip("\n") == report.rstrip("\n"))

    # Every pair of the five, the one that fixes only the shape refused.
    for first, second in itertools.combinations(DIMENSIONS, 2):
        if {first[1], second[1]} == {"--rim-angle", "--f-ratio"}:
            window.type_into(first[0], first[2])
            window.type_into(second[0], second[2])
            wait_for("export disabled for rim angle and f-ratio", lambda: not window.enabled("Export template (PDF)"))
            continue
        check_pair(window, first, second)

    # Bad values: the field carries the command's message; nothing can be written.
    window.type_into("Width", "1200")
    window.type_into("Focal length", "300")
    wait_for("export enabled", lambda: window.enabled("Export template (PDF)"))
    for label, option, bad, others in [
        ("Width", "--width", "1.2x", ["--focal", "300"]),
        ("Focal length", "--focal", "-3", ["--width", "1200"]),
        ("Kerf", "--kerf", "-1", ["--width", "1200", "--focal", "300"]),
        ("Petals", "--petals", "8", ["--width", "1200", "--focal", "300"]),
    ]:
        window.type_into(label, bad)
        message = command_message(program, others + [option + "=" + bad])
        wait_for("%s to carry %r" % (label, message), lambda: window.description(label) == message)
        for button in ["Export template (PDF)", "Cut file SVG", "Cut file DXF", "Point table (CSV)", "Print…"]:
            if window.enabled(button):
                fail("%s is enabled with %s %s" % (button, option, bad))
        window.type_into(label, "" if option in ("--kerf", "--petals") else ("1200" if option == "--width" else "300"))
        wait_for("export enabled again after fixing " + label, lambda: window.enabled("Export template (PDF)"))
    # The Trace button traces as --trace does, in the background: while a long
    # trace runs the window answers the keyboard, and a keystroke stops it;
    # a finished one ends the report with the command's own optics lines and
    # shows the flux picture.
    def optics_part(report):
        lines = report.splitlines()
        start = next((i for i, line in enumerate(lines) if line.startswith("Optics, ")), None)
        if start is None:
            return None
        return [line for line in lines[start:] if not line.lstrip().startswith("Rays per second")]

    if window.enabled("Trace"):
        fail("Trace is enabled with the trace switched off")
    switch = wait_for("the trace switch", lambda: find(window.frame, "check box", "Trace the optics"))
    window.scroll_into_view(switch)
    window.click_on(switch)
    window.type_into("Rays", LONG_TRACE_RAYS)
    start_long_trace(window)
    window.type_into("Length", "2m")
    wait_for("the keystroke to stop the trace", lambda: window.status() == "Trace stopped: the design changed")
    wait_for("the Trace button back", lambda: find(window.frame, "push button", "Trace"))
    if optics_part(window.report()) is not None:
        fail("the report has optics from a stopped trace")
    window.type_into("Length", "")
    window.type_into("Rays", "1000")
    window.click("Trace")
    run = subprocess.run([program, "design", "--width", "1200", "--focal", "300", "--trace", "--rays", "1000"],
                         capture_output=True, text=True, timeout=120)
    wanted = optics_part(run.stdout)
    wait_for("the report's optics lines", lambda: optics_part(window.report()) == wanted, 60)
    flux = wait_for("the flux picture", lambda: find(window.frame, "image", "Flux picture"))
    wait_for("the flux picture shown", lambda: flux.queryComponent().getExtents(pyatspi.WINDOW_COORDS)[2] > 100)

    # Ctrl+Q while a trace runs ends the program at once, with status 0.
    window.type_into("Rays", LONG_TRACE_RAYS)
    start_long_trace(window)
    status = window.close()
    if status != 0:
        fail("Ctrl+Q ended the program with status %d" % status)
finally:
    window.kill()

# SIGINT and SIGTERM close the window and end the program with status 0,
# a trace running or not.
for signal_number, tracing in ((signal.SIGTERM, True), (signal.SIGINT, False)):
    ended = Window(program, ["--width", "1200", "--focal", "300", "--trace", "--rays", LONG_TRACE_RAYS])
    try:
        if tracing:
            start_long_trace(ended)
        ended.process.send_signal(signal_number)
        try:
            status = ended.process.wait(timeout=20)
        except subprocess.TimeoutExpired:
            fail("signal %d did not end the program" % signal_number)
        if status != 0:
            fail("signal %d ended the program with status %d" % (signal_number, status))
    finally:
        ended.kill()
print("PASS")
