#!/bin/bash
# SPDX-License-Identifier: MIT
# Checks a built shared object: ELF class and machine, SONAME, dependencies,
# exported symbols, and the hardening every shipped object carries.
# usage: check_elf.sh FILE SONAME MACHINE VERSION_SCRIPT "NEEDED" FORTIFY COMPILE_DB SOURCE
#   MACHINE         x86_64, arm (armhf) or aarch64
#   VERSION_SCRIPT  the object's version script: the symbols it names under
#                   global are the exports, exactly
#   NEEDED          a space-separated list of DT_NEEDED entries
#   FORTIFY         1 where SOURCE must be compiled with _FORTIFY_SOURCE=2
#                   and optimisation
#   COMPILE_DB      compile_commands.json, whose command for SOURCE must
#                   carry the hardening options
set -u
file=$1 soname=$2 machine=$3 version_script=$4 needed=$5 fortify=$6 compile_db=$7 source=$8
# The names between "global:" and "local:", without their semicolons.
exports=$(sed -n '/global:/,/local:/p' "$version_script" | sed '1d;$d' | tr -d ' ;\t' | tr '\n' ' ')
failures=0
fail() { echo "FAIL $(basename "$file"): $*"; failures=$((failures + 1)); }
sorted() { tr ' ' '\n' | sed '/^$/d' | sort; }

header=$(readelf -hW "$file") || { echo "FAIL: cannot read $file"; exit 1; }
dynamic=$(readelf -dW "$file")
segments=$(readelf -lW "$file")
symbols=$(readelf -W --dyn-syms "$file")

grep -q 'Type:.*DYN' <<<"$header" || fail "not a shared object"
case $machine in
  x86_64)
    grep -q 'Class:.*ELF64' <<<"$header" || fail "not ELF64"
    grep -q 'Machine:.*X86-64' <<<"$header" || fail "not x86-64" ;;
  arm)
    grep -q 'Class:.*ELF32' <<<"$header" || fail "not ELF32"
    grep -q 'Machine:.*ARM' <<<"$header" || fail "not ARM"
    grep -q 'Flags:.*Version5 EABI' <<<"$header" || fail "not EABI5"
    grep -q 'Flags:.*hard-float' <<<"$header" || fail "not hard-float" ;;
  aarch64)
    grep -q 'Class:.*ELF64' <<<"$header" || fail "not ELF64"
    grep -q 'Machine:.*AArch64' <<<"$header" || fail "not AArch64" ;;
  *) fail "unknown machine $machine" ;;
esac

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
grep -Eq 'libstdc\+\+|libgcc_s' <<<"$dynamic" && fail "needs the C++ runtime"
grep -Eq ' (_Z|__cxa_[a-eg-z]|__gxx_personality|_Unwind_|__aeabi_unwind)' <<<"$symbols" &&
  fail "uses the C++ runtime or unwinder"
if [ "$fortify" = 1 ]; then
  grep -q -- '-O[1-3s]' <<<"$options" || fail "fortified build is not optimised"
  grep -q -- '-D_FORTIFY_SOURCE=2' <<<"$options" ||
    fail "$(basename "$source") not compiled with _FORTIFY_SOURCE=2"
fi

[ $failures -eq 0 ] && echo "ok $(basename "$file")"
exit $((failures > 0))
