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
# One target per core at a time: each fuzzer is one process, and each still
# runs for the whole time given.
parallel=$(nproc)

# run_target NAME: the target's run, its log in build/fuzz/NAME.log.
run_target() {
  local target=$1 scratch status=0
  scratch=$(mktemp -d)
  build/fuzz/fuzz/${target}_fuzz -max_total_time="$seconds" -timeout=10 -max_len=4096 \
    -rss_limit_mb=4096 -artifact_prefix=build/fuzz/artifacts/ \
    "$scratch" "fuzz/corpus/$target" >"build/fuzz/${target}.log" 2>&1 || status=$?
  rm -rf "$scratch"
  return $status
}

targets=(split editors predicates engines cxx_layer)
# The C++ layer's target reads the Latin-1 locale the fuzz build compiles.
export LOCPATH=$PWD/build/fuzz/fuzz/locales
failed=()
for ((first = 0; first < ${#targets[@]}; first += parallel)); do
  batch=("${targets[@]:first:parallel}")
  pids=()
  for target in "${batch[@]}"; do
    echo "--- ${target}_fuzz for ${seconds} s"
    run_target "$target" &
    pids+=($!)
  done
  for i in "${!batch[@]}"; do
    wait "${pids[$i]}" || failed+=("${batch[$i]}")
  done
done
for target in "${targets[@]}"; do
  log=build/fuzz/${target}.log
  if [[ " ${failed[*]} " == *" $target "* ]]; then
    tail -n 40 "$log"
    echo "${target}_fuzz failed; the input is in build/fuzz/artifacts"
  else
    echo "${target}_fuzz: $(grep -E '^Done' "$log")"
  fi
done
[ ${#failed[@]} -eq 0 ]
