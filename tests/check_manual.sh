#!/bin/bash
# SPDX-License-Identifier: MIT
# The manual pages render without a single warning, through groff (tables
# laid out by tbl) and through man.
# With --example, every page whose EXAMPLES section holds a program has that
# program built against the library and run, and it must print what the page
# says it prints. The layout such a page follows: a paragraph with "It
# prints", then an indented example block with the expected lines (no blank
# line among them), then another with the program, from its first #include
# line to the closing brace of main at the left margin of the block.
# A program including a header without ".h" (<zure_string.hpp>, <cstdio>,
# <string>, ...) is C++ and built with c++ -std=c++17; any other with
# cc -std=c99; both with -Wall -Werror, -lkavo_string and a run path to the
# library directories.
# usage: check_manual.sh [--example INCLUDE_DIR LIBRARY_DIR...] PAGE...
set -euo pipefail
usage="usage: check_manual.sh [--example INCLUDE_DIR LIBRARY_DIR...] PAGE..."
include_dir="" library_dirs=()
if [ "${1:-}" = --example ]; then
  if [ $# -lt 2 ] || [ ! -d "$2" ]; then echo "$usage" >&2; exit 2; fi
  include_dir=$2
  shift 2
  while [ $# -gt 0 ] && [ -d "$1" ]; do library_dirs+=("$1"); shift; done
  [ ${#library_dirs[@]} -gt 0 ] || { echo "$usage" >&2; exit 2; }
fi
[ $# -gt 0 ] || { echo "$usage" >&2; exit 2; }
# The plain text a reader's man gives, whatever the caller's settings.
unset MANOPT MAN_KEEP_FORMATTING MANROFFOPT MANROFFSEQ

failures=0
fail() { echo "$*"; failures=$((failures + 1)); }

for page in "$@"; do
  name=$(basename "$page" .3)
  warnings=$(groff -t -man -Tutf8 -ww -z "$page" 2>&1)
  warnings+=$(MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null)
  if [ -n "$warnings" ]; then
    fail "$page: $warnings"
  elif ! MANWIDTH=80 man -l "$page" | grep -q "^NAME"; then
    fail "$page renders empty"
  else
    echo "$name: renders cleanly"
  fi
done
[ -n "$include_dir" ] || exit $((failures > 0))

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
rpath=$(IFS=:; echo "${library_dirs[*]}")
programs=0 index=0
for page in "$@"; do
  name=$(basename "$page" .3)
  index=$((index + 1))
  dir=$work/$index
  mkdir "$dir"
  # The EXAMPLES section as man renders it, wide enough that nothing wraps:
  # the expected lines go to expected, the program to program.
  MANWIDTH=200 man -l "$page" | awk -v dir="$dir" '
    /^[A-Z][A-Z ]*[A-Z]$/ { in_examples = ($0 == "EXAMPLES"); next }
    !in_examples || state == "done" { next }
    state == "" && /It prints/ { state = "output"; next }
    state == "" && /^ *#include/ { print "" > (dir "/unannounced"); next }
    state == "output" && /^ *#include/ {
      match($0, /^ */)
      margin = RLENGTH
      for (i = 1; i <= n; i++)
        if (substr(before[i], 1, margin) == sprintf("%" margin "s", "") &&
            substr(before[i], margin + 1) != "")
          print substr(before[i], margin + 1) > (dir "/expected")
      state = "program"
    }
    state == "output" { before[++n] = $0; next }
    state == "program" {
      line = substr($0, margin + 1)
      print line > (dir "/program")
      if (line ~ /^(int[ \t]+)?main[ \t]*\(/)
        in_main = 1
      else if (in_main && line == "}")
        state = "done"
    }
    END { if (state == "program") print "unterminated" > (dir "/status") }'
  if [ ! -f "$dir/program" ]; then
    # A program that says nothing of its output could not be checked.
    [ ! -f "$dir/unannounced" ] ||
      fail "$name: EXAMPLES has a program but no \"It prints\" before it"
    continue
  fi
  programs=$((programs + 1))
  if [ -f "$dir/status" ]; then
    fail "$name: the example program in EXAMPLES has no closing brace of main"
    continue
  fi
  if [ ! -s "$dir/expected" ]; then
    fail "$name: EXAMPLES shows no output after \"It prints\""
    continue
  fi
  if grep -Eq '^#include[ \t]*<([^>.]+|[^>]*\.(hpp|hh|hxx))>' "$dir/program"; then
    mv "$dir/program" "$dir/example.cpp"
    compile=(c++ -std=c++17 -Wall -Werror "$dir/example.cpp")
  else
    mv "$dir/program" "$dir/example.c"
    compile=(cc -std=c99 -Wall -Werror "$dir/example.c")
  fi
  if ! "${compile[@]}" -I"$include_dir" "${library_dirs[@]/#/-L}" -lkavo_string \
       -Wl,-rpath,"$rpath" -o "$dir/example"; then
    fail "$name: the example program does not build"
    continue
  fi
  status=0
  "$dir/example" >"$dir/actual" || status=$?
  if [ $status -ne 0 ]; then
    fail "$name: the example program exits with status $status"
  elif diff -u "$dir/expected" "$dir/actual"; then
    echo "$name: the example prints what the page says"
  else
    fail "$name: the example prints something else"
  fi
done
echo "$programs example programs checked"
exit $((failures > 0))
