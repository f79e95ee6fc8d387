# The real window closed by the window manager's close request while the
# abnormal ending waits for its key: Ctrl-C at the main menu's question breaks
# off, "Hit any key to return to system" is shown, and the close request lets
# the ending go on: the display is restored and the exit status is 0.
# Usage: close_during_key_wait.sh VELQUARIN CLOSE_WINDOW_HELPER
set -uo pipefail
source "$(dirname "$0")/common.bash"
run_inside_virtual_screen "$@"
[ -x "${2:-}" ] || fail "the close helper is missing"

# Standard output on /dev/null, a character device: it counts as the console,
# so the break's report goes to the display and the ending waits for a key.
work=$(mktemp -d)
trap stop_program EXIT
env -u NO87 "$1" --dump "$work/dump" </dev/null >/dev/null 2>"$work/err" &
program_pid=$!

find_window
wait_for_snapshots 1 30
xdotool key 1 ctrl+c
wait_for_snapshots 2 30
grep -q "^1, 2 or 3? 1\*Break\*" "$work/dump/0002.txt" || fail "no *Break* at the question"
grep -q "^Hit any key to return to system" "$work/dump/0002.txt" || fail "no key wait"
"$2" "$window" || fail "the close request could not be sent"
wait_for_end 30

[ "$status" -eq 0 ] || fail "exit status $status, not 0"
[ -s "$work/err" ] && fail "the program wrote to standard error"
last=$(ls "$work/dump/"*.txt | tail -n 1)
[ "$(sed -n 25p "$last")" = "$(printf '%80s' '')" ] || fail "the bottom row was not cleared at the end"
echo "ok"
