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
# CTest schedules the stages, each a test of build/test-logs/stages run by
# scripts/test_stage.sh, two at a time: a core left idle by one (a lone long
# test, a fuzzer, a link) is taken by the other, and the next stage starts
# as soon as one ends. Each stage's output goes to build/test-logs/; a stage
# that fails prints its failing tests' output. Last, the machine must be as
# the setup left it: the tests install and remove nothing on it.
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
logs=build/test-logs
rm -rf "$logs"
mkdir -p "$logs/stages"
started=$SECONDS

# The packages, the foreign architectures and the length of dpkg's log: the
# stages' packaging runs in throwaway copies of the machine, so after them
# all three must be as they were.
machine_state() {
  dpkg-query -W
  echo "foreign architectures: $(dpkg --print-foreign-architectures | tr '\n' ' ')"
  echo "lines of /var/log/dpkg.log: $(wc -l </var/log/dpkg.log 2>/dev/null || echo none)"
}
machine_state >"$logs/machine-before.txt" 2>&1

# ID|CTest's properties|NAME|the function of scripts/test_stage.sh and its
# arguments. FIXTURES_REQUIRED names a stage whose build folder this one
# runs again: it waits for that stage, and is skipped if it failed. A higher
# COST starts first: the host's suite, which the cross suites wait for (to
# take its packages), then the longest chain. The instruction counts run
# alone, last (PROCESSORS 2): their dozens of callgrind and qemu processes
# at once starve a stage beside them (the static analysis took ten times as
# long).
if [ $quick -eq 1 ]; then
  stages=(
    "quick-host|COST 2|host test programs|quick_host"
    "quick-engines|COST 1|engine tests: armhf (Cortex-A7, Cortex-R5F) and arm64 (Cortex-A72)|quick_engines"
  )
else
  stages=(
    "host|COST 1000|host suite|suite host"
    "memcheck|COST 50 FIXTURES_REQUIRED host|valgrind memcheck (host)|memcheck"
    "lint|COST 40 DEPENDS host|static analysis|lint"
    "asan|COST 150|asan+ubsan suite|suite asan"
    "tsan|COST 25|tsan: the programs that start threads|suite tsan"
    "fuzz|COST 100|fuzzing|fuzz"
    "bench|COST 30|benchmarks build and run once|bench_smoke"
    "armhf|COST 900 DEPENDS host|armhf suite (qemu-arm, Cortex-A7 with NEON)|cross_suite armhf"
    "armhf-noneon|COST 20 FIXTURES_REQUIRED armhf RESOURCE_LOCK build/armhf|armhf test programs (qemu-arm, Cortex-R5F without NEON: SIMD32)|on_model armhf-noneon"
    "device|COST 60 FIXTURES_REQUIRED armhf RESOURCE_LOCK build/armhf|armhf test programs on a booted Cortex-A7 (qemu-system-arm)|device_lane"
    "arm64|COST 400 DEPENDS host|arm64 suite (qemu-aarch64, Cortex-A72)|cross_suite arm64"
    "arm64-max|COST 10 FIXTURES_REQUIRED arm64 RESOURCE_LOCK build/arm64|arm64 test programs (qemu-aarch64 -cpu max, pointer authentication enforced)|on_model arm64-max"
    "arm64-a53|COST 5 FIXTURES_REQUIRED arm64 RESOURCE_LOCK build/arm64|arm64 engine tests (qemu-aarch64, Cortex-A53)|on_model arm64-a53"
    "architectures|COST 300|suite on the six other architectures (qemu-user)|other_architectures"
    "counts|COST 1 PROCESSORS 2|instruction counts against GLib at -O2, -Os and -O3 (qemu-user on ARM, callgrind on x86_64)|arm_counts"
  )
fi
for row in "${stages[@]}"; do
  IFS='|' read -r id properties name command <<<"$row"
  echo "add_test([==[$id]==] $PWD/scripts/test_stage.sh [==[$id]==] [==[$name]==] $command)"
  echo "set_tests_properties([==[$id]==] PROPERTIES SKIP_RETURN_CODE 77 FIXTURES_SETUP $id $properties)"
done >"$logs/stages/CTestTestfile.cmake"
# Two stages at a time, each with every core: more were slower in a trial
# of lanes, each build and qemu run competing with three others.
ctest --test-dir "$logs/stages" -j 2 3>&1 >"$logs/stages.log" 2>&1

echo "=== the machine left as found (log $logs/machine.log)"
machine_state >"$logs/machine-after.txt" 2>&1
if diff -u "$logs/machine-before.txt" "$logs/machine-after.txt" >"$logs/machine.log"; then
  machine_result=ok
else
  machine_result=FAILED
fi
echo "=== the machine left as found: $machine_result"
[ $machine_result = ok ] || cat "$logs/machine.log"

echo
passed=0 failed=0 skipped=0
for row in "${stages[@]}"; do
  IFS='|' read -r id properties name command <<<"$row"
  if [ -f "$logs/$id.result" ]; then
    IFS=$'\t' read -r name result <"$logs/$id.result"
  elif [[ $properties =~ FIXTURES_REQUIRED\ ([^ ]+) ]] && ! grep -qsE $'\t(ok|skipped)' "$logs/${BASH_REMATCH[1]}.result"; then
    result="skipped: it runs the build of a stage that failed"
  else
    result="FAILED (no result: see $logs/stages.log)"
  fi
  case $result in
    ok*) passed=$((passed + 1)) ;;
    skipped*) skipped=$((skipped + 1)); echo "skipped: $name (${result#skipped: })" ;;
    *) failed=$((failed + 1)); echo "FAILED: $name (its failing tests above, and in $logs)" ;;
  esac
done
if [ $machine_result = ok ]; then
  passed=$((passed + 1))
else
  failed=$((failed + 1)); echo "FAILED: the machine left as found (the difference above)"
fi
echo "stages: $passed passed, $failed failed, $skipped skipped ($((SECONDS - started)) s)"
[ $failed -eq 0 ]
