#!/bin/bash
# SPDX-License-Identifier: MIT
# Runs every check: the suite on the host, on armhf and arm64 under
# qemu-user, under the sanitizers, and on all nine Debian release
# architectures; valgrind memcheck, static analysis, fuzzing, packaging (in
# the host, armhf and arm64 suites), a quick run of the benchmarks and the
# instruction counts on armhf and arm64.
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

arm_counts() {
  # Exact guest instruction counts on every CPU model; the GLib ratios must
  # stay above their floors (bench/arm_counts.py).
  cmake --preset armhf-bench >/dev/null && cmake --build --preset armhf-bench -j "$jobs" &&
    cmake --preset arm64-bench >/dev/null && cmake --build --preset arm64-bench -j "$jobs" &&
    bench/arm_counts.py --check
}

stage "host suite" suite host
stage "armhf suite (qemu-arm, Cortex-A7 with NEON)" suite armhf
stage "armhf suite (qemu-arm, Cortex-R5F without NEON)" ctest --preset armhf-noneon -j "$jobs"
stage "arm64 suite (qemu-aarch64, Cortex-A72)" suite arm64
stage "arm64 suite (qemu-aarch64, Cortex-A53)" ctest --preset arm64-a53 -j "$jobs"
stage "suite on nine architectures (qemu-user)" scripts/arch_matrix.sh
stage "asan+ubsan suite" suite asan
stage "tsan suite" suite tsan
stage "valgrind memcheck (host)" memcheck
stage "static analysis" scripts/lint.sh
stage "fuzzing" scripts/fuzz.sh 30
stage "benchmarks build and run once" bench_smoke
stage "armhf and arm64 instruction counts against GLib (qemu-user)" arm_counts

echo
[ $failed -eq 0 ] || echo "failed stages: ${failed_stages[*]}"
echo "stages: $passed passed, $failed failed"
[ $failed -eq 0 ]
