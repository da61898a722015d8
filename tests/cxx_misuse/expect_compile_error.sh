#!/bin/bash
# SPDX-License-Identifier: MIT
# Compiles a program that must not compile, and checks that the first error
# the compiler reports is the one meant: a program refused for another reason
# (a typo, a missing header, a changed overload set) would pass otherwise,
# and a reader sees the first error before any other.
# usage: expect_compile_error.sh PATTERN COMPILER ARGUMENT...
#   PATTERN: an extended regular expression the first "error:" line matches.
set -uo pipefail
if [ $# -lt 3 ]; then
  echo "usage: expect_compile_error.sh PATTERN COMPILER ARGUMENT..." >&2
  exit 2
fi
pattern=$1
shift
output=$("$@" 2>&1)
status=$?
first=$(grep -m1 'error:' <<<"$output")
if [ $status -eq 0 ]; then
  echo "compiled, but must not: $*"
elif [ -z "$first" ]; then
  echo "failed without an error line: $*"
elif ! grep -Eq -- "$pattern" <<<"$first"; then
  echo "first error does not match /$pattern/: $*"
else
  echo "refused as expected: $first"
  exit 0
fi
printf '%s\n' "$output"
exit 1
