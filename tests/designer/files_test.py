"""The design window's files, through its buttons and file choosers as a user
uses them: each export is the command's file for the same options (the PDF's
creation date aside), an existing file is replaced only when the user says
so, a saved design reads back through --from and Open, and "Copy as command"
puts a command line on the clipboard that makes the same design."""

import os
import re
import shlex
import subprocess
import sys
import tempfile
import time

from window_driver import Window, design_json, fail, wait_for

program = sys.argv[1]
work = tempfile.mkdtemp(prefix="velquarin-window-files-")
ARGS = ["--width", "1.2m", "--rim-angle", "90", "--length", "3m", "--thickness", "3", "--rib-depth", "50"]


def dateless(data):
    return re.sub(rb"/CreationDate \([^)]*\)", b"", data)


def command_file(option, name):
    path = os.path.join(work, name)
    run = subprocess.run([program, "design", *ARGS, option, path], capture_output=True, timeout=120)
    if run.returncode != 0:
        fail("velquarin design %s: %s" % (option, run.stderr.decode()))
    with open(path, "rb") as f:
        return f.read()


def read(path):
    with open(path, "rb") as f:
        return f.read()


window = Window(program, ARGS)
try:
    for button, option, name in [
        ("Export template (PDF)", "--pdf", "template.pdf"),
        ("Cut file SVG", "--svg", "cut.svg"),
        ("Cut file DXF", "--dxf", "cut.dxf"),
        ("Point table (CSV)", "--csv", "points.csv"),
    ]:
        path = os.path.join(work, "window-" + name)
        window.click(button)
        window.choose_file(path)
        wait_for(path + " to be written", lambda: os.path.exists(path) and window.status() == "Wrote " + path)
        if dateless(read(path)) != dateless(command_file(option, name)):
            fail("the window's %s is not the command's %s file" % (name, option))

    # An existing file is replaced only after the user says so.
    path = os.path.join(work, "window-points.csv")
    with open(path, "w") as f:
        f.write("kept\n")
    window.click("Point table (CSV)")
    window.choose_file(path)
    wait_for("the question before replacing", lambda: window.question_about("already exists"))
    if read(path) != b"kept\n":
        fail("the file was replaced without asking")
    window.answer("Replace")
    wait_for("the file replaced", lambda: read(path) != b"kept\n")

    # Saved, the design reads back through --from.
    saved = os.path.join(work, "trough.velquarin")
    window.click("Save…")
    window.choose_file(saved)
    wait_for("the design saved", lambda: os.path.exists(saved) and window.status() == "Saved " + saved)
    if design_json(program, ["--from", saved]) != design_json(program, ARGS):
        fail("--from the saved design is not the design")

    # The command line on the clipboard makes the same design.
    window.click("Copy as command")
    wait_for("the command copied", lambda: (window.status() or "").startswith("Copied: "))
    line = wait_for("the clipboard", lambda: subprocess.run(["xclip", "-o", "-selection", "clipboard"],
                                                            capture_output=True, text=True, timeout=10).stdout)
    words = shlex.split(line)
    if words[:2] != ["velquarin", "design"]:
        fail("the clipboard holds " + repr(line))
    if design_json(program, words[2:]) != design_json(program, ARGS):
        fail("the copied command %r is not the design" % line)
    window.close()

    # Opened into a window of its own, the saved design fills the fields as typed.
    opened = Window(program)
    try:
        opened.click("Open…")
        opened.choose_file(saved)
        wait_for("the width as saved", lambda: opened.read("Width") == "1.2m")
        wait_for("the rim angle as saved", lambda: opened.read("Rim angle") == "90")
        wait_for("the thickness as saved", lambda: opened.read("Thickness") == "3")
        expected = design_json(program, ARGS)
        wait_for("the focal length worked out", lambda: opened.read("Focal length") == "%.2f" % expected["focal_length"])
        if opened.close() != 0:
            fail("Ctrl+Q did not end the second window with status 0")
    finally:
        opened.kill()

    # Named on its own, as the desktop entry opens a file, it fills the fields too.
    named = Window(program, [saved])
    try:
        wait_for("the width from the named file", lambda: named.read("Width") == "1.2m")
    finally:
        named.kill()
finally:
    window.kill()
print("PASS")
