# The real window: "3" and Enter on the main menu, "2" and Enter on the
# closing screen, typed on the keyboard; the program ends with status 0.
# Usage: quit_from_menu.sh VELQUARIN
set -uo pipefail
source "$(dirname "$0")/common.bash"
run_inside_virtual_screen "$@"

start_program "$1"
find_window
wait_for_snapshots 1 30
xdotool key 3 Return
wait_for_snapshots 2 30
xdotool key 2 Return
wait_for_end 30

[ "$status" -eq 0 ] || fail "exit status $status, not 0"
[ -s "$work/err" ] && fail "the program wrote to standard error"
grep -q "Thanks for using my little program" "$work/dump/"*.txt || fail "the closing screen was never shown"
echo "ok"
