#!/bin/bash
# SPDX-License-Identifier: MIT
# The installed tree and the Debian packages, as a C developer and a device
# get them:
#  - an install into a prefix; a C program built on it through find_package
#    and run without LD_LIBRARY_PATH, and one built through pkg-config from
#    a moved copy of the tree;
#  - the packages: names, contents, relations, stripped objects whose debug
#    information is in the -dbgsym packages, the libc6 dependency, lintian;
#  - a simulated device whose platform has the real libzodade and
#    libkavo-log: libkavo-string installs beside them and overwrites
#    nothing, and a stand-in takes a real package's place only by removing
#    it;
#  - man -w finds a page for every function name, zure_string and the
#    stand-ins, from the -dev packages;
#  - with a toolchain file, the README's cross build of a consumer against
#    the unpacked packages of the target (armhf, arm64), run under qemu.
# usage: packaging_test.sh SOURCE_DIR BUILD_DIR DEB_ARCH [TOOLCHAIN_FILE]
# The toolchain file names the target's GNU triple (KAVO_TARGET_TRIPLE).
set -euo pipefail
source_dir=$1 build_dir=$2 deb_arch=$3 toolchain=${4:-}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

cc=cc run=() cmake_cross=()
if [ -n "$toolchain" ]; then
  triple=$(sed -n 's/^set(KAVO_TARGET_TRIPLE \([^ )]*\))$/\1/p' "$toolchain")
  [ -n "$triple" ] || { echo "FAIL: $toolchain names no KAVO_TARGET_TRIPLE"; exit 1; }
  cc=$triple-gcc
  run=("$(dirname "$toolchain")/qemu-run" "$triple")
  cmake_cross=(-DCMAKE_TOOLCHAIN_FILE="$toolchain")
fi
# Where the architecture's libraries go (lib/<multiarch>), as dpkg says.
multiarch=$(dpkg-architecture -a "$deb_arch" -qDEB_HOST_MULTIARCH 2>/dev/null) ||
  { echo "FAIL: dpkg knows no architecture '$deb_arch'"; exit 1; }
functions=$(grep -o 'RIZ_[A-Za-z0-9]*;' "$source_dir/src/zure_string/kavo_string.map" | tr -d ';')

echo "--- install"
prefix=$work/prefix
cmake --install "$build_dir" --prefix "$prefix" >/dev/null
libdir=$(cd "$prefix" && dirname "$(find . -name libkavo_string.so)")
libdir=$prefix/${libdir#./}
for file in include/zure_string.h include/zodade.h include/kavo_log.h \
            share/man/man3/kavo_string.3.gz share/doc/libkavo-string/copyright \
            share/doc/libkavo-string-dev/examples/demo.c; do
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
# No LD_LIBRARY_PATH: the program's run path finds libkavo_string.so, and
# its own ($ORIGIN) the platform libraries beside it.
"${run[@]}" "$work/cmake-consumer/consumer" || fail "find_package consumer on the installed tree"

echo "--- pkg-config kavo_string"
# A copy of the prefix elsewhere: the .pc files must follow their tree.
cp -a "$prefix" "$work/moved"
moved_libdir=$work/moved/${libdir#"$prefix"/}
flags=$(PKG_CONFIG_LIBDIR="$moved_libdir/pkgconfig" pkg-config --cflags --libs kavo_string)
case $flags in *"$work/moved"*) ;; *) fail "pkg-config flags do not follow the moved tree: $flags" ;; esac
case $flags in *zodade*|*kavo_log*) fail "pkg-config links the platform libraries: $flags" ;; esac
# shellcheck disable=SC2086
$cc -std=c99 -o "$work/pc-consumer" "$source_dir/tests/consumer/consumer.c" $flags
LD_LIBRARY_PATH=$moved_libdir "${run[@]}" "$work/pc-consumer" || fail "pkg-config consumer"

if [ -z "$toolchain" ]; then
  echo "--- pkg-config files with absolute install directories"
  # Configured only: the .pc files are written then.
  cmake -S "$source_dir" -B "$work/absolute" -DKAVO_BUILD_TESTS=OFF -DKAVO_BUILD_EXAMPLES=OFF \
        -DCMAKE_INSTALL_PREFIX=/usr -DCMAKE_INSTALL_LIBDIR=/opt/kavo/lib64 \
        -DCMAKE_INSTALL_INCLUDEDIR=/opt/kavo/include >/dev/null
  for variable in libdir:/opt/kavo/lib64 includedir:/opt/kavo/include; do
    value=$(PKG_CONFIG_LIBDIR="$work/absolute/pkgconfig" pkg-config --variable="${variable%%:*}" kavo_string)
    [ "$value" = "${variable#*:}" ] || fail "absolute ${variable%%:*} written as '$value'"
  done
fi

echo "--- Debian packages"
rm -rf "$build_dir/packages"
(cd "$build_dir" && cpack -G DEB >/dev/null)
deb() { echo "$build_dir/packages/$1_"*"_$deb_arch.$2"; }
packages="libkavo-string libkavo-string-dev libzodade-standin libzodade-standin-dev
          libkavo-log-standin libkavo-log-standin-dev"
for package in $packages; do
  file=$(deb "$package" deb)
  [ -f "$file" ] || { fail "no package $package for $deb_arch"; continue; }
  [ "$(dpkg-deb -f "$file" Architecture)" = "$deb_arch" ] || fail "$package: Architecture"
  dpkg-deb -x "$file" "$work/all"
done
for package in libkavo-string libzodade-standin libkavo-log-standin; do
  [ -f "$(deb "$package-dbgsym" ddeb)" ] || fail "no $package-dbgsym package"
done
field() { dpkg-deb -f "$(deb "$1" deb)" "$2"; }
version=$(field libkavo-string Version)

# libkavo-string holds libkavo_string.so alone and needs the platform's
# libraries by package name; the -dev package its own files.
runtime_files=$(dpkg-deb -c "$(deb libkavo-string deb)" | awk '{print $6}' | grep -v '/$')
[ "$(grep '\.so' <<<"$runtime_files")" = "./usr/lib/$multiarch/libkavo_string.so" ] ||
  fail "libkavo-string holds other objects: $(grep '\.so' <<<"$runtime_files" | tr '\n' ' ')"
case "$(field libkavo-string Depends)" in
  *"libzodade, libkavo-log"*) ;;
  *) fail "libkavo-string Depends: $(field libkavo-string Depends)" ;;
esac
case "$(field libkavo-string-dev Depends)" in
  "libkavo-string (= $version)"*) ;;
  *) fail "libkavo-string-dev Depends: $(field libkavo-string-dev Depends)" ;;
esac
dev_files=$(dpkg-deb -c "$(deb libkavo-string-dev deb)" | awk '{print $6}')
for file in usr/include/zure_string.h usr/lib/$multiarch/pkgconfig/kavo_string.pc \
            usr/lib/$multiarch/cmake/kavo_string/kavo_stringConfig.cmake \
            usr/share/man/man3/kavo_string.3.gz usr/share/doc/libkavo-string-dev/examples/demo.c; do
  grep -qx "./$file" <<<"$dev_files" || fail "libkavo-string-dev lacks $file"
done
grep -Eq 'zodade|kavo_log' <<<"$runtime_files$dev_files" &&
  fail "libkavo-string or its -dev package holds a platform library's file"

# The stand-ins provide the platform packages' names, and conflict with and
# replace them.
for pair in "libzodade-standin libzodade" "libzodade-standin-dev libzodade-dev" \
            "libkavo-log-standin libkavo-log" "libkavo-log-standin-dev libkavo-log-dev"; do
  read -r package real <<<"$pair"
  for relation in Provides Conflicts Replaces; do
    [ "$(field "$package" "$relation")" = "$real" ] ||
      fail "$package $relation: '$(field "$package" "$relation")', expected '$real'"
  done
done

# Stripped objects; the debug information is in the -dbgsym package under
# the object's build ID.
for pair in "libkavo-string libkavo_string" "libzodade-standin libzodade" \
            "libkavo-log-standin libkavo_log"; do
  read -r package object <<<"$pair"
  so=$work/all/usr/lib/$multiarch/$object.so
  readelf -SW "$so" | grep -Eq '\.debug_info|\.symtab' && fail "$object.so is not stripped"
  build_id=$(readelf -n "$so" | sed -n 's/.*Build ID: *//p')
  debug_files=$(dpkg-deb -c "$(deb "$package-dbgsym" ddeb)")
  grep -q "usr/lib/debug/.build-id/${build_id:0:2}/${build_id:2}.debug" <<<"$debug_files" ||
    fail "$package-dbgsym lacks the debug information of $object.so"
done

# The libc6 dependency covers every C library symbol version the objects need.
for package in libkavo-string libzodade-standin libkavo-log-standin; do
  wanted=$(field "$package" Depends | sed -n 's/.*libc6 (>= \([0-9.]*\)).*/\1/p')
  [ -n "$wanted" ] || { fail "$package does not depend on libc6"; continue; }
  dpkg-deb -x "$(deb "$package" deb)" "$work/$package"
  for so in "$work/$package/usr/lib/$multiarch"/*.so; do
    needed=$(readelf -W --version-info "$so" | grep -o 'GLIBC_[0-9.]*' | sed 's/GLIBC_//' |
             sort -V | tail -1)
    [ "$(printf '%s\n%s\n' "$needed" "$wanted" | sort -V | tail -1)" = "$wanted" ] ||
      fail "$(basename "$so") needs GLIBC_$needed, $package promises $wanted"
    machine=$(readelf -h "$so" | sed -n 's/ *Machine: *//p')
    case $deb_arch:$machine in
      amd64:*X86-64*|armhf:ARM|arm64:AArch64) ;;
      *) fail "$(basename "$so") is $machine" ;;
    esac
  done
done

echo "--- lintian"
lintian --fail-on error,warning --tag-display-limit 0 \
  "$build_dir/packages/"*".deb" "$build_dir/packages/"*".ddeb" 2>&1 |
  grep -v 'running with root privileges' || true
lintian --fail-on error,warning "$build_dir/packages/"*".deb" "$build_dir/packages/"*".ddeb" \
  >/dev/null 2>&1 || fail "lintian finds errors or warnings"

echo "--- a device with the platform's own libraries"
# Packages that stand for the real platform ones: same package and file
# names, other contents.
device=$work/device
admin=$device/var/lib/dpkg
mkdir -p "$admin/info" "$admin/updates"
touch "$admin/status"
dpkg_device=(dpkg --root="$device" --admindir="$admin" --force-not-root --force-script-chrootless
             --force-architecture --force-depends --no-triggers --log=/dev/null)
for pair in "libzodade libzodade" "libkavo-log libkavo_log"; do
  read -r package object <<<"$pair"
  tree=$work/platform-$package
  mkdir -p "$tree/DEBIAN" "$tree/usr/lib/$multiarch"
  echo "the platform's own $object.so" >"$tree/usr/lib/$multiarch/$object.so"
  printf 'Package: %s\nVersion: 7.0\nArchitecture: %s\nMulti-Arch: same\nMaintainer: %s\nDescription: %s\n' \
    "$package" "$deb_arch" "Platform <platform@kavo-systems.com>" "platform library" >"$tree/DEBIAN/control"
  dpkg-deb --root-owner-group -b "$tree" "$work/$package.deb" >/dev/null
  "${dpkg_device[@]}" -i "$work/$package.deb" >/dev/null 2>&1
done
"${dpkg_device[@]}" -i "$(deb libkavo-string deb)" >/dev/null 2>&1 ||
  fail "libkavo-string does not install beside the platform's libraries"
for object in libzodade libkavo_log; do
  grep -q "the platform's own" "$device/usr/lib/$multiarch/$object.so" ||
    fail "installing libkavo-string changed the platform's $object.so"
done
[ -f "$device/usr/lib/$multiarch/libkavo_string.so" ] || fail "libkavo_string.so not installed"
# A stand-in takes the place of the real package: dpkg removes that first.
"${dpkg_device[@]}" -i "$(deb libzodade-standin deb)" >/dev/null 2>&1 ||
  fail "the libzodade stand-in does not replace the platform package"
"${dpkg_device[@]}" -s libzodade 2>/dev/null | grep -q '^Status: install ok installed' &&
  fail "the platform's libzodade is still installed beside the stand-in"
readelf -h "$device/usr/lib/$multiarch/libzodade.so" >/dev/null 2>&1 ||
  fail "libzodade.so is not the stand-in's object"

echo "--- manual pages by name"
for page in $functions zure_string kavo_string zodade kavo_log; do
  MANPATH=$work/all/usr/share/man man -w 3 "$page" >/dev/null 2>&1 || fail "man 3 $page: no page"
done
MANPATH=$work/all/usr/share/man MANWIDTH=80 man 3 RIZ_TransString2Array 2>/dev/null |
  grep -q '^EXAMPLES' || fail "man RIZ_TransString2Array does not show the manual"

if [ -n "$toolchain" ]; then
  echo "--- cross build of a consumer against the unpacked packages (README)"
  sysroot=$work/sysroot
  for package in libkavo-string libkavo-string-dev libzodade-standin libkavo-log-standin; do
    dpkg-deb -x "$(deb "$package" deb)" "$sysroot"
  done
  cmake -S "$source_dir/tests/consumer" -B "$work/cross-consumer" \
        -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_FIND_ROOT_PATH="$sysroot" >/dev/null &&
    cmake --build "$work/cross-consumer" >/dev/null &&
    "${run[@]}" "$work/cross-consumer/consumer" || fail "cross consumer from the README"
fi

[ $failures -eq 0 ] && echo "packaging ok ($deb_arch)"
exit $((failures > 0))
