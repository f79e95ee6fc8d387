#!/usr/bin/env bash
# Every option the program's two usage texts list is documented in the manual
# page source and offered by the bash completion.
# Usage: options_documented_test.sh PROGRAM MANUAL.scd COMPLETION
set -uo pipefail
program=$1 manual=$2 completion=$3

options=$( ("$program" --help && "$program" design --help) | grep -o -- '--[a-z][a-z0-9-]*' | sort -u)
[ -n "$options" ] || { echo "no options found in the usage texts"; exit 1; }

failures=0
for option in $options; do
  if ! grep -q -- "^\*$option\*" "$manual"; then
    echo "the manual page does not document $option"
    failures=$((failures + 1))
  fi
  if ! grep -q -- "$option\b" "$completion"; then
    echo "the bash completion does not offer $option"
    failures=$((failures + 1))
  fi
done
exit $((failures > 0))
