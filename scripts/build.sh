#!/bin/bash
# Builds the libraries for the x86_64 host and for 32-bit ARM (armhf).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh build
jobs=$(nproc)
for preset in host armhf; do
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j "$jobs"
done
echo
echo "Libraries:"
for preset in host armhf; do
  ls -1 build/$preset/src/libkavo_string.so build/$preset/platform/*/lib*.so
done
