#!/bin/bash
# SPDX-License-Identifier: MIT
# The manual pages render without a single warning, through groff and man.
# With --example, the program in kavo_string(3)'s EXAMPLES section is built
# against the library and must print what the page says it prints.
# usage: check_manual.sh [--example INCLUDE_DIR LIBRARY_DIR...] PAGE...
set -euo pipefail
include_dir="" library_dirs=()
if [ "${1:-}" = --example ]; then
  include_dir=$2
  shift 2
  while [ $# -gt 0 ] && [ -d "$1" ]; do library_dirs+=("$1"); shift; done
fi
failures=0
for page in "$@"; do
  warnings=$(groff -man -Tutf8 -ww -z "$page" 2>&1)
  warnings+=$(MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null)
  if [ -n "$warnings" ]; then
    echo "$page: $warnings"
    failures=$((failures + 1))
  fi
  name=$(basename "$page" .3)
  MANWIDTH=80 man -l "$page" | grep -q "^NAME" || { echo "$page renders empty"; failures=$((failures + 1)); }
  echo "$name: renders cleanly"
done

if [ -n "$include_dir" ]; then
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
  rendered=$(MANWIDTH=200 man -l "$(dirname "$1")/kavo_string.3")
  sed -n '/^EXAMPLES/,/^COPYRIGHT/p' <<<"$rendered" | sed -n '/#include <stdio.h>/,/^           }/p' |
    sed 's/^           //' >"$work/example.c"
  # The lines after "It prints", up to the program.
  sed -n '/^EXAMPLES/,/#include/p' <<<"$rendered" | sed -n '/It prints/,/#include/p' |
    sed '1d;$d' | sed '/^$/d;s/^           //' >"$work/expected"
  rpath=$(IFS=:; echo "${library_dirs[*]}")
  cc -std=c99 -Wall -Werror -I"$include_dir" "$work/example.c" "${library_dirs[@]/#/-L}" \
     -lkavo_string -Wl,-rpath,"$rpath" -o "$work/example"
  "$work/example" >"$work/actual"
  if diff -u "$work/expected" "$work/actual"; then
    echo "the manual's example prints what the manual says"
  else
    echo "the manual's example prints something else"
    failures=$((failures + 1))
  fi
fi
exit $((failures > 0))
