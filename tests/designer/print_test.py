"""Printing the template from the design window through GTK's print dialog,
as a user does: to the private CUPS scheduler the printer tests start
(tests/printer/cups_scheduler.sh, a capture queue), with the dialog's Scale
set to 50 % and two pages per side, and to a PDF through "Print to File".
The job must ask for print-scaling=none and number-up=1, and the captured
template's calibration bar must measure 100 mm within 0.3 mm."""

import os
import re
import subprocess
import sys
import tempfile

from window_driver import Window, fail, find, press, type_text, control_key, states, text_of, walk, wait_for, \
    BACKSPACE, RETURN
import pyatspi

program = sys.argv[1]
here = os.path.dirname(os.path.abspath(__file__))
scheduler = os.path.join(here, "..", "printer", "cups_scheduler.sh")
work = tempfile.mkdtemp(prefix="velquarin-window-print-")
spool = os.path.join(work, "cups")
os.makedirs(spool)
DPI = 300


def bar_length_mm(pdf, page):
    """The longest run of black along one row of the page: the calibration bar."""
    pgm = subprocess.run(["pdftoppm", "-r", str(DPI), "-gray", "-f", str(page), "-l", str(page), pdf],
                         capture_output=True, timeout=120).stdout
    header = re.match(rb"P5\s+(\d+)\s+(\d+)\s+(\d+)\s", pgm)
    if not header:
        fail("pdftoppm gave no picture of page %d of %s" % (page, pdf))
    width, height = int(header.group(1)), int(header.group(2))
    pixels = pgm[header.end():]
    longest = 0
    for y in range(height):
        row = pixels[y * width:(y + 1) * width]
        for run in re.finditer(rb"[\x00-\x40]+", row):
            longest = max(longest, run.end() - run.start())
    return longest * 25.4 / DPI


def choose_in_dropdown(window, dialog_title, after_label, choice):
    """Opens the drop-down that follows a label and picks one of its words."""
    dialog = window.dialog(dialog_title)
    nodes = list(walk(dialog))
    label = next(i for i, n in enumerate(nodes) if n.getRoleName() == "label" and n.name == after_label)
    dropdown = next(n for n in nodes[label:] if n.getRoleName() == "combo box")
    window.click_on(dropdown, window.origin_of(dialog_title))
    def item():
        for i in reversed(range(window.app.childCount)):
            top = window.app.getChildAtIndex(i)
            for n in walk(top):
                if n.getRoleName() == "label" and n.name == choice and pyatspi.STATE_VISIBLE in states(n) and \
                        n is not None and n.queryComponent().getExtents(pyatspi.WINDOW_COORDS)[2] > 0:
                    parent = n.parent
                    if parent is not None and parent.getRoleName() in ("list item", "table row", "table cell"):
                        return n
        return None
    node = wait_for("the choice " + choice, item)
    window.click_on(node, window.origin_of(dialog_title))


def set_spin(window, dialog_title, name, value):
    dialog = window.dialog(dialog_title)
    spin = wait_for("the " + name + " field", lambda: find(dialog, "spin button", name))
    window.click_on(spin, window.origin_of(dialog_title))
    control_key("a")
    press(BACKSPACE)
    type_text(value)
    press(0xFF09)  # Tab: the spin button takes its value
    wait_for(name + " to read " + value, lambda: text_of(spin).startswith(value))


def open_tab(window, dialog_title, tab):
    dialog = window.dialog(dialog_title)
    nodes = list(walk(dialog))
    label = next(n for n in nodes if n.getRoleName() == "label" and n.name == tab)
    window.click_on(label, window.origin_of(dialog_title))


def captured_options(path):
    """The captured job's options, once their line is whole: the capture
    backend writes them after the job's last byte."""
    with open(path + ".options") as f:
        options = f.read()
    return options if options.endswith("\n") else None


def whole_pdf(path):
    """Whether the file is a PDF written to its end (GTK copies a job to its
    file a piece at a time)."""
    with open(path, "rb") as f:
        return f.read().rstrip().endswith(b"%%EOF")


subprocess.run(["bash", scheduler, "start", spool], check=True)
env = dict(os.environ, CUPS_SERVER=os.path.join(spool, "cups.sock"), CUPS_SERVERROOT=spool)
captured = os.path.join(spool, "capture.out")
try:
    window = Window(program, ["--width", "300", "--focal", "100", "--paper", "a4"], env=env, cwd=work)
    try:
        # To the capture queue, the dialog asking for half size and two pages a side.
        window.click("Print…")
        dialog = window.dialog("Print")
        wait_for("the capture queue chosen", lambda: any(
            n.getRoleName() == "label" and n.name == "capture" and pyatspi.STATE_SELECTED in states(n.parent)
            for n in walk(dialog)))
        open_tab(window, "Print", "Page Setup")
        set_spin(window, "Print", "Scale:", "50")
        choose_in_dropdown(window, "Print", "Pages per side:", "2")
        window.answer("Print")
        options = wait_for("the job captured", lambda: captured_options(captured), 60)
        for wanted in ("print-scaling=none", "number-up=1"):
            if wanted not in options.split():
                fail("the job's options lack %s: %s" % (wanted, options))
        with open(captured, "rb") as f:
            head = f.read(5)
        if head != b"%PDF-":
            fail("the captured job is not a PDF: %r" % head)
        # The cover's bar, then the first sheet's.
        for page in (1, 2):
            length = bar_length_mm(captured, page)
            if abs(length - 100.0) > 0.3:
                fail("page %d's calibration bar measures %.2f mm" % (page, length))
        # Through "Print to File": the PDF the dialog writes, by default output.pdf in the working folder.
        window.click("Print…")
        dialog = window.dialog("Print")
        to_file = wait_for("Print to File", lambda: next(
            (n for n in walk(dialog) if n.getRoleName() == "label" and n.name == "Print to File"), None))
        window.click_on(to_file, window.origin_of("Print"))
        wait_for("Print to File chosen",
                 lambda: pyatspi.STATE_SELECTED in states(to_file.parent) or None)
        window.answer("Print")
        written = os.path.join(work, "output.pdf")
        wait_for("the printed file", lambda: whole_pdf(written), 60)
        for page in (1, 2):
            length = bar_length_mm(written, page)
            if abs(length - 100.0) > 0.3:
                fail("the printed file's page %d bar measures %.2f mm" % (page, length))
        status = window.close()
        if status != 0:
            fail("Ctrl+Q ended the program with status %d: %s" % (status, window.process.stderr.read()[-3000:]))
    finally:
        window.kill()
finally:
    subprocess.run(["bash", scheduler, "stop", spool])
print("PASS")
