#!/bin/bash
# SPDX-License-Identifier: MIT
# Static analysis of the shipped sources: cppcheck (kavo_string.cppcheck) and
# clang-tidy (.clang-tidy), both failing on any finding. Needs a configured
# host build for its compile_commands.json.
# KAVO_CLANG_SUFFIX=-N runs clang-tidy-N (scripts/test.sh sets it to the
# release's clang); without it, Debian's default clang-tidy.
set -euo pipefail
cd "$(dirname "$0")/.."
clang_tidy=clang-tidy${KAVO_CLANG_SUFFIX:-}
sources=(src/zure_string/zure_string.cpp platform/zodade/zodade.c platform/kavo_log/kavo_log.c)
# Every branch analysed: cppcheck 2.11 and later otherwise stop at a bound
# and report that as an information line, which fails the run. Older
# releases have neither the bound nor the option.
depth=()
cppcheck_version=$(cppcheck --version | sed -n 's/^Cppcheck \([0-9.]*\).*/\1/p')
if dpkg --compare-versions "${cppcheck_version:-0}" ge 2.11; then
  depth=(--check-level=exhaustive)
fi
cppcheck --project=kavo_string.cppcheck --enable=warning,style,performance,portability \
         "${depth[@]}" --std=c++17 --error-exitcode=1 --quiet
"$clang_tidy" --quiet -p build/host "${sources[@]}" 2>/dev/null
# The header-only C++ layer, through a file that includes it alone (beneath
# the source tree, so that .clang-tidy applies).
probe=build/host/lint/zure_string_hpp.cpp
mkdir -p "$(dirname "$probe")"
echo '#include "zure_string.hpp"' >"$probe"
# A public header keeps no unnamed namespace: each file including it would
# get its own copy (.clang-tidy allows one in the private headers only).
"$clang_tidy" --quiet --checks=cert-dcl59-cpp "$probe" -- -std=c++17 -Wall -Wextra -Isrc/include 2>/dev/null
