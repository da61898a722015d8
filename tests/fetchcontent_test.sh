#!/bin/bash
# SPDX-License-Identifier: MIT
# Builds tests/fetchcontent, a parent project that takes this tree with
# FetchContent, and runs its program: once plainly, once with the parent's
# flags asking for AddressSanitizer in every object. That one is built with
# clang, which leaves the sanitizer's runtime out of shared objects, so that
# their references to it stay undefined until a program links it.
# The plain build is installed too, as the parent's root filesystem would
# be: by default nothing of ours comes with the parent's program; with
# KAVO_INSTALL=ON, libkavo_string, its headers and its packages, and never
# a stand-in of the platform's libraries.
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
# installed BUILD_DIR NAME: the files the parent's install puts into a
# root of its own, one per line; what went wrong goes to stderr, since the
# caller keeps the output.
installed() {
  DESTDIR=$work/root-$2 cmake --install "$1" --prefix /usr >"$work/install-$2.log" 2>&1 ||
    { tail -20 "$work/install-$2.log" >&2; echo "FAIL: cmake --install, $2" >&2; return 1; }
  (cd "$work/root-$2" && find . \( -type f -o -type l \) | sed 's|^\./||' | sort)
}
# expect_files NAME ACTUAL EXPECTED...
expect_files() {
  local name=$1 actual=$2 expected
  shift 2
  expected=$(printf '%s\n' "$@" | sort)
  [ "$actual" = "$expected" ] && return
  echo "FAIL: the parent's install, $name: the files differ from the expected ones"
  diff <(echo "$expected") <(echo "$actual") | sed -n 's/^[<>]/  &/p' || true
  failures=$((failures + 1))
}
check_installs() {
  local build=$1 actual
  actual=$(installed "$build" default) || { failures=$((failures + 1)); return; }
  expect_files "by default" "$actual" usr/bin/parent_app
  cmake "$build" -DKAVO_INSTALL=ON >>"$work/install-on.log" 2>&1 &&
    actual=$(installed "$build" on) || { failures=$((failures + 1)); return; }
  expect_files "KAVO_INSTALL=ON" "$actual" usr/bin/parent_app \
    usr/lib/libkavo_string.so usr/lib/libkavo_string.a \
    usr/include/zure_string.h usr/include/zure_string.hpp \
    usr/lib/cmake/kavo_string/kavo_stringConfig.cmake \
    usr/lib/cmake/kavo_string/kavo_stringConfigVersion.cmake \
    usr/lib/cmake/kavo_string/Findkavo_platform.cmake \
    usr/lib/cmake/kavo_string/kavo_stringTargets.cmake \
    usr/lib/cmake/kavo_string/kavo_stringTargets-noconfig.cmake \
    usr/lib/pkgconfig/kavo_string.pc usr/lib/pkgconfig/kavo_string-static.pc
}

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
    [ $variant = plain ] && check_installs "$work/$variant"
  else
    tail -20 "$work/$variant.log"
    echo "FAIL: the parent project, $variant"
    failures=$((failures + 1))
  fi
done
exit $((failures > 0))
