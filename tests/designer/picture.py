"""Makes the README's picture of the design window (run by hand, inside
in_session.sh): a 1.2 m trough, 3 m long, with the sheet grid shown.
  in_session.sh /usr/bin/python3 picture.py VELQUARIN GRAB_WINDOW OUT.png"""

import subprocess
import sys
import time

from window_driver import Window, find, wait_for

program, grab, out = sys.argv[1:4]
window = Window(program, ["--width", "1.2m", "--rim-angle", "90", "--length", "3m", "--thickness", "3",
                          "--rib-depth", "60"])
try:
    window.click_on(wait_for("the sheet grid switch", lambda: find(window.frame, "check box", "Sheet grid")))
    time.sleep(1.0)
    ids = subprocess.run(["xdotool", "search", "--pid", str(window.process.pid), "--onlyvisible", "--name",
                          "^Velquarin design$"], capture_output=True, text=True).stdout.split()
    subprocess.run([grab, ids[0], out], check=True)
finally:
    window.kill()
