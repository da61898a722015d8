#!/bin/bash
# SPDX-License-Identifier: MIT
# Records the ABI of the shared objects of the host and armhf builds as the
# new baseline (abi/amd64, abi/armhf), which the test suites check. Run it
# only for a change of the ABI made on purpose, and say so in the commit.
set -euo pipefail
cd "$(dirname "$0")/.."
for build in host:amd64 armhf:armhf; do
  preset=${build%%:*} arch=${build##*:}
  cmake --preset "$preset" >/dev/null && cmake --build --preset "$preset" -j "$(nproc)" >/dev/null
  mkdir -p "abi/$arch"
  for name in kavo_string zodade kavo_log; do
    abidw --no-corpus-path --out-file "abi/$arch/lib$name.abi" "build/$preset/lib/lib$name.so"
    echo "abi/$arch/lib$name.abi"
  done
done
