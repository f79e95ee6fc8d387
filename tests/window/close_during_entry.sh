# The real window closed by the window manager's close request
# (WM_DELETE_WINDOW) while the main menu waits for its entry, a digit already
# typed: the program ends normally, with status 0.
# Usage: close_during_entry.sh VELQUARIN CLOSE_WINDOW_HELPER
set -uo pipefail
source "$(dirname "$0")/common.bash"
run_inside_virtual_screen "$@"
[ -x "${2:-}" ] || fail "the close helper is missing"

start_program "$1"
find_window
wait_for_snapshots 1 30
xdotool key 1
sleep 0.5
"$2" "$window" || fail "the close request could not be sent"
wait_for_end 30

[ "$status" -eq 0 ] || fail "exit status $status, not 0"
[ -s "$work/err" ] && fail "the program wrote to standard error"
echo "ok"
