# The real window with standard input, output and error all closed when the
# program starts: each of descriptors 0, 1 and 2 is opened on /dev/null before
# anything else, so the X connection takes none of them. Nothing is read from
# it as keys (the main menu waits, no "*Break*"), and a break's report goes to
# the display (a character device counts as the console) rather than into the
# X connection: the ending's key wait takes a key and the program exits 0.
# Usage: closed_standard_streams.sh VELQUARIN CLOSE_WINDOW_HELPER
set -uo pipefail
source "$(dirname "$0")/common.bash"
run_inside_virtual_screen "$@"

work=$(mktemp -d)
trap stop_program EXIT
env -u NO87 "$1" --dump "$work/dump" <&- >&- 2>&- &
program_pid=$!

find_window
wait_for_snapshots 1 30
for fd in 0 1 2; do
  target=$(readlink "/proc/$program_pid/fd/$fd")
  [ "$target" = /dev/null ] || fail "descriptor $fd is $target, not /dev/null"
done
sleep 1  # keys read from a wrong descriptor would have arrived by now
shots=("$work"/dump/*.txt)
[ "${#shots[@]}" -eq 1 ] || fail "the main menu took keys nobody typed"
grep -q "Break" "$work/dump/0001.txt" && fail "a break nobody typed"

xdotool key 1 ctrl+c
wait_for_snapshots 2 30
grep -q "^1, 2 or 3? 1\*Break\*" "$work/dump/0002.txt" || fail "no *Break* on the display"
grep -q "^Hit any key to return to system" "$work/dump/0002.txt" || fail "no key wait"
xdotool key space
wait_for_end 30
[ "$status" -eq 0 ] || fail "exit status $status, not 0"
echo "ok"
