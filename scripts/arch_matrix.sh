#!/bin/bash
# SPDX-License-Identifier: MIT
# Builds the libraries and the test suite for each Debian release
# architecture and runs the suite, the cross builds under qemu-user, then
# prints one table row per architecture: the scanning engine the library
# picks there, the pointer width and the byte order (tests/engine_info,
# run on the target), and the suite's result.
# usage: scripts/arch_matrix.sh [ARCH...]   (default: all nine)
# scripts/test.sh names the six other than amd64, armhf and arm64, whose
# suites run in stages of their own.
# amd64, armhf and arm64 are the host, armhf and arm64 presets, whose build
# folders and suites the other stages share: the checks of the shipped
# objects and packages (label `script`) run there, not again here. The 2 GiB
# input (label `huge`) is left out too: it only repeats the host's check,
# slowly.
# Each architecture's build and test output goes to build/arch_matrix/.
# Exits non-zero if any architecture fails to build or fails a test.
set -uo pipefail
cd "$(dirname "$0")/.."
# Two architectures at a time, each building and testing on one core.
parallel=2
jobs=1
# Each architecture at the CPU model its test preset or the emulator picks
# by default; a model for one architecture would fail every other.
unset KAVO_QEMU_CPU
# A test per program, not per case (tests/CMakeLists.txt): at one job per
# architecture, a qemu-user start per case added a third to each suite's
# time (s390x: 23 s against 16 s), and a failing case is still named in its
# program's output.
export KAVO_TEST_WHOLE_PROGRAMS=1
all=(amd64 armhf arm64 i386 armel ppc64el s390x mips64el riscv64)
architectures=("$@")
[ $# -gt 0 ] || architectures=("${all[@]}")
logs=build/arch_matrix
mkdir -p "$logs"

# The preset of each architecture: dpkg's name, except the host's.
preset_of() {
  case $1 in
    amd64) echo host ;;
    armhf|arm64|i386|armel|ppc64el|s390x|mips64el|riscv64) echo "$1" ;;
    *) return 1 ;;
  esac
}

# Runs a program of a build: natively, or under the emulator of the build's
# toolchain file.
run_in() {
  local build=$1 program=$2 toolchain triple
  toolchain=$(sed -n 's/^CMAKE_TOOLCHAIN_FILE:[A-Z]*=//p' "$build/CMakeCache.txt")
  if [ -z "$toolchain" ]; then
    "$build/$program"
    return
  fi
  triple=$(sed -n 's/^set(KAVO_TARGET_TRIPLE \([^ )]*\))$/\1/p' "$toolchain")
  "$(dirname "$toolchain")/qemu-run" "$triple" "$build/$program"
}

# run_architecture ARCH: builds and runs one architecture's suite, then
# writes its table row to build/arch_matrix/ARCH.row. Fails if either fails.
run_architecture() {
  local arch=$1 preset log start engine=- bits=- order=- exclude='huge|script' result status=0
  local summary failing
  preset=$(preset_of "$arch")
  log=$logs/$arch.log
  start=$SECONDS
  echo "--- $arch: building (preset $preset, log $log)"
  # Tests asked for explicitly: scripts/build.sh leaves them out of the
  # host, armhf and arm64 folders, and the cache keeps that.
  if ! { cmake --preset "$preset" -DKAVO_BUILD_TESTS=ON && cmake --build --preset "$preset" -j "$jobs"; } >"$log" 2>&1; then
    tail -n 30 "$log"
    result="build FAILED"
    status=1
  else
    read -r engine bits order < <(run_in "build/$preset" tests/engine_info 2>>"$log") || true
    echo "--- $arch: running the suite"
    ctest --preset "$preset" -j "$jobs" -LE "$exclude" --output-junit "$PWD/$logs/$arch.xml" >>"$log" 2>&1 ||
      status=$?
    summary=$(grep -E '^[0-9]+% tests passed, [0-9]+ tests? failed out of [0-9]+' "$log" | tail -n 1)
    failing=$(sed -n 's/^[0-9]*% tests passed, \([0-9]*\) tests\{0,1\} failed out of \([0-9]*\).*/\1 of \2/p' \
              <<<"$summary")
    if [ "$status" -eq 0 ]; then
      result=passed
    else
      result="FAILED (${failing:-?} tests)"
      { sed -n '/^The following tests FAILED:/,$p' "$log"; scripts/junit_failures.py "$logs/$arch.xml"; } >"$logs/$arch.failure"
    fi
  fi
  echo "--- $arch: $result ($((SECONDS - start)) s)"
  echo "| $arch | ${engine:--} | ${bits:--} | ${order:--} | $result |" >"$logs/$arch.row"
  return $status
}

for arch in "${architectures[@]}"; do
  preset_of "$arch" >/dev/null || { echo "arch_matrix.sh: unknown architecture '$arch'" >&2; exit 2; }
  rm -f "$logs/$arch.row" "$logs/$arch.failure"
done
# Architectures side by side, the cores shared among them: one's configure
# or link, which keeps a single core busy, overlaps another's compiles.
pids=()
for arch in "${architectures[@]}"; do
  while [ "$(jobs -rp | wc -l)" -ge "$parallel" ]; do
    wait -n || true
  done
  run_architecture "$arch" &
  pids+=($!)
done
failed=0
for pid in "${pids[@]}"; do
  wait "$pid" || failed=$((failed + 1))
done

for arch in "${architectures[@]}"; do
  [ -f "$logs/$arch.failure" ] && { echo "--- $arch: its failing tests"; cat "$logs/$arch.failure"; }
done
echo
echo "| architecture | engine | pointer bits | byte order | suite |"
echo "|---|---|---|---|---|"
for arch in "${architectures[@]}"; do
  cat "$logs/$arch.row" 2>/dev/null || echo "| $arch | - | - | - | no result |"
done
[ $failed -eq 0 ]
