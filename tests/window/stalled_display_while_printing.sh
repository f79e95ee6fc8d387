# SIGTERM while the screens are stuck drawing into an X server that stopped
# answering (Xvfb stopped with SIGSTOP), with the point list waiting in a CUPS
# job: the job is finished and printed as on any other ending, and the
# program ends as killed by SIGTERM a few seconds later, not never. The keys
# come from a pipe, so they still arrive while the display is stopped.
# Usage: stalled_display_while_printing.sh VELQUARIN
set -uo pipefail
source "$(dirname "$0")/common.bash"
command -v Xvfb >/dev/null || fail "Xvfb is missing (scripts/setup installs it)"
scheduler_script="$(dirname "$0")/../printer/cups_scheduler.sh"
list_file="$(dirname "$0")/../printer/list_48_12.txt"

work=$(mktemp -d)
server_pid=
cleanup() {
  exec 7>&- 2>/dev/null
  stop_program
  if [ -n "$server_pid" ]; then
    kill -CONT "$server_pid" 2>/dev/null
    kill "$server_pid" 2>/dev/null
  fi
  [ -d "${scheduler:-}" ] && bash "$scheduler_script" stop "$scheduler"
  [ -d "${scheduler:-}" ] && rm -rf "$scheduler"
}
trap cleanup EXIT
scheduler=$(mktemp -d)
bash "$scheduler_script" start "$scheduler" || fail "the test scheduler did not start"
export CUPS_SERVER="$scheduler/cups.sock" CUPS_SERVERROOT="$scheduler"
unset LPDEST PRINTER

Xvfb -displayfd 5 -screen 0 1280x1024x24 -nolisten tcp 5>"$work/display" 2>"$work/xvfb.log" &
server_pid=$!
for _ in $(seq 100); do
  [ -s "$work/display" ] && break
  sleep 0.1
done
[ -s "$work/display" ] || fail "Xvfb did not start"
export DISPLAY=":$(cat "$work/display")"

mkfifo "$work/keys"
env -u NO87 -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER "$1" --printer cups:capture --dump "$work/dump" \
  <"$work/keys" >"$work/out" 2>"$work/err" &
program_pid=$!
exec 7>"$work/keys"
# The parabola 48 by 12 and its list printed: the plot screen asks again (5th entry).
printf '2\n48\n12\n1\n' >&7
wait_for_snapshots 5 30
kill -STOP "$server_pid"
# A digit typed: its echo is drawn into the stopped display, where the screens stay.
printf '5' >&7
sleep 1
kill -TERM "$program_pid"
wait_for_end 10
[ "$status" -eq $((128 + 15)) ] || fail "exit status $status, not killed by SIGTERM"
for _ in $(seq 100); do
  cmp -s "$scheduler/capture.out" "$list_file" && break
  sleep 0.1
done
cmp -s "$scheduler/capture.out" "$list_file" || fail "the list did not come out of the printer"
echo "ok"
