#!/bin/bash
# SPDX-License-Identifier: MIT
# Builds the libFuzzer targets and runs each for a bounded time (default
# 30 s) from its corpus in fuzz/corpus. New inputs go to a scratch folder;
# a failing input is kept under build/fuzz/artifacts.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-30}
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "$(nproc)"
mkdir -p build/fuzz/artifacts
for target in split editors predicates engines; do
  scratch=$(mktemp -d)
  log=build/fuzz/${target}.log
  echo "--- ${target}_fuzz for ${seconds} s"
  status=0
  build/fuzz/fuzz/${target}_fuzz -max_total_time="$seconds" -timeout=10 -max_len=4096 \
    -rss_limit_mb=4096 -artifact_prefix=build/fuzz/artifacts/ \
    "$scratch" "fuzz/corpus/$target" >"$log" 2>&1 || status=$?
  rm -rf "$scratch"
  if [ "$status" -ne 0 ]; then
    tail -n 40 "$log"
    echo "${target}_fuzz failed; the input is in build/fuzz/artifacts"
    exit 1
  fi
  grep -E '^Done' "$log"
done
