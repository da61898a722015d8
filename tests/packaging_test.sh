#!/bin/bash
# SPDX-License-Identifier: MIT
# Installs a build into a temporary prefix and builds and runs a C consumer
# against it through find_package and through pkg-config; then builds the
# Debian packages and inspects them.
# usage: packaging_test.sh SOURCE_DIR BUILD_DIR DEB_ARCH [TOOLCHAIN_FILE]
# With a toolchain file the consumer is cross-built and run under qemu-arm.
set -euo pipefail
source_dir=$1 build_dir=$2 deb_arch=$3 toolchain=${4:-}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

cc=cc run=()
cmake_cross=()
if [ -n "$toolchain" ]; then
  cc=arm-linux-gnueabihf-gcc
  run=("$(dirname "$toolchain")/qemu-arm-run")
  cmake_cross=(-DCMAKE_TOOLCHAIN_FILE="$toolchain")
fi

prefix=$work/prefix
cmake --install "$build_dir" --prefix "$prefix" >/dev/null
libdir=$(cd "$prefix" && dirname "$(find . -name libkavo_string.so)")
libdir=$prefix/${libdir#./}
for file in include/zure_string.h include/zodade.h include/kavo_log.h \
            share/man/man3/kavo_string.3; do
  [ -f "$prefix/$file" ] || fail "not installed: $file"
done

echo "--- find_package(kavo_string)"
# A cross build searches packages under the target's root only; it is
# pointed at the installed package directly.
package_hint=(-DCMAKE_PREFIX_PATH="$prefix")
[ -n "$toolchain" ] && package_hint=(-Dkavo_string_DIR="$libdir/cmake/kavo_string")
cmake -S "$source_dir/tests/consumer" -B "$work/cmake-consumer" "${cmake_cross[@]}" \
      "${package_hint[@]}" >/dev/null
cmake --build "$work/cmake-consumer" >/dev/null
LD_LIBRARY_PATH=$libdir "${run[@]}" "$work/cmake-consumer/consumer" || fail "find_package consumer"

echo "--- pkg-config kavo_string"
# A copy of the prefix elsewhere: the .pc files must follow their tree.
cp -a "$prefix" "$work/moved"
moved_libdir=$work/moved/${libdir#"$prefix"/}
flags=$(PKG_CONFIG_LIBDIR="$moved_libdir/pkgconfig" pkg-config --cflags --libs kavo_string)
case $flags in *"$work/moved"*) ;; *) fail "pkg-config flags do not follow the moved tree: $flags" ;; esac
# shellcheck disable=SC2086
$cc -std=c99 -o "$work/pc-consumer" "$source_dir/tests/consumer/consumer.c" $flags
LD_LIBRARY_PATH=$moved_libdir "${run[@]}" "$work/pc-consumer" || fail "pkg-config consumer"

echo "--- Debian packages"
(cd "$build_dir" && cpack -G DEB >/dev/null)
runtime=$build_dir/packages/libkavo-string_*_"$deb_arch".deb
dev=$build_dir/packages/libkavo-string-dev_*_"$deb_arch".deb
runtime=$(echo $runtime) dev=$(echo $dev)
[ -f "$runtime" ] || fail "no runtime package for $deb_arch"
[ -f "$dev" ] || fail "no development package for $deb_arch"
[ "$(dpkg-deb -f "$runtime" Architecture)" = "$deb_arch" ] || fail "runtime Architecture"
[ "$(dpkg-deb -f "$dev" Architecture)" = "$deb_arch" ] || fail "development Architecture"
[ "$(dpkg-deb -f "$dev" Depends)" = "libkavo-string (= $(dpkg-deb -f "$runtime" Version))" ] ||
  fail "development package Depends: $(dpkg-deb -f "$dev" Depends)"
multiarch=$([ "$deb_arch" = armhf ] && echo arm-linux-gnueabihf || echo x86_64-linux-gnu)
runtime_files=$(dpkg-deb -c "$runtime" | awk '{print $6}')
dev_files=$(dpkg-deb -c "$dev" | awk '{print $6}')
for lib in libkavo_string.so libzodade.so libkavo_log.so; do
  grep -qx "./usr/lib/$multiarch/$lib" <<<"$runtime_files" || fail "runtime package lacks $lib"
done
for file in usr/include/zure_string.h usr/lib/$multiarch/pkgconfig/kavo_string.pc \
            usr/lib/$multiarch/cmake/kavo_string/kavo_stringConfig.cmake \
            usr/share/man/man3/kavo_string.3; do
  grep -qx "./$file" <<<"$dev_files" || fail "development package lacks $file"
done

# The libc6 dependency covers every C library symbol version the objects need.
dpkg-deb -x "$runtime" "$work/root"
depends=$(dpkg-deb -f "$runtime" Depends)
wanted=$(sed -n 's/.*libc6 (>= \([0-9.]*\)).*/\1/p' <<<"$depends")
[ -n "$wanted" ] || fail "runtime package does not depend on libc6: $depends"
for so in "$work/root/usr/lib/$multiarch"/*.so; do
  needed=$(readelf -W --version-info "$so" | grep -o 'GLIBC_[0-9.]*' | sed 's/GLIBC_//' | sort -V | tail -1)
  [ "$(printf '%s\n%s\n' "$needed" "$wanted" | sort -V | tail -1)" = "$wanted" ] ||
    fail "$(basename "$so") needs GLIBC_$needed, the package promises $wanted"
  machine=$(readelf -h "$so" | sed -n 's/ *Machine: *//p')
  case $deb_arch:$machine in amd64:*X86-64*|armhf:ARM) ;; *) fail "$(basename "$so") is $machine" ;; esac
done
# The packaged objects serve the consumer (under qemu-arm for armhf).
LD_LIBRARY_PATH=$work/root/usr/lib/$multiarch "${run[@]}" "$work/cmake-consumer/consumer" ||
  fail "consumer on the packaged libraries"

[ $failures -eq 0 ] && echo "packaging ok ($deb_arch)"
exit $((failures > 0))
