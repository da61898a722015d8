#!/bin/bash
# SPDX-License-Identifier: MIT
# Builds tests/fetchcontent, a parent project that takes this tree with
# FetchContent, and runs its program: once plainly, once with the parent's
# flags asking for AddressSanitizer in every object. That one is built with
# clang, which leaves the sanitizer's runtime out of shared objects, so that
# their references to it stay undefined until a program links it.
# With a toolchain file the parent is cross-built, plainly, and its program
# runs under qemu-user for the target the file names (KAVO_TARGET_TRIPLE).
# KAVO_CLANG_SUFFIX=-N picks clang-N over Debian's default clang, as for the
# clang presets.
# usage: fetchcontent_test.sh SOURCE_DIR [TOOLCHAIN_FILE]
set -euo pipefail
source_dir=$1 toolchain=${2:-}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
asan="-fsanitize=address -fno-omit-frame-pointer"
variants="plain asan" run=()
if [ -n "$toolchain" ]; then
  variants=cross
  triple=$(sed -n 's/^set(KAVO_TARGET_TRIPLE \([^ )]*\))$/\1/p' "$toolchain")
  [ -n "$triple" ] || { echo "FAIL: $toolchain names no KAVO_TARGET_TRIPLE"; exit 1; }
  run=("$(dirname "$toolchain")/qemu-run" "$triple")
fi
for variant in $variants; do
  flags=()
  if [ $variant = cross ]; then
    flags=(-DCMAKE_TOOLCHAIN_FILE="$toolchain")
  elif [ $variant = asan ]; then
    flags=(-DCMAKE_C_COMPILER="clang${KAVO_CLANG_SUFFIX:-}" -DCMAKE_CXX_COMPILER="clang++${KAVO_CLANG_SUFFIX:-}"
           -DCMAKE_C_FLAGS="$asan" -DCMAKE_CXX_FLAGS="$asan")
  fi
  echo "--- FetchContent, $variant"
  if cmake -S "$source_dir/tests/fetchcontent" -B "$work/$variant" -DKAVO_SOURCE_DIR="$source_dir" \
           "${flags[@]}" >"$work/$variant.log" 2>&1 &&
     cmake --build "$work/$variant" -j "$(nproc)" >>"$work/$variant.log" 2>&1 &&
     "${run[@]}" "$work/$variant/parent_app"; then
    :
  else
    tail -20 "$work/$variant.log"
    echo "FAIL: the parent project, $variant"
    failures=$((failures + 1))
  fi
done
exit $((failures > 0))
