# The real window on a Wayland compositor with no X server at all (weston's
# headless back end, no XWayland): the window opens (the software renderer
# has no window framebuffer there, so the accelerated one draws), the main
# menu takes "3", the closing screen "2", and the program ends with status 0.
# Skipped (status 77) where weston is not installed.
# Usage: wayland_without_xwayland.sh VELQUARIN
set -uo pipefail
source "$(dirname "$0")/common.bash"

command -v weston >/dev/null || { echo "weston is not installed: skipped"; exit 77; }
work=$(mktemp -d)
compositor_pid=
cleanup() {
  stop_program
  [ -n "$compositor_pid" ] && kill "$compositor_pid" 2>/dev/null
  rm -rf "$runtime"
}
runtime=$(mktemp -d)
chmod 0700 "$runtime"
trap cleanup EXIT
XDG_RUNTIME_DIR=$runtime weston --backend=headless-backend.so --socket=velquarin-test --idle-time=0 \
  >"$runtime/weston.log" 2>&1 &
compositor_pid=$!
for _ in $(seq 100); do
  [ -S "$runtime/velquarin-test" ] && break
  sleep 0.1
done
[ -S "$runtime/velquarin-test" ] || { cat "$runtime/weston.log" >&2; fail "weston did not start"; }

printf '3\n2\n' > "$work/keys"
env -u DISPLAY -u SDL_VIDEODRIVER -u NO87 XDG_RUNTIME_DIR="$runtime" WAYLAND_DISPLAY=velquarin-test \
  "$1" --keys "$work/keys" --dump "$work/dump" </dev/null >"$work/out" 2>"$work/err" &
program_pid=$!
wait_for_end 60

[ "$status" -eq 0 ] || fail "exit status $status, not 0"
[ -s "$work/err" ] && fail "the program wrote to standard error"
grep -q "Thanks for using my little program" "$work/dump/"*.txt || fail "the closing screen was never shown"
echo "ok"
