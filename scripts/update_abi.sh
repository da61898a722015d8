#!/bin/bash
# SPDX-License-Identifier: MIT
# Records the ABI of the shared objects of the host, armhf and arm64 builds
# as the new baseline (abi/amd64, abi/armhf, abi/arm64), which the test
# suites check. Run it only for a change of the ABI made on purpose, and say
# so in the commit.
# usage: scripts/update_abi.sh [ARCH...]   (amd64, armhf, arm64; default all)
set -euo pipefail
cd "$(dirname "$0")/.."
declare -A presets=([amd64]=host [armhf]=armhf [arm64]=arm64)
architectures=("$@")
[ $# -gt 0 ] || architectures=(amd64 armhf arm64)
for arch in "${architectures[@]}"; do
  preset=${presets[$arch]:-}
  [ -n "$preset" ] || { echo "update_abi.sh: no build records the ABI of '$arch'" >&2; exit 2; }
  cmake --preset "$preset" >/dev/null && cmake --build --preset "$preset" -j "$(nproc)" >/dev/null
  mkdir -p "abi/$arch"
  for name in kavo_string zodade kavo_log; do
    abidw --no-corpus-path --out-file "abi/$arch/lib$name.abi" "build/$preset/lib/lib$name.so"
    echo "abi/$arch/lib$name.abi"
  done
done
