#!/bin/bash
# SPDX-License-Identifier: MIT
# Runs every check: the suite on the host, on armhf and arm64 under
# qemu-user, under the sanitizers, and on the six other Debian release
# architectures; valgrind memcheck, static analysis, fuzzing, packaging (in
# the host, armhf and arm64 suites), a quick run of the benchmarks and the
# instruction counts on armhf and arm64.
# usage: scripts/test.sh            every check
#        scripts/test.sh --quick    the host's test programs and the engine
#                                   tests on armhf (Cortex-A7, Cortex-R5F)
#                                   and arm64: the loop while changing code
# A stage that this release's tools cannot run says why and counts as
# skipped; the others still run.
#
# The stages run in two lanes side by side (programs run natively; programs
# run under qemu-user), so that a core left idle by one (a
# lone long test, a fuzzer, a link) is taken by another. Each stage's output
# goes to build/test-logs/; a stage that fails prints its failing tests'
# output.
#
# Where the time goes (2 cores, no compiler cache, Debian 12). Before the
# lanes, each stage ran alone, one after another, 2,082 s in all (2,111 s
# in a run back to back with the one of the lanes below):
#   stage                                   build   run   total
#   host suite                                47    102     151
#   armhf suite, Cortex-A7                    65    165     235
#   armhf suite, Cortex-R5F                    -    102     102
#   arm64 suite, Cortex-A72                   76    124     200
#   arm64 suite, Cortex-A53                    -    112     112
#   arm64 suite, -cpu max                      -    115     115
#   nine architectures                       454    152     606
#   asan+ubsan suite                          47     17      64
#   tsan suite                                40     26      66
#   valgrind memcheck                          -    104     104
#   static analysis                            -      9       9
#   fuzzing (4 targets, 30 s each)            20    120     142
#   benchmarks, once                           8      6      14
#   instruction counts                        19    143     162
# The twenty slowest tests under qemu-user then (wall time, 2 tests at once):
#   packaging       armhf Cortex-A7  117   engine_tests         armhf (matrix)   33
#   packaging       arm64 Cortex-A53 112   reproducible         armhf Cortex-R5F 31
#   packaging       arm64 -cpu max   109   engine_tests         armhf Cortex-A7  30
#   packaging       arm64 Cortex-A72 108   big_input_over_limit arm64 max        20
#   packaging       armhf Cortex-R5F 103   engine_tests         armhf Cortex-R5F 19
#   device_builds   armhf Cortex-A7   87   engine_tests         arm64 -cpu max   19
#   reproducible    arm64 Cortex-A53  36   big_input_over_limit arm64 A53        18
#   reproducible    armhf Cortex-A7   34   engine_tests         arm64 Cortex-A53 15
#   reproducible    arm64 Cortex-A72  34   engine_tests         arm64 Cortex-A72 15
#   reproducible    arm64 -cpu max    34   engine_tests         armel            15
# The script tests ran again on every CPU model although none depends on
# it, and the engine tests were one program that kept a single core busy
# (under valgrind alone 104 s), most of it spent naming each case. Now:
#  - the script tests run once per architecture, and the other CPU models
#    run the programs whose path they change;
#  - the engine tests run as shards and name a case only when it fails;
#    valgrind sweeps them to 100 bytes and leaves out the 16 MiB inputs;
#  - ThreadSanitizer runs the programs that start threads;
#  - test programs but the engine and C++ layer tests are built at -O1
#    (now only in the armhf and arm64 builds: the host's run at -O2, as
#    Debian builds them, and armhf's library at -Os, as a device does),
#    and on the six other architectures unoptimised, two at a time; the
#    three whose suites run in stages of their own are not run again there;
#  - the cross packaging tests take the host's packages from its suite;
#  - the instruction counts' programs make their inputs a period at a time,
#    and only the input of the case they run;
#  - the manual pages are checked on the host, FetchContent cross on armhf
#    only, the C++ layer's compile-time checks with the host's and armhf's
#    compilers only: they do not depend on the architecture otherwise;
#  - the presets generate Ninja build files, and the test programs carry
#    line tables, not full debug information.
# Then, in the two lanes (1,010 s in all; a stage's time is longer than
# alone, as the other lane shares the cores):
#   native lane                       build   run     emulated lane                     build   run
#   host suite                           70    222     armhf suite, Cortex-A7              102    333
#   valgrind memcheck                     -     45     armhf programs, Cortex-R5F            -     20
#   static analysis                       -     32     arm64 suite, Cortex-A72              99    122
#   asan+ubsan suite                    113     15     arm64 programs, -cpu max              -      6
#   tsan: programs that start threads    19      1     arm64 engine tests, Cortex-A53        -      3
#   fuzzing                              22     69     six other architectures               -    223
#   benchmarks, once                     22      5     instruction counts                   19     81
# The longest tests under qemu-user are now the armhf suite's
# device_builds (240 s) and packaging (238 s), arm64's packaging (121 s)
# and the reproducible builds (77 s, 65 s): scripts that build and run
# natively, beside the other lane.
set -uo pipefail
cd "$(dirname "$0")/.."
usage() {
  echo "usage: scripts/test.sh [--quick]"
  echo "  every check, or with --quick the host's test programs and the engine"
  echo "  tests on armhf (Cortex-A7, Cortex-R5F) and arm64 (Cortex-A72)"
  echo "  As root it installs the packages it needs with apt-get; without --quick it adds"
  echo "  armhf and arm64 as dpkg architectures for some of them (docs/development.md says"
  echo "  how to remove them)."
}
quick=0
case $# in
  0) ;;
  1) case $1 in
       --quick) quick=1 ;;
       --help|-h) usage; exit 0 ;;
       *) usage >&2; exit 2 ;;
     esac ;;
  *) usage >&2; exit 2 ;;
esac
if [ $quick -eq 1 ]; then
  # What the quick loop builds and runs, and no more: on a fresh machine a
  # third of the download and the disk of the whole command's packages.
  scripts/deps.sh quick || exit 1
else
  scripts/deps.sh build test || exit 1
  # The clang that deps.sh installed for this release, for the clang presets
  # and the scripts that call clang or clang-tidy.
  clang_version=$(scripts/deps.sh --clang-version) || exit 1
  export KAVO_CLANG_SUFFIX=-$clang_version
fi
jobs=$(nproc)
logs=build/test-logs
rm -rf "$logs"
mkdir -p "$logs"
started=$SECONDS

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

# stage NAME FUNCTION ARGS...: runs one stage in this lane, its output in
# build/test-logs/, its result in a file the summary reads.
stage_number=0
stage() {
  local name=$1; shift
  stage_number=$((stage_number + 1))
  slug=$lane-$stage_number
  local log=$logs/$slug.log start=$SECONDS status=0
  build_seconds=0 run_seconds=0 skip_reason= reports=()
  echo "=== $name (log $log)"
  "$@" >"$log" 2>&1 || status=$?
  local seconds=$((SECONDS - start)) result
  if [ $status -eq 0 ]; then
    result="ok ($seconds s: build $build_seconds s, run $run_seconds s)"
  elif [ $status -eq 77 ] && [ -n "$skip_reason" ]; then
    result="skipped: $skip_reason"
  else
    result=FAILED
  fi
  echo "=== $name: $result"
  printf '%s\t%s\n' "$name" "$result" >"$logs/$slug.result"
  [ "$result" = FAILED ] || return 0
  # The failing tests' own output where the stage ran ctest, and the end of
  # the stage's log in any case: what it ran last and why it stopped.
  {
    echo "--- $name: the failing tests' output"
    [ ${#reports[@]} -eq 0 ] || scripts/junit_failures.py "${reports[@]}"
    echo "--- $name: the last lines of $log"
    tail -n 60 "$log"
    echo "--- end of $name"
  } >"$logs/$slug.failure"
  # Whole, not interleaved with a failure another lane prints.
  flock "$logs/.print-lock" cat "$logs/$slug.failure"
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
  # do the engine sweeps' strings beyond 100 bytes.
  KAVO_ENGINE_SWEEP_LENGTH=100 run ctest --test-dir build/host -T memcheck -LE 'script|huge' -E '^big_input_tests$' -j "$jobs" \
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
  run ctest_reported --preset armhf -j "$jobs" -R '^engine_tests_' &&
    run ctest_reported --preset armhf-noneon -j "$jobs" -R '^engine_tests_' &&
    run ctest_reported --preset arm64 -j "$jobs" -R '^engine_tests_'
}

# Each lane runs in a process of its own; its stages one after another.
# More lanes were slower in a trial: with four, each build and qemu run
# competed with three others, and the host's lane ended last.
# The armhf and arm64 packaging tests install the host's packages beside
# their own: those of the host's build when its suite has made and checked
# them by then, else a build of their own.
take_host_build() {
  if [ -f "$logs/host-suite.done" ] && grep -q $'\tok' "$logs/host-suite.done"; then
    export KAVO_HOST_BUILD=$PWD/build/host
  fi
}

emulated_lane() {
  lane=emulated
  if [ $quick -eq 1 ]; then
    stage "engine tests: armhf (Cortex-A7, Cortex-R5F) and arm64 (Cortex-A72)" quick_engines
    return
  fi
  stage "armhf suite (qemu-arm, Cortex-A7 with NEON)" suite armhf
  stage "armhf test programs (qemu-arm, Cortex-R5F without NEON: SIMD32)" on_model armhf-noneon
  stage "armhf test programs on a booted Cortex-A7 (qemu-system-arm)" device_lane
  take_host_build
  stage "arm64 suite (qemu-aarch64, Cortex-A72)" suite arm64
  stage "arm64 test programs (qemu-aarch64 -cpu max, pointer authentication enforced)" on_model arm64-max
  stage "arm64 engine tests (qemu-aarch64, Cortex-A53)" on_model arm64-a53
  stage "suite on the six other architectures (qemu-user)" other_architectures
  stage "instruction counts against GLib at -O2, -Os and -O3 (qemu-user on ARM, callgrind on x86_64)" arm_counts
}

native_lane() {
  lane=native
  if [ $quick -eq 1 ]; then
    stage "host test programs" quick_host
    return
  fi
  stage "host suite" suite host
  cp "$logs/$slug.result" "$logs/host-suite.done"
  stage "valgrind memcheck (host)" memcheck
  stage "static analysis" lint
  stage "asan+ubsan suite" suite asan
  stage "tsan: the programs that start threads" suite tsan
  stage "fuzzing" fuzz
  stage "benchmarks build and run once" bench_smoke
}

lanes=()
for lane_function in native_lane emulated_lane; do
  "$lane_function" &
  lanes+=($!)
done
wait "${lanes[@]}"

echo
passed=0 failed=0 skipped=0
for result_file in "$logs"/*.result; do
  IFS=$'\t' read -r name result <"$result_file"
  case $result in
    ok*) passed=$((passed + 1)) ;;
    skipped*) skipped=$((skipped + 1)); echo "skipped: $name (${result#skipped: })" ;;
    *) failed=$((failed + 1)); echo "FAILED: $name (its failing tests above, and in $logs)" ;;
  esac
done
echo "stages: $passed passed, $failed failed, $skipped skipped ($((SECONDS - started)) s)"
[ $failed -eq 0 ] && [ $((passed + skipped)) -gt 0 ]
