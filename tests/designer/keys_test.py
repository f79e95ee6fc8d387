"""The design window from the keyboard, with real key events: Ctrl+E, Ctrl+S,
Ctrl+O and Ctrl+P open their dialogs and Ctrl+Q ends the program; Tab goes
through the controls in the order they are laid out, each with a name a
screen reader reads; and every label's mnemonic (Alt and its underlined
letter, pressed again while others share the letter) reaches its control."""

import subprocess
import sys

import pyatspi

from window_driver import Window, control_key, fail, press, states, walk, wait_for

program = sys.argv[1]
ALT_MASK = 1 << 3
TAB = 0xFF09
ESCAPE = 0xFF1B
# Every control would be sensitive: a dish of petals with a thickness, the trace switched on.
ARGS = ["--dish", "--width", "1.2m", "--focal", "500", "--petals", "8", "--thickness", "3", "--trace",
        "--rays", "1000"]

# The controls as laid out, top to bottom and along each row: each one's
# accessible name and the letter of its label's mnemonic.
LAYOUT = [
    ("Shape", "s"), ("Unit", "u"),
    ("Width", "w"), ("Focal length", "f"), ("Depth", "d"), ("Rim angle", "r"), ("f-ratio (F/W)", "r"),
    ("Length", "l"), ("Optical error", "e"), ("Petals", "p"), ("Mirror as built", "u"), ("Tile gap", "g"),
    ("Point table step", "s"),
    ("Paper", "p"), ("Margin", "m"), ("Overlap", "v"), ("Half of the curve", "h"), ("Most sheets", "h"),
    ("Thickness", "t"), ("Rib depth", "h"), ("Kerf", "k"), ("Cut pattern", "n"), ("Hole diameter", "o"),
    ("Ribs", "i"), ("Rib spacing", "c"), ("Stock sheet", "k"),
    ("Trace the optics", "o"), ("Sun", "u"), ("Tracking error", "a"), ("Slope error", "l"),
    ("Specular error", "c"), ("Reflectance", "n"), ("Receiver", "v"), ("Receiver shift", "i"), ("Rays", "y"),
    ("Seed", "d"), ("Threads", "a"), ("Flux bins", "x"), ("Direct irradiance", "i"),
    ("Export template (PDF)", "x"), ("Cut file SVG", "v"), ("Cut file DXF", "d"), ("Point table (CSV)", "t"),
    ("Print…", "p"),
    ("Save…", "s"), ("Open…", "e"), ("Copy as command", "c"), ("Trace", "r"),
    ("Sheet grid", "g"), ("Rib outline", "b"), ("One petal", "a"), ("Zoom to fit", "f"),
    ("Report", None),
]


def focused(window):
    for node in walk(window.frame):
        try:
            if pyatspi.STATE_FOCUSED in states(node):
                return node
        except Exception:
            pass
    return None


def alt_key(letter):
    pyatspi.Registry.generateKeyboardEvent(ALT_MASK, None, pyatspi.KEY_LOCKMODIFIERS)
    pyatspi.Registry.generateKeyboardEvent(ord(letter), None, pyatspi.KEY_SYM)
    pyatspi.Registry.generateKeyboardEvent(ALT_MASK, None, pyatspi.KEY_UNLOCKMODIFIERS)


def focus_name(window):
    node = focused(window)
    return node.name if node is not None else None


def list_open(window, choice):
    """Whether the choice's list is shown: its button held down, and the
    list's own window mapped on the display beside the program's window."""
    held = any(node.getRoleName() == "push button" and pyatspi.STATE_PRESSED in states(node) for node in walk(choice))
    run = subprocess.run(["xdotool", "search", "--all", "--pid", str(window.process.pid), "--onlyvisible", "--name", ""],
                         capture_output=True, text=True, timeout=20)
    return held and len(run.stdout.split()) > 1


def switched(switch, was):
    return switch is not None and (pyatspi.STATE_CHECKED in states(switch)) != was


window = Window(program, ARGS)
try:
    # The keys of the menu a desktop program has, pressed with a field focused.
    window.click_on(window.field("Width"))
    wait_for("Width to take the keyboard", lambda: focus_name(window) == "Width")
    for letter, title in [("e", "Export the full-size template"), ("s", "Save the design"),
                          ("o", "Open a design"), ("p", "Print")]:
        control_key(letter)
        dialog = window.dialog(title)
        window.keyboard_in(title)
        press(ESCAPE)
        wait_for("the dialog " + title + " to close", lambda: pyatspi.STATE_VISIBLE not in states(dialog) or None)
        window.take_focus()
        window.click_on(window.field("Width"))
        wait_for("Width to take the keyboard again", lambda: focus_name(window) == "Width")

    # Tab from the first field goes through every control in the layout's order.
    # (A click opens the choice's list; Escape closes it, leaving the keyboard there.)
    shape = window.field("Shape")
    window.click_on(shape)
    wait_for("the list of shapes to open", lambda: list_open(window, shape))
    press(ESCAPE)
    wait_for("the list of shapes to close", lambda: not list_open(window, shape))
    wait_for("the first field to take the keyboard", lambda: focus_name(window) == "Shape")
    for name, _ in LAYOUT[1:]:
        at = focus_name(window)
        press(TAB)
        wait_for("Tab to reach %r (at %r)" % (name, at), lambda: focus_name(window) == name)

    # Every control a user can reach has a name.
    for node in walk(window.frame):
        if pyatspi.STATE_FOCUSABLE in states(node) and pyatspi.STATE_VISIBLE in states(node):
            if not node.name or node.name.startswith(("Gtk", "gtkmm")):
                fail("a %s has no name (%r)" % (node.getRoleName(), node.name))

    # Each label's mnemonic reaches its control: Alt and the letter, again
    # while another control shares the letter (a switch whose letter is its
    # own is switched at once).
    sharing = {}
    for _, letter in LAYOUT:
        sharing[letter] = sharing.get(letter, 0) + 1
    switches = {node.name: node for node in walk(window.frame) if node.getRoleName() == "check box"}
    for name, letter in LAYOUT:
        if letter is None:
            continue
        was = pyatspi.STATE_CHECKED in states(switches[name]) if name in switches else None
        for _ in range(sharing[letter] + 1):
            before = focus_name(window)
            alt_key(letter)
            # Each press moves the keyboard on to a control of the letter, or
            # switches the switch: the next is pressed only once it has.
            wait_for("Alt+%s to move on from %r" % (letter, before),
                     lambda: focus_name(window) not in (None, before) or switched(switches.get(name), was))
            if focus_name(window) == name or switched(switches.get(name), was):
                break
        else:
            fail("Alt+%s never reaches %r (it stops at %r)" % (letter, name, focus_name(window)))

    # Ctrl+Q ends the program.
    status = window.close()
    if status != 0:
        fail("Ctrl+Q ended the program with status %d" % status)
finally:
    window.kill()
print("PASS")
