"""The print dialog's preview shows the template's sheets: pressed as a user
presses it, GTK draws the operation's pages to a PDF and hands it to the
preview command of its settings (here one that keeps the file). Its pages,
rendered by poppler, are the pages of the command's own template for the
same design on the same paper: as many, the same sizes, the same pixels."""

import os
import re
import shlex
import subprocess
import sys
import tempfile

from window_driver import Window, fail, wait_for

program = sys.argv[1]
work = tempfile.mkdtemp(prefix="velquarin-window-preview-")
kept = os.path.join(work, "preview.pdf")
DPI = 40
ARGS = ["--width", "300", "--focal", "100", "--thickness", "3", "--rib-depth", "30"]

settings = os.path.join(os.environ["XDG_CONFIG_HOME"], "gtk-4.0")
os.makedirs(settings, exist_ok=True)
# Copied aside and then renamed: the file is there only once it is whole.
keep = "cp \"$0\" %s && mv %s %s" % (shlex.quote(kept + ".part"), shlex.quote(kept + ".part"), shlex.quote(kept))
with open(os.path.join(settings, "settings.ini"), "w") as f:
    f.write("[Settings]\ngtk-print-preview-command=sh -c %s %%f\n" % shlex.quote(keep))


def page_sizes(pdf):
    info = subprocess.run(["pdfinfo", "-f", "1", "-l", "999", pdf], capture_output=True, text=True, timeout=60).stdout
    return re.findall(r"Page +\d+ size: +([\d.]+ x [\d.]+) pts", info)


def pages(pdf, count):
    """Each page as a grey picture, in order."""
    out = []
    for page in range(1, count + 1):
        out.append(subprocess.run(["pdftoppm", "-r", str(DPI), "-gray", "-f", str(page), "-l", str(page), pdf],
                                  capture_output=True, timeout=120).stdout)
    return out


window = Window(program, ARGS)
try:
    window.click("Print…")
    window.dialog("Print")
    window.answer("Preview")
    wait_for("the preview's PDF", lambda: os.path.exists(kept) and os.path.getsize(kept) > 0 and
             window.status() == "Sent the template to the preview", 60)
finally:
    window.kill()

shown = page_sizes(kept)
if not shown:
    fail("the preview holds no pages")
# The paper the dialog chose, as the command names a paper: the smaller side first.
width_pt, height_pt = (float(v) for v in shown[1 if len(shown) > 1 else 0].split(" x "))
paper = "%.0fx%.0fmm" % (min(width_pt, height_pt) * 25.4 / 72, max(width_pt, height_pt) * 25.4 / 72)
template = os.path.join(work, "template.pdf")
run = subprocess.run([program, "design", *ARGS, "--paper", paper, "--pdf", template], capture_output=True,
                     text=True, timeout=120)
if run.returncode != 0:
    fail("velquarin design --paper %s: %s" % (paper, run.stderr))
wanted = page_sizes(template)
if shown != wanted:
    fail("the preview's pages %s are not the template's %s" % (shown, wanted))
for number, (seen, made) in enumerate(zip(pages(kept, len(shown)), pages(template, len(wanted))), 1):
    if seen != made:
        fail("the preview's page %d is not the template's (paper %s)" % (number, paper))
print("PASS: %d pages on %s" % (len(shown), paper))
