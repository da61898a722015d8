#!/bin/bash
# SPDX-License-Identifier: MIT
# Preprocesses a program that includes zure_string.hpp and checks whether
# the Fields accessors' checks are compiled in, as the macros given ask:
# their failure message is in the code exactly when they are.
# usage: expect_checks.sh on|off COMPILER ARGUMENT...
set -uo pipefail
if [ $# -lt 2 ] || { [ "$1" != on ] && [ "$1" != off ]; }; then
  echo "usage: expect_checks.sh on|off COMPILER ARGUMENT..." >&2
  exit 2
fi
expected=$1
shift
if ! code=$(printf '#include <zure_string.hpp>\n' | "$@" -E -x c++ -); then
  echo "does not preprocess: $*"
  exit 1
fi
if grep -q 'the result is empty' <<<"$code"; then
  checks=on
else
  checks=off
fi
if [ "$checks" != "$expected" ]; then
  echo "checks $checks, but must be $expected: $*"
  exit 1
fi
echo "checks $checks, as they must be: $*"
