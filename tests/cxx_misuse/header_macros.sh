#!/bin/bash
# SPDX-License-Identifier: MIT
# zure_string.hpp must leave no macro defined but its public ones: a helper
# left defined reaches every program that includes the header, and may
# clash with one of the program's own. Compares the macros defined after
# the header with those defined after the headers it includes, in its
# order, so that whatever the header itself adds shows, by any name.
# usage: header_macros.sh HEADER COMPILER ARGUMENT...
#   ARGUMENT: the compiler's options, which must find the header's includes.
set -uo pipefail
if [ $# -lt 2 ]; then
  echo "usage: header_macros.sh HEADER COMPILER ARGUMENT..." >&2
  exit 2
fi
header=$1
shift
# The header's include guard; nothing else of its own is public.
public=ZURE_STRING_HPP

macros() {
  "$@" -dM -E -x c++ - | sed -n 's/^#define \([A-Za-z_][A-Za-z0-9_]*\).*/\1/p' | sort -u
}

with_header=$(printf '#include "%s"\n' "$header" | macros "$@") || exit 1
# Includes the header makes only under some macros are taken too: a macro
# of theirs is then on both sides, and one of the header's on one side.
includes=$(grep -E '^[[:space:]]*#[[:space:]]*include[[:space:]]' "$header")
with_includes=$(macros "$@" <<<"$includes") || exit 1
own=$(comm -23 <(printf '%s\n' "$with_header") <(printf '%s\n' "$with_includes"))
if [ "$own" != "$public" ]; then
  echo "the header defines other macros than $public: $*"
  printf '%s\n' "$own"
  exit 1
fi
echo "the header defines $public alone: $*"
