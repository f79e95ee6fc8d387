# An X server that takes connections but answers nothing (Xvfb stopped with
# SIGSTOP), at three moments:
# - stopped before the program starts: the wait for the display gives up
#   after 10 s with one line on standard error and status 1;
# - the same, and SIGTERM: the program ends at once, as killed by it;
# - stopped while the main menu shows, and SIGTERM: the ending runs (status
#   0) and closing the window does not wait for the display for long.
# Usage: stalled_display.sh VELQUARIN
set -uo pipefail
source "$(dirname "$0")/common.bash"
command -v Xvfb >/dev/null || fail "Xvfb is missing (scripts/setup installs it)"

work=$(mktemp -d)
server_pid=
cleanup() {
  stop_program
  if [ -n "$server_pid" ]; then
    kill -CONT "$server_pid" 2>/dev/null
    kill "$server_pid" 2>/dev/null
  fi
}
trap cleanup EXIT
Xvfb -displayfd 5 -screen 0 1280x1024x24 -nolisten tcp 5>"$work/display" 2>"$work/xvfb.log" &
server_pid=$!
for _ in $(seq 100); do
  [ -s "$work/display" ] && break
  sleep 0.1
done
[ -s "$work/display" ] || fail "Xvfb did not start"
export DISPLAY=":$(cat "$work/display")"

# start VELQUARIN: in the background, its screens dumped to $work/dump.
start() {
  rm -rf "$work/dump"
  env -u NO87 -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER "$1" --dump "$work/dump" </dev/null >"$work/out" 2>"$work/err" &
  program_pid=$!
}

# 1. Stopped before the start.
kill -STOP "$server_pid"
start "$1"
began=$SECONDS
wait_for_end 30
[ "$status" -eq 1 ] || fail "stopped before the start: exit status $status, not 1"
[ $((SECONDS - began)) -le 15 ] || fail "the wait for the display took $((SECONDS - began)) s"
grep -qx "velquarin: cannot open a window: the X server at $DISPLAY (DISPLAY) did not answer within 10 s (use --headless to run without one)" \
  "$work/err" || { cat "$work/err" >&2; fail "not the one line naming the display"; }
[ "$(wc -l < "$work/err")" -eq 1 ] || fail "more than one line on standard error"

# 2. Stopped before the start, and SIGTERM while the program waits for it.
start "$1"
sleep 1
kill -TERM "$program_pid"
wait_for_end 3
[ "$status" -eq $((128 + 15)) ] || fail "SIGTERM while opening: exit status $status, not killed by SIGTERM"

# 3. Stopped while the main menu shows, and SIGTERM.
kill -CONT "$server_pid"
start "$1"
wait_for_snapshots 1 30
sleep 0.3
kill -STOP "$server_pid"
kill -TERM "$program_pid"
wait_for_end 6
[ "$status" -eq 0 ] || fail "SIGTERM at the menu: exit status $status, not 0"
[ -s "$work/err" ] && fail "SIGTERM at the menu: the program wrote to standard error"
echo "ok"
