#!/bin/bash
# SPDX-License-Identifier: MIT
# Checks a built shared object: ELF class and machine, SONAME, dependencies,
# exported symbols, and the hardening every shipped object carries, read
# from the object's own code and debug information where they can say it,
# and from its compile command where they cannot. A static library given as
# FILE (a static-only build) gets the checks that an archive can answer:
# its global symbols, its compile command, its code.
# usage: check_elf.sh FILE SONAME MACHINE VERSION_SCRIPT "NEEDED" FORTIFY COMPILE_DB SOURCE [ARCHIVE]
#   MACHINE         x86_64, arm (armhf) or aarch64
#   VERSION_SCRIPT  the object's version script: the symbols it names under
#                   global are the exports, exactly
#   NEEDED          a space-separated list of DT_NEEDED entries
#   FORTIFY         1 where SOURCE must be compiled with _FORTIFY_SOURCE=3
#                   and optimisation
#   COMPILE_DB      compile_commands.json, whose command for SOURCE must
#                   carry the hardening options
#   ARCHIVE         the static library built from the same source, whose
#                   code gets the same reading as FILE's
set -u
file=$1 soname=$2 machine=$3 version_script=$4 needed=$5 fortify=$6 compile_db=$7 source=$8
archive=${9:-}
# The names between "global:" and "local:", without their semicolons.
exports=$(sed -n '/global:/,/local:/p' "$version_script" | sed '1d;$d' | tr -d ' ;\t' | tr '\n' ' ')
failures=0
fail() { echo "FAIL $(basename "$file"): $*"; failures=$((failures + 1)); }
sorted() { tr ' ' '\n' | sed '/^$/d' | sort; }

header=$(readelf -hW "$file") || { echo "FAIL: cannot read $file"; exit 1; }
case $file in
  *.a)
    # An archive has no dynamic section, segments or dynamic symbols: its
    # members' symbols stand for the exports, and its code is the archive's.
    archive=$file
    symbols=$(readelf -sW "$file")
    actual_exports=$(awk '$7 != "UND" && $7 != "Ndx" && $8 != "" && ($5 == "GLOBAL" || $5 == "WEAK") {print $8}' \
                       <<<"$symbols" | sort -u)
    [ "$actual_exports" = "$(sorted <<<"$exports")" ] ||
      fail "global symbols are '$(echo $actual_exports)', expected '$exports'"
    dynamic=
    shared=no ;;
  *)
    dynamic=$(readelf -dW "$file")
    segments=$(readelf -lW "$file")
    symbols=$(readelf -W --dyn-syms "$file")
    shared=yes ;;
esac

case $machine in
  x86_64)
    grep -q 'Class:.*ELF64' <<<"$header" || fail "not ELF64"
    grep -q 'Machine:.*X86-64' <<<"$header" || fail "not x86-64" ;;
  arm)
    grep -q 'Class:.*ELF32' <<<"$header" || fail "not ELF32"
    grep -q 'Machine:.*ARM' <<<"$header" || fail "not ARM"
    grep -q 'Flags:.*Version5 EABI' <<<"$header" || fail "not EABI5"
    # A relocatable object says its float ABI in its attributes only.
    if [ $shared = yes ]; then
      grep -q 'Flags:.*hard-float' <<<"$header" || fail "not hard-float"
    else
      readelf -A "$file" | grep -q 'Tag_ABI_VFP_args: VFP registers' || fail "not hard-float"
    fi ;;
  aarch64)
    grep -q 'Class:.*ELF64' <<<"$header" || fail "not ELF64"
    grep -q 'Machine:.*AArch64' <<<"$header" || fail "not AArch64" ;;
  *) fail "unknown machine $machine" ;;
esac

if [ $shared = yes ]; then
  grep -q 'Type:.*DYN' <<<"$header" || fail "not a shared object"
  actual_soname=$(sed -n 's/.*(SONAME).*\[\(.*\)\]/\1/p' <<<"$dynamic")
  [ "$actual_soname" = "$soname" ] || fail "SONAME '$actual_soname', expected '$soname'"
  [ "$(basename "$file")" = "$soname" ] || fail "file name differs from SONAME"

  actual_needed=$(sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p' <<<"$dynamic" | sort)
  [ "$actual_needed" = "$(sorted <<<"$needed")" ] ||
    fail "NEEDED is '$(echo $actual_needed)', expected '$needed'"

  # Defined dynamic symbols: value non-zero and section index not UND.
  actual_exports=$(awk '$7 != "UND" && $7 != "Ndx" && $8 != "" && $5 != "LOCAL" {print $8}' \
                     <<<"$symbols" | sed 's/@.*//' | sort -u)
  [ "$actual_exports" = "$(sorted <<<"$exports")" ] ||
    fail "exports are '$(echo $actual_exports)', expected '$exports'"

  grep -q 'TEXTREL' <<<"$dynamic" && fail "text relocations: not position-independent"
  run_path=$(sed -n 's/.*(\(RPATH\|RUNPATH\)).*\[\(.*\)\]/\2/p' <<<"$dynamic")
  [ -z "$run_path" ] || [ "$run_path" = '$ORIGIN' ] || fail "run path '$run_path'"
  grep -q 'GNU_RELRO' <<<"$segments" || fail "no RELRO segment"
  grep -Eq '\(FLAGS\).*BIND_NOW|\(FLAGS_1\).*NOW' <<<"$dynamic" || fail "not linked with -z now"
  stack=$(grep 'GNU_STACK' <<<"$segments")
  [ -n "$stack" ] || fail "no GNU_STACK header"
  grep -q 'RWE' <<<"$stack" && fail "executable stack"
fi

# The command that compiled the object's source.
options=$(grep -F -B3 -- "\"file\": \"$source\"" "$compile_db" | grep '"command"' || true)
[ -n "$options" ] || fail "$(basename "$source") not in $compile_db"
grep -q -- '-fstack-protector-strong' <<<"$options" || fail "not built with -fstack-protector-strong"
case $source in
  *.cpp) grep -q -- '-fno-exceptions' <<<"$options" || fail "C++ built with exceptions" ;;
esac
grep -q -- '-ffile-prefix-map=' <<<"$options" || fail "build paths are not mapped"
grep -q ' __stack_chk_fail' <<<"$symbols" || fail "no stack protector in any function"
grep -q '\.GCC\.command\.line' <<<"$(readelf -SW "$file")" &&
  fail "records its compiler options, and with them the build's paths"
# Every object carries a weak __cxa_finalize from the C start files; any other
# C++ ABI or unwinder symbol, or a mangled name, means the C++ runtime.
# An archive's members name what the program must bring: only the C++
# runtime's own symbols count there, the unwinder's personality routines
# (ARM's __aeabi_unwind_cpp_pr*) coming with the C driver's libgcc.
if [ $shared = yes ]; then
  grep -Eq 'libstdc\+\+|libgcc_s' <<<"$dynamic" && fail "needs the C++ runtime"
  grep -Eq ' (_Z|__cxa_[a-eg-z]|__gxx_personality|_Unwind_|__aeabi_unwind)' <<<"$symbols" &&
    fail "uses the C++ runtime or unwinder"
else
  awk '$7 == "UND"' <<<"$symbols" | grep -Eq ' (_Z|__cxa_|__gxx_personality)' &&
    fail "uses the C++ runtime"
fi
if [ "$fortify" = 1 ]; then
  grep -Eq -- '-O([1-3sgz]|fast)' <<<"$options" || fail "fortified build is not optimised"
  # The level that counts is the last one defined: a build system's own
  # (-D_FORTIFY_SOURCE=2 in CFLAGS) comes before ours.
  last_fortify=$(grep -o -- '-[DU] *_FORTIFY_SOURCE[=0-9]*' <<<"$options" | tail -n 1 | tr -d ' ')
  [ "$last_fortify" = "-D_FORTIFY_SOURCE=3" ] ||
    fail "$(basename "$source") not compiled with _FORTIFY_SOURCE=3 (its last word on it: '$last_fortify')"
  # The C library's formatting functions are always called through their
  # checked form in a fortified object, whatever is known of the buffer's
  # size; a plain one means an unfortified compilation. (Copies and fills
  # become checked calls only where the compiler knows the destination's
  # size, so their plain form proves nothing.)
  plain=$(awk '$7 == "UND" {print $8}' <<<"$symbols" | sed 's/@.*//' |
            grep -Ex '(v?(s|sn|as|d|f)?printf|v?syslog|fgets|read|realpath|wcstombs)' || true)
  [ -z "$plain" ] || fail "calls $(echo $plain) unfortified"
fi

# The protections the compiler offers on each architecture: the options it
# recorded in each compilation unit's debug information, where there is any.
case $machine in
  x86_64) protections="-fstack-clash-protection -fcf-protection=full" ;;
  arm) protections="-fstack-clash-protection" ;;
  aarch64) protections="-fstack-clash-protection -mbranch-protection=standard" ;;
esac
producers=$(readelf --debug-dump=info "$file" 2>/dev/null | sed -n 's/.*DW_AT_producer.*: \(GNU C.*\)/\1/p')
if [ -n "$producers" ]; then
  for option in $protections; do
    unprotected=$(grep -vc -- " $option\( \|$\)" <<<"$producers")
    [ "$unprotected" -eq 0 ] || fail "$unprotected compilation unit(s) without $option"
  done
fi

# The code itself. Per function, from the disassembly:
#   first      its first instruction
#   frame      the bytes its constant stack adjustments take, summed
#   probed     whether it touches the stack while lowering it (stack-clash probes)
#   saves_lr   whether it stores its return address (AArch64)
#   signs      whether it signs (paciasp) and authenticates (autiasp) it
#   calls      whether it calls other functions (ARM)
# Every frame has a size known at compile time (the objects are built with
# -Wvla, and nothing of ours calls alloca), so the constant adjustments are
# all of them.
objdump_for() {
  case $machine in
    x86_64) echo objdump ;;
    arm) echo arm-linux-gnueabihf-objdump ;;
    aarch64) echo aarch64-linux-gnu-objdump ;;
  esac
}
functions_of() {
  "$(objdump_for)" -d --no-show-raw-insn "$1" | awk -v machine="$machine" '
    # mawk has no strtonum.
    function hex(digits,   value, i) {
      value = 0
      for (i = 1; i <= length(digits); i++)
        value = value * 16 + index("0123456789abcdef", substr(digits, i, 1)) - 1
      return value
    }
    function flush() {
      if (name != "") print name, first, frame, probed, saves_lr, signs + 0, calls
    }
    /^[0-9a-f]+ <[^>]+>:$/ {
      flush()
      name = $2; gsub(/[<>:]/, "", name)
      first = ""; frame = 0; probed = 0; saves_lr = 0; signs = 0; paciasp = 0; calls = 0
      next
    }
    name == "" || !/^ +[0-9a-f]+:\t/ { next }
    {
      raw = $0; sub(/^ +[0-9a-f]+:\t/, "", raw)
      if (first == "") { first = raw; gsub(/[ \t]+/, "_", first) }
    }
    machine == "x86_64" {
      if (match(raw, /sub +\$0x[0-9a-f]+,%rsp/)) {
        value = raw; sub(/.*\$0x/, "", value); sub(/,.*/, "", value); frame += hex(value)
      }
      if (raw ~ /or[q]? +\$0x0,.*\(%rsp\)/) probed = 1
    }
    machine == "aarch64" {
      if (raw ~ /sub[ \t]+sp, sp, #0x[0-9a-f]+/) {
        value = raw; sub(/.*#0x/, "", value); sub(/[^0-9a-f].*/, "", value)
        frame += hex(value) * (raw ~ /lsl #12/ ? 4096 : 1)
      }
      if (match(raw, /\[sp, #-[0-9]+\]!/)) {
        value = substr(raw, RSTART + 6); sub(/\].*/, "", value); frame += value
      }
      if (raw ~ /str[ \t]+xzr, \[sp/) probed = 1
      if (raw ~ /^(stp|str)[ \t].*x30/) saves_lr = 1
      if (raw ~ /^paciasp/) paciasp = 1
      if (raw ~ /^autiasp/ && paciasp) signs = 1
    }
    machine == "arm" {
      if (raw ~ /^sub(\.w|w)?[ \t]+sp, (sp, )?#[0-9]+/) {
        value = raw; sub(/.*#/, "", value); sub(/[^0-9].*/, "", value); frame += value
      }
      if (raw ~ /^str(\.w)?[ \t]+r0, \[ip/) probed = 1
      if (raw ~ /^blx?[ \t]/) calls = 1
    }
    END { flush() }'
}

# The largest frame the architecture lets go unprobed: the guard page below
# the stack, and on AArch64 GCC's 64 KiB guard less the 1 KiB it leaves to
# the caller's outgoing arguments.
case $machine in
  aarch64) unprobed_limit=$((63 * 1024)) ;;
  *) unprobed_limit=4096 ;;
esac

check_code() {
  local object=$1 table name first frame probed saves_lr signs calls where=
  # fail() names the checked file; another object is named in the message.
  [ "$object" = "$file" ] || where="$(basename "$object"): "
  table=$(functions_of "$object")
  [ -n "$table" ] || { fail "${where}no code read"; return; }
  while read -r name first frame probed saves_lr signs calls; do
    # The C library's start files and the linker's PLT are not ours, and
    # some releases build them without these protections.
    case $name in
      _init|_fini|.plt|.plt.got|deregister_tm_clones|register_tm_clones|__do_global_dtors_aux|frame_dummy|call_weak_fn)
        continue ;;
    esac
    if [ "$frame" -ge "$unprobed_limit" ] && [ "$probed" = 0 ]; then
      fail "$where$name lowers the stack by $frame bytes without probing it"
    fi
    # GCC on ARM probes the frame of every function that calls out, however
    # small: the callee may be the one that reaches the guard.
    if [ "$machine" = arm ] && [ "$calls" = 1 ] && [ "$frame" -gt 0 ] && [ "$probed" = 0 ]; then
      fail "$where$name lowers the stack by $frame bytes and calls out without probing it"
    fi
    if [ "$machine" = aarch64 ] && [ "$saves_lr" = 1 ] && [ "$signs" = 0 ]; then
      fail "$where$name keeps its return address unsigned (no paciasp/autiasp)"
    fi
  done <<<"$table"
  # Exported functions are reached through the PLT and function pointers:
  # each must start on an indirect-branch landing pad.
  for name in $exports; do
    first=$(awk -v name="$name" '$1 == name {print $2; exit}' <<<"$table")
    [ -n "$first" ] || { fail "$where$name not found in the code"; continue; }
    case $machine:$first in
      x86_64:endbr64*|aarch64:bti_c*|aarch64:paciasp*|arm:*) ;;
      x86_64:*) fail "$where$name starts with $first, not endbr64" ;;
      aarch64:*) fail "$where$name starts with $first, not bti c or paciasp" ;;
    esac
  done
}
check_code "$file"
[ -z "$archive" ] || [ "$archive" = "$file" ] || check_code "$archive"

# The link keeps a GNU property note (x86 IBT and SHSTK, AArch64 BTI and PAC)
# only if every input has it; the C library's start files of some releases
# have none, so only the static library's members are sure to carry it.
if [ -n "$archive" ]; then
  case $machine in
    x86_64) feature='x86 feature: IBT, SHSTK' ;;
    aarch64) feature='AArch64 feature: BTI, PAC' ;;
    *) feature= ;;
  esac
  if [ -n "$feature" ]; then
    members=$(ar t "$archive" | wc -l)
    noted=$(readelf -nW "$archive" | grep -c "$feature")
    [ "$noted" -eq "$members" ] ||
      fail "$(basename "$archive"): $noted of $members members note \"$feature\""
  fi
fi

[ $failures -eq 0 ] && echo "ok $(basename "$file")"
exit $((failures > 0))
