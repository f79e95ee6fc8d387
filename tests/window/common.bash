# Shared by the window tests (sourced, not a test of its own): each test runs
# inside a virtual X server of its own, starts the program with a deadline,
# and always cleans up after itself. Needs xvfb-run and xdotool.

fail() {
  echo "FAIL: $*" >&2
  if [ -n "${work:-}" ]; then
    for f in "$work/out" "$work/err"; do
      [ -s "$f" ] && { echo "--- ${f##*/}:" >&2; cat "$f" >&2; }
    done
  fi
  exit 1
}

# Runs the calling script again inside a fresh virtual X server (xvfb-run
# stops the server when the script ends).
run_inside_virtual_screen() {
  if [ -n "${VELQUARIN_WINDOW_TEST_INSIDE:-}" ]; then return 0; fi
  for tool in xvfb-run xdotool xauth; do
    command -v "$tool" >/dev/null || fail "$tool is missing (scripts/setup installs it)"
  done
  export VELQUARIN_WINDOW_TEST_INSIDE=1
  exec xvfb-run -a -s "-screen 0 1280x1024x24" bash "$0" "$@"
}

program_pid=
work=

stop_program() {
  if [ -n "$program_pid" ] && kill -0 "$program_pid" 2>/dev/null; then
    kill -KILL "$program_pid" 2>/dev/null
    wait "$program_pid" 2>/dev/null
  fi
  [ -n "$work" ] && rm -rf "$work"
}

# start_program PROGRAM: in the background, standard input not redirected to a
# file (so the keys come from the window), the screens dumped to $work/dump.
start_program() {
  work=$(mktemp -d)
  trap stop_program EXIT
  env -u NO87 "$1" --dump "$work/dump" </dev/null >"$work/out" 2>"$work/err" &
  program_pid=$!
}

# Sets `window` to the program's window and gives it the keyboard.
find_window() {
  window=$(timeout 30 xdotool search --sync --name '^VELQUARIN$' 2>/dev/null | head -n 1)
  [ -n "$window" ] || fail "the window did not appear"
  timeout 10 xdotool windowfocus --sync "$window" || fail "the window did not take the keyboard"
}

# wait_for_snapshots COUNT SECONDS: --dump writes the screen at every entry,
# so COUNT snapshots mean the program waits at its COUNT-th entry.
wait_for_snapshots() {
  local i shots
  for ((i = 0; i < $2 * 10; i++)); do
    shots=("$work"/dump/*.txt)
    [ -e "${shots[0]}" ] && [ "${#shots[@]}" -ge "$1" ] && return 0
    kill -0 "$program_pid" 2>/dev/null || fail "the program ended early"
    sleep 0.1
  done
  fail "the program did not reach entry $1 in time"
}

# Waits up to SECONDS for the program to end; sets `status`.
wait_for_end() {
  local i
  for ((i = 0; i < $1 * 10; i++)); do
    kill -0 "$program_pid" 2>/dev/null || break
    sleep 0.1
  done
  kill -0 "$program_pid" 2>/dev/null && fail "the program did not end"
  wait "$program_pid"
  status=$?
  program_pid=
}
