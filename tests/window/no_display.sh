# With no display to show a window on, the program does not wait unseen: it
# says so in one line that points to --headless and ends with status 1.
# Usage: no_display.sh VELQUARIN
set -uo pipefail
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -m 700 "$work/runtime"
env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER XDG_RUNTIME_DIR="$work/runtime" \
  timeout -k 5 30 "$1" </dev/null >"$work/out" 2>"$work/err"
status=$?
if [ "$status" -ne 1 ] || ! grep -q -- "--headless" "$work/err"; then
  echo "FAIL: status $status (want 1), standard error:" >&2
  cat "$work/err" >&2
  exit 1
fi
[ -s "$work/out" ] && { echo "FAIL: the program wrote to standard output" >&2; exit 1; }
echo "ok"
