# A fatal error in the real window with standard output redirected (as when
# the program is started from a desktop menu): the report is shown in the
# window with its key wait, and written to standard error as well; standard
# output gets nothing. A key ends the program with status 0.
# Usage: fatal_message_in_window.sh VELQUARIN
set -uo pipefail
source "$(dirname "$0")/common.bash"
run_inside_virtual_screen "$@"

work=$(mktemp -d)
trap stop_program EXIT
# A printer file in a folder that is not there: "Device unavailable".
env -u NO87 "$1" --dump "$work/dump" --printer "$work/no-such-folder/list.txt" </dev/null >"$work/out" 2>"$work/err" &
program_pid=$!

find_window
wait_for_snapshots 1 30
xdotool key 2 Return
wait_for_snapshots 2 30
xdotool type 48
xdotool key Return
wait_for_snapshots 3 30
xdotool type 12
xdotool key Return
wait_for_snapshots 4 30
xdotool key 1 Return
wait_for_snapshots 5 30
report='Device unavailable in module FOCALIX8 at address [0-9A-F]{4}:[0-9A-F]{4}'
grep -Eq "^$report" "$work/dump/0005.txt" || fail "the report is not in the window"
grep -q "^Hit any key to return to system" "$work/dump/0005.txt" || fail "no key wait in the window"
sleep 0.5
kill -0 "$program_pid" 2>/dev/null || fail "the program did not wait for its key"
xdotool key space
wait_for_end 30

[ "$status" -eq 0 ] || fail "exit status $status, not 0"
[ -s "$work/out" ] && fail "the program wrote to standard output"
grep -Eqx "velquarin: $report" "$work/err" || fail "standard error does not hold the report"
[ "$(wc -l < "$work/err")" -eq 1 ] || fail "standard error holds more than the report"
echo "ok"
