# The real window shows what the snapshot shows: the parabola entry screen
# (mode 12) at the window's first size, a whole multiple of 640 x 480, pixel
# for pixel, on arrival and again after a width typed, rubbed out and typed
# anew (each key a frame of the changed rows only); then resized to 1000 x 900
# and 1280 x 700, filling the largest 4:3 area with black bars on one axis only.
# Usage: picture_as_snapshot.sh VELQUARIN CLOSE_WINDOW_HELPER CHECK_PICTURE_HELPER
set -uo pipefail
source "$(dirname "$0")/common.bash"
run_inside_virtual_screen "$@"
[ -x "${3:-}" ] || fail "the picture helper is missing"

start_program "$1"
find_window
wait_for_snapshots 1 30
xdotool key 2 Return
wait_for_snapshots 2 30
sleep 0.5
"$3" "$window" "$work/dump/0002.png" || fail "the window does not show the snapshot"
xdotool key --delay 20 1 2 BackSpace BackSpace 3 4 Return
wait_for_snapshots 3 30
sleep 0.5
"$3" "$window" "$work/dump/0003.png" || fail "after the typing the window does not show the snapshot"
for size in "1000 900" "1280 700"; do
  xdotool windowsize --sync "$window" $size || fail "the window could not be resized to $size"
  sleep 0.5
  "$3" "$window" "$work/dump/0003.png" "$work/shown.png" || fail "at $size the window does not show the snapshot"
done
"$2" "$window" || fail "the close request could not be sent"
wait_for_end 30
[ "$status" -eq 0 ] || fail "exit status $status, not 0"
echo "ok"
