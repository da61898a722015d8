#!/bin/sh
# SPDX-License-Identifier: MIT
# The booted lane's work inside the guest (scripts/device_test.sh starts
# it from the root's kavo-device-run unit), as root, with the source tree
# and the build folder mounted at the host's paths:
#   device_guest.sh JOB_DIR
# Leaves in JOB_DIR what the kernel reports of the CPU (cpuinfo.txt,
# auxv.txt) and of alignment faults (alignment-before.txt,
# alignment-after.txt, alignment-dmesg.txt), the suite's log and JUnit
# report (ctest.log, ctest.xml), the journal's entries of each log line
# (journal/CASE-IDENTITY.json) for the host to judge, and summary, one
# line. Each check that fails prints a line starting with FAIL; the exit
# status is the number of them.
set -u
job=$1
# shellcheck source=/dev/null
. "$job/job.env"
build=$KAVO_BUILD_DIR
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

# The build's test commands run their programs through cmake/qemu-run,
# which hands them to qemu-arm with the cross root's loader: here they run
# natively, on the root's own C library, as on a device. On the root's
# disk, whose writes the host throws away: /run is mounted noexec.
shim=/usr/local/lib/kavo-shim
mkdir -p "$shim"
cat >"$shim/qemu-arm" <<'SHIM'
#!/bin/sh
while [ $# -gt 0 ]; do
  case $1 in
    -L|-E|-U|-cpu|-plugin|-d|-D) shift 2 ;;
    -*) echo "qemu-arm on the device: no meaning for $1" >&2; exit 125 ;;
    *) break ;;
  esac
done
exec "$@"
SHIM
chmod 755 "$shim/qemu-arm"
PATH=$shim:$PATH
export PATH

# The kernel's view of the CPU, which qemu-user replaces with the host's.
cat /proc/cpuinfo >"$job/cpuinfo.txt"
LD_SHOW_AUXV=1 /bin/true >"$job/auxv.txt"
uname -a >"$job/uname.txt"
part=$(sed -n 's/^CPU part[[:space:]]*: *//p' /proc/cpuinfo | sort -u | paste -sd ' ')
[ "$part" = 0xc07 ] || fail "the booted CPU is not a Cortex-A7: CPU part $part"
hwcap=$(sed -n 's/^AT_HWCAP:[[:space:]]*//p' "$job/auxv.txt")
features=$(sed -n 's/^Features[[:space:]]*: *//p' /proc/cpuinfo | sort -u)
case " $hwcap " in
  *" neon "*) expected_engine=neon ;;
  *) expected_engine=simd32 ;;
esac
case " $features " in
  *" neon "*) [ $expected_engine = neon ] || fail "cpuinfo lists neon, AT_HWCAP does not ($hwcap)" ;;
  *) [ $expected_engine != neon ] || fail "AT_HWCAP has neon, cpuinfo's features do not ($features)" ;;
esac
engine=$("$build/tests/engine_info" | cut -d' ' -f1)
[ "$engine" = "$expected_engine" ] ||
  fail "the library picks the $engine engine; this CPU's AT_HWCAP ($hwcap) calls for $expected_engine"

# Unaligned LDRD, LDM and their stores trap on ARMv7 whatever SCTLR.A
# says; the kernel fixes them up and counts them under User. Warnings on
# too, so that its log names the program.
cat /proc/cpu/alignment >"$job/alignment-before.txt"
echo 3 >/proc/cpu/alignment
user_faults() {
  sed -n 's/^User:[[:space:]]*//p' /proc/cpu/alignment
}
faults_before=$(user_faults)

ctest_status=0
(cd "$build" && ctest -LE script -j 2 --output-on-failure --output-junit "$job/ctest.xml") \
  >"$job/ctest.log" 2>&1 || ctest_status=$?
ran=$(sed -n 's/^[0-9]*% tests passed, \([0-9]*\) tests* failed out of \([0-9]*\)$/\2 \1/p' "$job/ctest.log")
total=${ran% *} failed=${ran#* }
[ -n "$ran" ] || { total=0 failed=0; fail "ctest ran no test (ctest.log)"; }
[ $ctest_status -eq 0 ] || fail "$failed of $total test programs failed (ctest.log)"

# The log lines: each case with the program's own identity and facility
# (LOG_LOCAL3) and without, as the journal stores them.
mkdir -p "$job/journal"
for case in upper_param fill copy; do
  for identity in default local3; do
    set --
    [ $identity = default ] || set -- kavo-probe 152
    out=$("$build/tests/device_log_probe" "$case" "$@" 2>>"$job/probe.log") ||
      fail "device_log_probe $case $*: exit status $?"
    pid=${out#pid }
    entries=$job/journal/$case-$identity.json
    # journald may not have taken the datagram off its socket when asked to
    # sync; a few more asks, not a wait for a time.
    tries=0
    while :; do
      journalctl --sync
      journalctl -q -o json _PID="$pid" >"$entries" 2>/dev/null
      [ -s "$entries" ] || [ $tries -ge 20 ] || { tries=$((tries + 1)); sleep 0.1; continue; }
      break
    done
  done
done

faults_after=$(user_faults)
cat /proc/cpu/alignment >"$job/alignment-after.txt"
dmesg | grep -i alignment >"$job/alignment-dmesg.txt" || true
faults=$((faults_after - faults_before))
[ $faults -eq 0 ] ||
  fail "$faults user alignment fixups or traps while the suite ran (alignment-dmesg.txt: $(head -n 1 "$job/alignment-dmesg.txt"))"

echo "$((total - failed))/$total test programs passed on a booted Cortex-A7 ($(uname -r)), $engine engine (AT_HWCAP ${expected_engine}), $faults alignment fixups" \
  >"$job/summary"
cat "$job/summary"
exit $failures
