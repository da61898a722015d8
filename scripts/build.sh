#!/bin/bash
# SPDX-License-Identifier: MIT
# Builds the libraries for the x86_64 host and for 32-bit ARM (armhf), runs
# the example program on both (armhf under qemu-arm) and makes the Debian
# packages.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh build
jobs=$(nproc)
for preset in host armhf; do
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j "$jobs"
  (cd "build/$preset" && cpack -G DEB >/dev/null)
done

echo
echo "=== demonstration (examples/demo.c), host"
build/host/examples/kavo_string_demo
echo "=== the same on armhf, under qemu-arm"
cmake/qemu-arm-run build/armhf/examples/kavo_string_demo

echo
echo "Libraries:"
for preset in host armhf; do
  ls -1 "$PWD"/build/$preset/lib/lib*.so
done
echo "Debian packages:"
ls -1 "$PWD"/build/host/packages/*.*deb "$PWD"/build/armhf/packages/*.*deb
