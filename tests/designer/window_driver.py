"""Drives the design window the way a user does, through the accessibility
tree (AT-SPI): real key events typed into the fields, buttons pressed, labels
and fields read back. Run inside in_session.sh (a display and session bus of
its own), with /usr/bin/python3 and Debian's python3-pyatspi.

GTK 4.8 as AT-SPI shows it: an entry's text is read by its characterCount,
the file chooser dialog's role is "filler", and a field's name is its label's
(through the mnemonic) with the command's message as its description."""

import json
import os
import re
import shlex
import subprocess
import sys
import tempfile
import time

import pyatspi

CONTROL_MASK = 1 << 2
RETURN = 0xFF0D
BACKSPACE = 0xFF08


def fail(message):
    print("FAIL: " + message, file=sys.stderr, flush=True)
    sys.exit(1)


def wait_for(what, probe, seconds=20.0):
    """Calls probe until it gives something other than None or False."""
    deadline = time.monotonic() + seconds
    while True:
        try:
            found = probe()
        except Exception:  # a node that went away while being read
            found = None
        if found not in (None, False):
            return found
        if time.monotonic() > deadline:
            fail("timed out waiting for " + what)
        time.sleep(0.05)


def walk(node):
    yield node
    for i in range(node.childCount):
        child = node.getChildAtIndex(i)
        if child is not None:
            yield from walk(child)


def find(root, role, name=None, start=None):
    """The first node of the role (and name, or name prefix ending in '*')."""
    for node in walk(root):
        if node.getRoleName() != role:
            continue
        if name is None or node.name == name or (name.endswith("*") and node.name.startswith(name[:-1])):
            return node
    return None


def text_of(node):
    text = node.queryText()
    return text.getText(0, text.characterCount)


def states(node):
    return node.getState().getStates()


def laid_out(node):
    """The node's place in its window, once it has one."""
    x, y, width, height = node.queryComponent().getExtents(pyatspi.WINDOW_COORDS)
    return (x, y, width, height) if width > 0 and height > 0 else None


def press(keysym):
    pyatspi.Registry.generateKeyboardEvent(keysym, None, pyatspi.KEY_SYM)


def control_key(letter):
    """Ctrl and a letter, as one key press with Ctrl held."""
    pyatspi.Registry.generateKeyboardEvent(CONTROL_MASK, None, pyatspi.KEY_LOCKMODIFIERS)
    pyatspi.Registry.generateKeyboardEvent(ord(letter), None, pyatspi.KEY_SYM)
    pyatspi.Registry.generateKeyboardEvent(CONTROL_MASK, None, pyatspi.KEY_UNLOCKMODIFIERS)


def type_text(text):
    for character in text:
        press(ord(character))
    time.sleep(0.05)


def design_json(program, args):
    """The command's own JSON for the same options."""
    run = subprocess.run([program, "design", *args, "--json"], capture_output=True, text=True, timeout=60)
    if run.returncode != 0:
        fail("velquarin design %s --json: %s" % (" ".join(args), run.stderr))
    return json.loads(run.stdout)


def command_report(program, args):
    """The command's report for the same options, as it prints it with the
    template written (the window's report tells the template's sheets)."""
    with tempfile.TemporaryDirectory() as scratch:
        run = subprocess.run([program, "design", *args, "--pdf", os.path.join(scratch, "template.pdf")],
                             capture_output=True, text=True, timeout=60)
    if run.returncode != 0:
        fail("velquarin design %s --pdf: %s" % (" ".join(args), run.stderr))
    return run.stdout


def command_message(program, args):
    """The command's one line for a refused design, as the window shows it."""
    run = subprocess.run([program, "design", *args], capture_output=True, text=True, timeout=60)
    if run.returncode != 2:
        fail("velquarin design %s: status %d, expected 2" % (" ".join(args), run.returncode))
    line = run.stderr.strip()
    line = re.sub(r"^velquarin design: ", "", line)
    return re.sub(r" \(see velquarin design --help\)$", "", line)


class Window:
    """One run of `velquarin design --window`, found in the tree by its process."""

    def __init__(self, program, args=(), env=None, cwd=None):
        self.program = program
        # Now and then, with another session starting beside this one, GTK
        # finds the new display not yet open to it: the one retry that allows.
        for attempt in range(2):
            self.process = subprocess.Popen([program, "design", "--window", *args], stdout=subprocess.PIPE,
                                            stderr=subprocess.PIPE, text=True, env=env, cwd=cwd)
            try:
                self.process.wait(timeout=1.5)
            except subprocess.TimeoutExpired:
                break
            message = self.process.stderr.read()
            if attempt == 1 or "no display to show it on" not in message:
                fail("the program ended: status %d: %s" % (self.process.returncode, message))
            print("retrying after: " + message.strip(), file=sys.stderr, flush=True)
            time.sleep(1.0)
        self.app = wait_for("the window's application in the accessibility tree", self._application, 30)
        self.frame = wait_for("the window", lambda: find(self.app, "frame", "Velquarin design"), 30)

    def _application(self):
        if self.process.poll() is not None:
            fail("the program ended: status %d: %s" % (self.process.returncode, self.process.stderr.read()))
        desktop = pyatspi.Registry.getDesktop(0)
        for i in range(desktop.childCount):
            app = desktop.getChildAtIndex(i)
            if app is not None and app.get_process_id() == self.process.pid:
                return app
        return None

    def field(self, name):
        return wait_for("the field " + name, lambda: find(self.frame, "text", name) or
                        find(self.frame, "combo box", name) or find(self.frame, "check box", name))

    def button(self, name):
        return wait_for("the button " + name, lambda: find(self.frame, "push button", name))

    def origin(self):
        """Where the window's top-left corner is on the screen (GTK 4.8 gives
        every position relative to its window)."""
        return self.origin_of("Velquarin design")

    def take_focus(self):
        """Gives the window the keyboard again after a dialog of it closed (the
        virtual display has no window manager to hand it back)."""
        subprocess.run(["xdotool", "search", "--all", "--pid", str(self.process.pid), "--onlyvisible", "--name",
                        "^Velquarin design$", "windowfocus", "--sync"], capture_output=True, timeout=20)

    def keyboard_in(self, title):
        """Waits until the program's top-level window of that title has the
        keyboard (the display's input focus): a dialog is in the tree as soon
        as it is made, but the keys pressed before its window is mapped and
        focused go to the window that had them."""
        def probe():
            run = subprocess.run(["xdotool", "getwindowfocus", "getwindowname"], capture_output=True, text=True,
                                 timeout=20)
            return run.returncode == 0 and run.stdout.rstrip("\n") == title
        wait_for(title + " to take the keyboard", probe)

    def dialog(self, title):
        """The open dialog of that title (a top-level window of the program)."""
        def probe():
            for i in range(self.app.childCount):
                window = self.app.getChildAtIndex(i)
                if window is not None and window.name == title and pyatspi.STATE_VISIBLE in states(window):
                    return window
            return None
        return wait_for("the dialog " + title, probe)

    def origin_of(self, title):
        """Where the program's top-level window of that title is on the screen,
        once it is there: a window is in the tree before it is mapped."""
        def probe():
            run = subprocess.run(["xdotool", "search", "--all", "--pid", str(self.process.pid), "--onlyvisible",
                                  "--name", "^%s$" % re.escape(title), "getwindowgeometry", "--shell"],
                                 capture_output=True, text=True, timeout=20)
            values = dict(line.split("=", 1) for line in run.stdout.split() if "=" in line)
            return (int(values["X"]), int(values["Y"])) if "X" in values else None
        return wait_for("the window " + title + " on the display", probe)

    def click_on(self, node, window_origin=None):
        """A real click in the middle of the node, once it has been laid out."""
        x, y, width, height = wait_for("the %s %r laid out" % (node.getRoleName(), node.name), lambda: laid_out(node))
        left, top = window_origin if window_origin is not None else self.origin()
        pyatspi.Registry.generateMouseEvent(left + x + width // 2, top + y + height // 2, "b1c")

    def scroll_into_view(self, node):
        """Turns the wheel over the fields until the node lies inside the window."""
        left, top = self.origin()
        frame_height = self.frame.queryComponent().getExtents(pyatspi.WINDOW_COORDS)[3]
        for _ in range(60):
            x, y, width, height = node.queryComponent().getExtents(pyatspi.WINDOW_COORDS)
            if y >= 0 and y + height <= frame_height:
                return
            # Buttons 4 and 5 are the wheel, up and down, over the fields' pane.
            pyatspi.Registry.generateMouseEvent(left + 200, top + frame_height // 2, "b5c" if y > 0 else "b4c")
            # The next turn only once this one has moved the fields: turns sent
            # ahead of the window would carry the node past the view.
            wait_for("the fields to scroll towards %r" % node.name,
                     lambda: node.queryComponent().getExtents(pyatspi.WINDOW_COORDS)[1] != y)
        fail("%r never came into view" % node.name)

    def type_into(self, name, text):
        """Focuses the field, selects what it holds, and types over it."""
        entry = self.field(name)
        self.scroll_into_view(entry)
        self.click_on(entry)
        wait_for(name + " to take the keyboard", lambda: pyatspi.STATE_FOCUSED in states(entry))
        control_key("a")
        press(BACKSPACE)
        type_text(text)
        deadline = time.monotonic() + 10
        while text_of(entry) != text:
            if time.monotonic() > deadline:
                fail("%s reads %r after typing %r" % (name, text_of(entry), text))
            time.sleep(0.05)

    def read(self, name):
        return text_of(self.field(name))

    def description(self, name):
        return self.field(name).description

    def report(self):
        return text_of(wait_for("the report", lambda: find(self.frame, "text", "Report")))

    def click(self, name):
        button = self.button(name)
        wait_for(name + " to be enabled", lambda: pyatspi.STATE_SENSITIVE in states(button))
        self.click_on(button)

    def enabled(self, name):
        return pyatspi.STATE_SENSITIVE in states(self.button(name))

    def choose_file(self, path):
        """Types a full path into the file chooser that opened and accepts it.
        A chooser that saves opens with its name field focused; one that opens
        a file shows its location field when a path is typed."""
        dialog = wait_for("the file chooser", lambda: self._chooser())
        self.keyboard_in(dialog.name)
        time.sleep(0.3)
        name_entry = find(dialog, "text", "Name:")
        if name_entry is not None:
            wait_for("the chooser's name field to take the keyboard",
                     lambda: pyatspi.STATE_FOCUSED in states(name_entry))
            control_key("a")
            press(BACKSPACE)
        type_text(path)
        wait_for("the chooser to read the path",
                 lambda: any(node.getRoleName() == "text" and text_of(node) == path for node in walk(dialog)))
        press(RETURN)

    def _chooser(self):
        for i in range(self.app.childCount):
            window = self.app.getChildAtIndex(i)
            if window is not None and window.getRoleName() in ("dialog", "file chooser", "filler", "frame") and \
                    window.name != "Velquarin design" and pyatspi.STATE_VISIBLE in states(window):
                return window
        return None

    def answer(self, button_name):
        """Presses a button of the dialog that is open (a question, a chooser)."""
        def probe():
            # The newest dialog first: a question over a chooser.
            for i in reversed(range(self.app.childCount)):
                window = self.app.getChildAtIndex(i)
                if window is None or window.name == "Velquarin design":
                    continue
                # GTK 4.8 names a dialog's button by its mnemonic label and then its label ("_Replace Replace").
                for node in walk(window):
                    if node.getRoleName() == "push button" and (node.name or "").split(" ")[-1] == button_name \
                            and pyatspi.STATE_VISIBLE in states(node) and pyatspi.STATE_SENSITIVE in states(node):
                        return node
            return None
        button = wait_for("the button " + button_name, probe)
        button.queryAction().doAction(0)

    def question_about(self, words):
        """Whether a dialog is open whose text says `words`."""
        for i in range(self.app.childCount):
            window = self.app.getChildAtIndex(i)
            if window is None or window.name == "Velquarin design":
                continue
            if any(node.getRoleName() == "label" and words in (node.name or "") for node in walk(window)):
                return True
        return None

    def status(self):
        """The last line the window told (written, saved, traced, or why not)."""
        for node in walk(self.frame):
            if node.getRoleName() == "label" and re.match(r"^(Wrote |Saved |Opened |Copied: |Sent |Trace stopped|Trace dropped|Traced|Tracing)", node.name or ""):
                return node.name
        return None

    def close(self):
        control_key("q")
        try:
            self.process.wait(timeout=20)
        except subprocess.TimeoutExpired:
            self.process.kill()
            fail("Ctrl+Q did not end the program")
        return self.process.returncode

    def kill(self):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()
