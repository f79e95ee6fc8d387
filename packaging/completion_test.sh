#!/usr/bin/env bash
# Checks the bash completion as bash would call it: each case is the words
# typed so far, and a word the completions must (+) or must not (-) hold.
set -uo pipefail
source "$1"

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir "$scratch/shots"
touch "$scratch/tour.keys"
cd "$scratch" || exit 1

failures=0
check() {
  local expect=$1 want=$2
  shift 2
  COMP_WORDS=("$@")
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  COMPREPLY=()
  _velquarin velquarin "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD-1]}"
  local found=0 word
  for word in "${COMPREPLY[@]}"; do [[ $word == "$want" ]] && found=1; done
  if [[ $expect == + && $found -eq 0 || $expect == - && $found -eq 1 ]]; then
    echo "completing '$*': expected $expect$want, got: ${COMPREPLY[*]}"
    failures=$((failures + 1))
  fi
}

check + design velquarin ""
check + --headless velquarin --he
check + --nest-stack-mib velquarin --nest
check + integer velquarin --scale i
check - --json velquarin --
check + tour.keys velquarin --keys t
check + tour.keys velquarin --keys = t
check + shots velquarin --dump s
check - tour.keys velquarin --dump t
check + cups velquarin --printer c
check + cups: velquarin --printer c
check + --rim-angle velquarin design --rim
check + --dish velquarin design --headless --d
check - --headless velquarin design --
check + mm velquarin design --unit m
check + ft velquarin design --unit = f
check + tabloid velquarin design --paper t
check + petals velquarin design --pattern p
check + outline velquarin design --pattern = o
check - --json velquarin design --width ""
check + --rib-spacing velquarin design --rib-s
check + --stock velquarin design --st
check - --json velquarin design --stock ""

touch trough.pdf
check + trough.pdf velquarin design --pdf tr
exit $((failures > 0))
