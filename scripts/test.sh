#!/bin/bash
# SPDX-License-Identifier: MIT
# Runs every check: the suite on the host, on armhf and arm64 under
# qemu-user, under the sanitizers, and on all nine Debian release
# architectures; valgrind memcheck, static analysis, fuzzing, packaging (in
# the host, armhf and arm64 suites), a quick run of the benchmarks and the
# instruction counts on armhf and arm64.
# A stage that this release's tools cannot run says why and counts as
# skipped; the others still run.
set -uo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh build test || exit 1
# The clang that deps.sh installed for this release, for the clang presets
# and the scripts that call clang or clang-tidy.
clang_version=$(scripts/deps.sh --clang-version) || exit 1
export KAVO_CLANG_SUFFIX=-$clang_version
jobs=$(nproc)
passed=0 failed=0 skipped=0 failed_stages=() skipped_stages=()

# A stage's function that cannot run here sets skip_reason and returns 77.
skip_reason=
skip() {
  skip_reason=$1
  return 77
}

stage() {
  local name=$1; shift
  echo "=== $name"
  local start=$SECONDS status=0
  skip_reason=
  "$@" || status=$?
  if [ $status -eq 0 ]; then
    passed=$((passed + 1)); echo "=== $name: ok ($((SECONDS - start)) s)"
  elif [ $status -eq 77 ] && [ -n "$skip_reason" ]; then
    skipped=$((skipped + 1)); skipped_stages+=("$name ($skip_reason)")
    echo "=== $name: skipped: $skip_reason"
  else
    failed=$((failed + 1)); failed_stages+=("$name"); echo "=== $name: FAILED"
  fi
}

# The tests are asked for every time: scripts/build.sh configures the same
# build folders without them, and the cache keeps its last choice.
suite() {
  cmake --preset "$1" -DKAVO_BUILD_TESTS=ON >/dev/null && cmake --build --preset "$1" -j "$jobs" &&
    ctest --preset "$1" -j "$jobs"
}

memcheck() {
  ctest --test-dir build/host -T memcheck -LE 'script|huge' -j "$jobs" --output-on-failure
}

bench_smoke() {
  # Builds the benchmarks and runs each once, briefly: they must keep
  # working, but their times are not judged here: bench/ratios.py exits 0
  # when a target is missed, and its table (build/bench/ratios.txt) and chart
  # (build/bench/charts) are only for a look. A table that the chart cannot
  # read fails the stage, since bench/charts.py would then draw nothing.
  # Google Benchmark 1.8 and later take the time with its unit and warn
  # about a bare number; 1.7 (Debian 12) reads a bare number of seconds only.
  local min_time=0.001 version
  version=$(dpkg-query -W -f='${Version}' libbenchmark-dev 2>/dev/null || true)
  if [ -n "$version" ] && dpkg --compare-versions "$version" ge 1.8; then
    min_time=0.001s
  fi
  cmake --preset bench >/dev/null && cmake --build --preset bench -j "$jobs" &&
    build/bench/bench/string_bench --benchmark_min_time=$min_time >/dev/null &&
    build/bench/bench/split_peak_bytes >/dev/null &&
    bench/ratios.py build/bench --benchmark_min_time=$min_time >build/bench/ratios.txt &&
    bench/charts.py --out build/bench/charts --ratios build/bench/ratios.txt
}

arm_counts() {
  # Exact guest instruction counts on every CPU model; the GLib ratios must
  # stay above their floors (bench/arm_counts.py). The counting is a TCG
  # plugin: a qemu-user built without plugin support cannot load it.
  local qemu options
  for qemu in qemu-arm qemu-aarch64; do
    options=$("$qemu" -h 2>&1 || true)
    grep -q -- '^-plugin' <<<"$options" ||
      { skip "$qemu $("$qemu" --version | sed -n '1s/.*version \([^ ]*\).*/\1/p') has no plugin support"; return; }
  done
  cmake --preset armhf-bench >/dev/null && cmake --build --preset armhf-bench -j "$jobs" &&
    cmake --preset arm64-bench >/dev/null && cmake --build --preset arm64-bench -j "$jobs" ||
    return
  local status=0
  bench/arm_counts.py --check | tee build/arm_counts.txt || status=$?
  # Charts of a failed check too: they show which ratios fell.
  bench/charts.py --out build/charts --counts build/arm_counts.txt || return
  return $status
}

stage "host suite" suite host
stage "armhf suite (qemu-arm, Cortex-A7 with NEON)" suite armhf
stage "armhf suite (qemu-arm, Cortex-R5F without NEON)" ctest --preset armhf-noneon -j "$jobs"
stage "arm64 suite (qemu-aarch64, Cortex-A72)" suite arm64
stage "arm64 suite (qemu-aarch64, Cortex-A53)" ctest --preset arm64-a53 -j "$jobs"
stage "arm64 suite (qemu-aarch64 -cpu max, pointer authentication enforced)" ctest --preset arm64-max -j "$jobs"
stage "suite on nine architectures (qemu-user)" scripts/arch_matrix.sh
stage "asan+ubsan suite" suite asan
stage "tsan suite" suite tsan
stage "valgrind memcheck (host)" memcheck
stage "static analysis" scripts/lint.sh
stage "fuzzing" scripts/fuzz.sh 30
stage "benchmarks build and run once" bench_smoke
stage "armhf and arm64 instruction counts against GLib (qemu-user)" arm_counts

echo
[ $skipped -eq 0 ] || printf 'skipped: %s\n' "${skipped_stages[@]}"
[ $failed -eq 0 ] || echo "failed stages: ${failed_stages[*]}"
echo "stages: $passed passed, $failed failed, $skipped skipped"
[ $failed -eq 0 ]
