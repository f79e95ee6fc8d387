# The real window destroyed by another X client (`xdotool windowclose`, not a
# request to the window manager) while the main menu waits for its entry:
# the program ends as on a window manager's close, with status 0 and nothing
# on standard error (no X error ends it).
# Usage: destroyed_by_another_client.sh VELQUARIN
set -uo pipefail
source "$(dirname "$0")/common.bash"
run_inside_virtual_screen "$@"

start_program "$1"
find_window
wait_for_snapshots 1 30
xdotool key 1
sleep 0.5
xdotool windowclose "$window" || fail "the window could not be destroyed"
wait_for_end 30

[ "$status" -eq 0 ] || fail "exit status $status, not 0"
[ -s "$work/err" ] && fail "the program wrote to standard error"
echo "ok"
