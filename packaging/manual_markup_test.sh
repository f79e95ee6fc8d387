#!/usr/bin/env bash
# The manual page as man renders it holds no markup left over from its source:
# no underscore that opens or closes a word, none doubled, no asterisk.
# Usage: manual_markup_test.sh MANUAL.1
set -uo pipefail
text=$(MANWIDTH=80 man -l "$1" 2>/dev/null | col -b) || { echo "man could not render $1"; exit 1; }
[ -n "$text" ] || { echo "man rendered nothing"; exit 1; }
stray=$(grep -nE '(^|[^A-Za-z0-9])_|_([^A-Za-z0-9]|$)|__|\*' <<<"$text" | grep -v '"\*Break\*"')
if [ -n "$stray" ]; then
  echo "leftover markup in the rendered manual page:"
  echo "$stray"
  exit 1
fi
