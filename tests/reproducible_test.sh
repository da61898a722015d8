#!/bin/bash
# SPDX-License-Identifier: MIT
# Builds the libraries and their Debian packages twice, from copies of the
# source tree in two different folders, and compares: the stripped objects
# must be identical byte for byte, and every package must hold the same
# files with the same bytes and the same control data. Where a tree was
# built must leave no trace.
# usage: reproducible_test.sh SOURCE_DIR [TOOLCHAIN_FILE]
set -euo pipefail
source_dir=$1 toolchain=${2:-}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cross=() strip=strip
if [ -n "$toolchain" ]; then
  cross=(-DCMAKE_TOOLCHAIN_FILE="$toolchain")
  # The target's own strip: the host's knows only the host's machine.
  triple=$(sed -n 's/^set(KAVO_TARGET_TRIPLE \([^ )]*\))$/\1/p' "$toolchain")
  [ -n "$triple" ] || { echo "FAIL: $toolchain names no KAVO_TARGET_TRIPLE"; exit 1; }
  strip=$triple-strip
fi

build() {
  local tree=$1
  mkdir -p "$tree"
  tar -C "$source_dir" --exclude=./build --exclude=./.git -cf - . | tar -C "$tree" -xf -
  cmake -S "$tree" -B "$tree/out" "${cross[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DCMAKE_INSTALL_PREFIX=/usr -DKAVO_BUILD_TESTS=OFF -DKAVO_BUILD_EXAMPLES=OFF >/dev/null
  cmake --build "$tree/out" -j "$(nproc)" >/dev/null
  (cd "$tree/out" && cpack -G DEB >/dev/null)
}
# Different depths and names, so that no path can line up by chance.
first=$work/a/kavo
second=$work/second/checkout/of/libkavo_string
build "$first"
build "$second"

failures=0
for object in libkavo_string.so libzodade.so libkavo_log.so; do
  "$strip" -o "$work/1-$object" "$first/out/lib/$object"
  "$strip" -o "$work/2-$object" "$second/out/lib/$object"
  cmp -s "$work/1-$object" "$work/2-$object" || { echo "FAIL: stripped $object differs"; failures=$((failures + 1)); }
done
for package in "$first"/out/packages/*.deb "$first"/out/packages/*.ddeb; do
  name=$(basename "$package")
  other=$second/out/packages/$name
  [ -f "$other" ] || { echo "FAIL: $name built only once"; failures=$((failures + 1)); continue; }
  for side in 1 2; do
    file=$package
    [ $side = 2 ] && file=$other
    mkdir -p "$work/$name.$side"
    dpkg-deb -x "$file" "$work/$name.$side/data"
    dpkg-deb -e "$file" "$work/$name.$side/control"
  done
  diff -r --no-dereference "$work/$name.1" "$work/$name.2" >/dev/null ||
    { echo "FAIL: $name differs"; diff -r --no-dereference "$work/$name.1" "$work/$name.2" | head -5
      failures=$((failures + 1)); }
done
[ $failures -eq 0 ] && echo "two builds in different folders: identical objects and packages"
exit $((failures > 0))
