#!/bin/bash
# SPDX-License-Identifier: MIT
# One stage of scripts/test.sh, which has CTest run each stage as a test of
# build/test-logs/stages: the stage's output goes to build/test-logs/ID.log,
# its result to ID.result for the summary, and its start, its result with
# its build and run times and, if it fails, its failing tests' output to the
# console (file descriptor 3 from scripts/test.sh; standard output when run
# by hand).
# usage: scripts/test_stage.sh ID NAME FUNCTION [ARGS...]
# Exits 0, 1 on a failure, or 77 when this release's tools cannot run the
# stage (the console says why).
set -uo pipefail
cd "$(dirname "$0")/.."
if [ $# -lt 3 ]; then
  echo "usage: scripts/test_stage.sh ID NAME FUNCTION [ARGS...]" >&2
  exit 2
fi
{ true >&3; } 2>/dev/null || exec 3>&1
slug=$1 name=$2
shift 2
jobs=$(nproc)
logs=build/test-logs

# A stage's function that cannot run here sets skip_reason and returns 77.
skip_reason=
skip() {
  skip_reason=$1
  return 77
}

# Within a stage: `build COMMAND...` and `run COMMAND...` add the command's
# time to the stage's build or run time.
build_seconds=0 run_seconds=0
build() {
  local start=$SECONDS status=0
  "$@" || status=$?
  build_seconds=$((build_seconds + SECONDS - start))
  return $status
}
run() {
  local start=$SECONDS status=0
  "$@" || status=$?
  run_seconds=$((run_seconds + SECONDS - start))
  return $status
}

# ctest, keeping a JUnit report beside the stage's log for its failures.
reports=()
ctest_reported() {
  local report=$PWD/$logs/$slug.${#reports[@]}.xml
  reports+=("$report")
  ctest "$@" --output-junit "$report"
}

# The tests are asked for every time: scripts/build.sh configures the same
# build folders without them, and the cache keeps its last choice.
configure_and_build() {
  build cmake --preset "$1" -DKAVO_BUILD_TESTS=ON && build cmake --build --preset "$1" -j "$jobs"
}

suite() {
  configure_and_build "$1" && run ctest_reported --preset "$1" -j "$jobs"
}

memcheck() {
  local status=0 checker_log
  # The 16 MiB inputs take the paths the small ones take, 40 s longer; so
  # do the engine sweeps' strings beyond 100 bytes. A test per program, not
  # per case: valgrind's start-up takes a second each (tests/CMakeLists.txt).
  KAVO_TEST_WHOLE_PROGRAMS=1 KAVO_ENGINE_SWEEP_LENGTH=100 run ctest --test-dir build/host -T memcheck -LE 'script|huge' -E '^big_input_tests$' -j "$jobs" \
    --output-on-failure ||
    status=$?
  # valgrind's reports of the programs in which it found an error or a
  # leak; each log opens with valgrind's banner whatever it found.
  for checker_log in build/host/Testing/Temporary/MemoryChecker.*.log; do
    grep -qE 'ERROR SUMMARY: [1-9]|(definitely|indirectly|possibly) lost: [1-9]' "$checker_log" 2>/dev/null ||
      continue
    echo "--- $checker_log"
    cat "$checker_log"
  done
  return $status
}

bench_smoke() {
  # Builds the benchmarks at Debian's -O2 and runs each once, briefly: they
  # must keep working, but their times are not judged here: bench/ratios.py
  # exits 0 when a target is missed, and its table (build/bench/ratios.txt)
  # and chart (build/bench/charts) are only for a look. A table that the
  # chart cannot read fails the stage, since bench/charts.py would then
  # draw nothing. A tree of its own: the counts' stage builds build/levels
  # beside it.
  # Google Benchmark 1.8 and later take the time with its unit and warn
  # about a bare number; 1.7 (Debian 12) reads a bare number of seconds only.
  local min_time=0.001 version tree=build/bench/O2/amd64
  version=$(dpkg-query -W -f='${Version}' libbenchmark-dev 2>/dev/null || true)
  if [ -n "$version" ] && dpkg --compare-versions "$version" ge 1.8; then
    min_time=0.001s
  fi
  build bench/levels.py --level O2 --arch amd64 --root build/bench -j "$jobs" &&
    run $tree/bench/string_bench --benchmark_min_time=$min_time >/dev/null &&
    run $tree/bench/split_peak_bytes >/dev/null &&
    run bench/ratios.py $tree --benchmark_min_time=$min_time >build/bench/ratios.txt &&
    run bench/charts.py --out build/bench/charts --ratios build/bench/ratios.txt
}

counts_check() {
  bench/arm_counts.py --no-build --check | tee build/arm_counts.txt
}

arm_counts() {
  # Exact instruction counts at every level on every CPU model (guest
  # instructions under qemu-user, callgrind's on x86_64): the GLib ratios
  # must stay above their floors, the bounded answers within their bounds,
  # and the pages' figures as measured (bench/arm_counts.py). The counting
  # is a TCG plugin: a qemu-user built without plugin support cannot load it.
  local qemu options
  for qemu in qemu-arm qemu-aarch64; do
    options=$("$qemu" -h 2>&1 || true)
    grep -q -- '^-plugin' <<<"$options" ||
      { skip "$qemu $("$qemu" --version | sed -n '1s/.*version \([^ ]*\).*/\1/p') has no plugin support"; return; }
  done
  build bench/levels.py -j "$jobs" || return
  local status=0
  run counts_check || status=$?
  # Charts of a failed check too: they show which ratios fell.
  run bench/charts.py --out build/charts --counts build/arm_counts.txt || return
  return $status
}

# The suite's programs on a second CPU model of a build already made and
# tested; the preset picks which (CMakePresets.json).
on_model() {
  run ctest_reported --preset "$1" -j "$jobs" "${@:2}"
}

# The armhf build's test programs on a booted Cortex-A7 under
# qemu-system-arm, with the log lines read from its journal and the
# kernel's alignment counters (scripts/device_test.sh); its skip line says
# why where it cannot run.
device_lane() {
  local status=0
  run scripts/device_test.sh build/armhf || status=$?
  # The guest's JUnit report, for the failing tests' output.
  [ ! -f build/armhf/device-test/ctest.xml ] || reports+=("$PWD/build/armhf/device-test/ctest.xml")
  [ $status -ne 77 ] || skip "$(sed -n 's/^device test: skipped: //p' "$logs/$slug.log" | tail -n 1)"
  return $status
}

# The architectures whose suites run in no stage of their own.
other_architectures() {
  run scripts/arch_matrix.sh i386 armel ppc64el s390x mips64el riscv64
}

lint() {
  run scripts/lint.sh
}

fuzz() {
  build cmake --preset fuzz && build cmake --build --preset fuzz -j "$jobs" && run scripts/fuzz.sh 30
}

# The quick loop's stages: the host's test programs; the engine tests alone
# on armhf, with and without NEON, and on arm64.
quick_host() {
  configure_and_build host && run ctest_reported --preset host -j "$jobs" -LE script
}
quick_engines() {
  local preset
  for preset in armhf arm64; do
    build cmake --preset "$preset" -DKAVO_BUILD_TESTS=ON &&
      build cmake --build --preset "$preset" -j "$jobs" --target engine_tests || return
  done
  run ctest_reported --preset armhf -j "$jobs" -R '^engine_tests\.' &&
    run ctest_reported --preset armhf-noneon -j "$jobs" -R '^engine_tests\.' &&
    run ctest_reported --preset arm64 -j "$jobs" -R '^engine_tests\.'
}

# The armhf and arm64 packaging tests install the host's packages beside
# their own: those of the host's suite when it has made and checked them (it
# runs first), else a build of their own.
cross_suite() {
  if grep -qs $'\tok' "$logs/host.result"; then
    export KAVO_HOST_BUILD=$PWD/build/host
  fi
  suite "$1"
}

log=$logs/$slug.log
start=$SECONDS status=0
echo "=== $name (log $log)" >&3
"$@" >"$log" 2>&1 || status=$?
seconds=$((SECONDS - start))
if [ $status -eq 0 ]; then
  result="ok ($seconds s: build $build_seconds s, run $run_seconds s)"
elif [ $status -eq 77 ] && [ -n "$skip_reason" ]; then
  result="skipped: $skip_reason"
else
  result=FAILED
fi
printf '%s\t%s\n' "$name" "$result" >"$logs/$slug.result"
case $result in
  ok*) echo "=== $name: $result" >&3; exit 0 ;;
  skipped*) echo "=== $name: $result" >&3; exit 77 ;;
esac
# The failing tests' own output where the stage ran ctest, and the end of the
# stage's log in any case: what it ran last and why it stopped.
{
  echo "=== $name: $result"
  echo "--- $name: the failing tests' output"
  [ ${#reports[@]} -eq 0 ] || scripts/junit_failures.py "${reports[@]}"
  echo "--- $name: the last lines of $log"
  tail -n 60 "$log"
  echo "--- end of $name"
} >"$logs/$slug.failure"
# Whole, not interleaved with what a stage beside it prints.
flock "$logs/.print-lock" cat "$logs/$slug.failure" >&3
exit 1
