#!/usr/bin/env bash
# Runs a command inside a desktop session of its own, as the design window's
# tests need it: a virtual X server of its own (its display number chosen by
# the server, so that parallel runs never collide), DISPLAY exported before
# the session bus starts (the accessibility bus inherits it: without it,
# clicks through AT-SPI do nothing), a private XDG_RUNTIME_DIR and HOME, and
# GTK drawing with cairo for stable pictures.
#   in_session.sh COMMAND ARGS...
set -euo pipefail

for tool in Xvfb dbus-run-session xdotool xclip; do
  command -v "$tool" >/dev/null || { echo "FAIL: $tool is missing (scripts/setup installs it)" >&2; exit 1; }
done

scratch=$(mktemp -d)
server_pid=
cleanup() {
  if [ -n "$server_pid" ]; then kill "$server_pid" 2>/dev/null || true; wait "$server_pid" 2>/dev/null || true; fi
  rm -rf "$scratch"
}
trap cleanup EXIT

mkfifo "$scratch/displayfd"
Xvfb -displayfd 3 -screen 0 1600x1400x24 -nolisten tcp 3>"$scratch/displayfd" >"$scratch/xvfb.log" 2>&1 &
server_pid=$!
read -r -t 30 number <"$scratch/displayfd" || { echo "FAIL: Xvfb did not start" >&2; cat "$scratch/xvfb.log" >&2; exit 1; }

export DISPLAY=":$number"
# The server answers once it has said its number; make sure it is ours and up.
for _ in $(seq 1 100); do
  kill -0 "$server_pid" 2>/dev/null || { echo "FAIL: Xvfb ended" >&2; cat "$scratch/xvfb.log" >&2; exit 1; }
  xdotool getdisplaygeometry >/dev/null 2>&1 && break
  sleep 0.1
done
unset WAYLAND_DISPLAY
mkdir -m 0700 "$scratch/runtime" "$scratch/home"
export XDG_RUNTIME_DIR="$scratch/runtime" HOME="$scratch/home"
export XDG_CONFIG_HOME="$scratch/home/.config" XDG_DATA_HOME="$scratch/home/.local/share" XDG_CACHE_HOME="$scratch/home/.cache"
export GSK_RENDERER=cairo GDK_BACKEND=x11 NO_AT_BRIDGE=0 GTK_A11Y=atspi
export GTK_USE_PORTAL=0
set +e
dbus-run-session -- "$@"
status=$?
set -e
exit $status
