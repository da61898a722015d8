#!/bin/bash
# Runs every check: the suite on the host, on armhf under qemu-arm and under
# the sanitizers, valgrind memcheck, static analysis, fuzzing, packaging
# (in the host and armhf suites) and a quick run of the benchmarks.
set -uo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh build test || exit 1
jobs=$(nproc)
passed=0 failed=0 failed_stages=()

stage() {
  local name=$1; shift
  echo "=== $name"
  local start=$SECONDS
  if "$@"; then
    passed=$((passed + 1)); echo "=== $name: ok ($((SECONDS - start)) s)"
  else
    failed=$((failed + 1)); failed_stages+=("$name"); echo "=== $name: FAILED"
  fi
}

suite() {
  cmake --preset "$1" >/dev/null && cmake --build --preset "$1" -j "$jobs" &&
    ctest --preset "$1" -j "$jobs"
}

memcheck() {
  ctest --test-dir build/host -T memcheck -LE 'script|huge' -j "$jobs" --output-on-failure
}

bench_smoke() {
  # Builds the benchmarks and runs each once, briefly: they must keep
  # working, but their times are not judged here (bench/ratios.py).
  cmake --preset bench >/dev/null && cmake --build --preset bench -j "$jobs" &&
    build/bench/bench/string_bench --benchmark_min_time=0.001 >/dev/null &&
    build/bench/bench/split_peak_bytes >/dev/null
}

stage "host suite" suite host
stage "armhf suite (qemu-arm, Cortex-A7 with NEON)" suite armhf
stage "armhf suite (qemu-arm, Cortex-R5F without NEON)" ctest --preset armhf-noneon -j "$jobs"
stage "asan+ubsan suite" suite asan
stage "tsan suite" suite tsan
stage "valgrind memcheck (host)" memcheck
stage "static analysis" scripts/lint.sh
stage "fuzzing" scripts/fuzz.sh 30
stage "benchmarks build and run once" bench_smoke

echo
[ $failed -eq 0 ] || echo "failed stages: ${failed_stages[*]}"
echo "stages: $passed passed, $failed failed"
[ $failed -eq 0 ]
