"""Runs one of the window tests with every key press and click it sends
reaching the display late (0.3 s, or LATE seconds), in the order sent, as on
a loaded machine where the program and the display fall behind the test. A
test that waits on time instead of on what it needs fails this way; one that
waits for the conditions passes, only slower. Run by hand inside in_session.sh:

    tests/designer/in_session.sh /usr/bin/python3 tests/designer/late_input.py \\
        tests/designer/keys_test.py build/velquarin build/tests/grab_window
"""

import os
import runpy
import subprocess
import sys
import time

import pyatspi

LATE = float(os.environ.get("LATE", "0.3"))

# A process of its own sends the events, each when it is due, one after another.
SENDER = r'''
import sys, time, pyatspi
for line in sys.stdin:
    due, kind, a, b, c = line.rstrip("\n").split("\t")
    time.sleep(max(0.0, float(due) - time.monotonic()))
    if kind == "key":
        pyatspi.Registry.generateKeyboardEvent(int(a), None, int(b))
    else:
        pyatspi.Registry.generateMouseEvent(int(a), int(b), c)
'''

sender = subprocess.Popen(["/usr/bin/python3", "-c", SENDER], stdin=subprocess.PIPE, text=True, bufsize=1)


def late_key(keysym, string, kind):
    sender.stdin.write("%f\tkey\t%d\t%d\t\n" % (time.monotonic() + LATE, keysym, int(kind)))


def late_mouse(x, y, name):
    sender.stdin.write("%f\tmouse\t%d\t%d\t%s\n" % (time.monotonic() + LATE, x, y, name))


pyatspi.Registry.generateKeyboardEvent = late_key
pyatspi.Registry.generateMouseEvent = late_mouse

script = os.path.abspath(sys.argv[1])
sys.argv = sys.argv[1:]
sys.path.insert(0, os.path.dirname(script))
try:
    runpy.run_path(script, run_name="__main__")
finally:
    sender.stdin.close()
    sender.wait(timeout=30)
