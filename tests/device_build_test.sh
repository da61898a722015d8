#!/bin/bash
# SPDX-License-Identifier: MIT
# libkavo_string built for armhf the way a device's build system builds it:
# against the platform's own libzodade and libkavo_log in a sysroot
# (KAVO_PLATFORM=system), configured by the build system's toolchain file,
# installed into a staging folder with DESTDIR, and held to the checks those
# systems run on what lands there.
#  - The sysroot holds Debian's armhf C library (the packages that
#    `mmdebstrap --variant=extract` would unpack, downloaded once) and the
#    platform's libraries, which the stand-ins, built on their own, stand
#    for: shared objects, or archives for a static-only image.
#  - Buildroot: its style of toolchain file (system name Buildroot, flags of
#    its own, CMAKE_SYSROOT, the roots searched only), its -D switches, and
#    its three library configurations: static only, shared only, both. The
#    package's own options come from contrib/buildroot's kavo-string.mk,
#    evaluated by make for each configuration.
#  - OpenEmbedded: the cmake class's way (Ninja, CMAKE_INSTALL_LIBDIR=lib,
#    CMAKE_NO_SYSTEM_FROM_IMPORTED, the recipe's CFLAGS, CXXFLAGS and LDFLAGS)
#    with EXTRA_OECMAKE from contrib/openembedded's recipe.
#  - Every staged tree: its exact file list, nothing the platform owns,
#    GNU_HASH (the build system's LDFLAGS honoured), no run path into the
#    build or the sysroot, no TEXTREL, objects not stripped, no path of this
#    machine in any file; the ELF checks of the shipped objects, and our
#    _FORTIFY_SOURCE=3 over the build system's level.
#  - A C and a C++ consumer against each staged tree, as a later package of
#    the image: find_package with CMAKE_SYSROOT, pkg-config with
#    PKG_CONFIG_SYSROOT_DIR; run under qemu-arm with that root, on the
#    Cortex-A7 the OpenEmbedded flags name (the build is the same on the
#    Cortex-R5F, whose run of the armhf suite leaves this test out).
#  - Configure stops on a missing platform library, naming it, and on an
#    unknown KAVO_PLATFORM, listing the choices.
# usage: device_build_test.sh SOURCE_DIR CACHE_DIR
# CACHE_DIR keeps the downloaded C library packages between runs.
set -uo pipefail
source_dir=$1 cache=$2
triple=arm-linux-gnueabihf deb_arch=armhf
work=$(mktemp -d)
trap '[ -n "${KEEP:-}" ] || rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
jobs=$(nproc)
# run LOG COMMAND...: the command's output goes to LOG, shown if it fails.
run() {
  local log=$1; shift
  "$@" >>"$log" 2>&1 && return 0
  tail -n 40 "$log"
  return 1
}

echo "--- the sysroot: Debian's $deb_arch C library"
debs=$cache/$deb_arch-libc
libc_packages=(libc6 libc6-dev linux-libc-dev libgcc-s1 libstdc++6)
mkdir -p "$debs"
for package in "${libc_packages[@]}"; do
  compgen -G "$debs/${package}_*.deb" >/dev/null && continue
  # The kernel's headers are one package for all architectures from
  # Debian 13 on.
  (cd "$debs" && { apt-get download -q "$package:$deb_arch" || apt-get download -q "$package"; } \
     >/dev/null 2>&1) || { echo "FAIL: apt-get download $package:$deb_arch"; exit 1; }
done
libc_root=$work/libc-root
for deb in "$debs"/*.deb; do dpkg-deb -x "$deb" "$libc_root"; done
# A merged /usr (Debian 13) keeps the loader's path working through /lib.
[ -e "$libc_root/lib" ] || ln -s usr/lib "$libc_root/lib"

# buildroot_toolchain ROOT: a Buildroot-style toolchain file with ROOT as
# its sysroot, in a folder of its own beside its Platform module.
buildroot_toolchain() {
  local root=$1 dir
  dir=$(mktemp -d "$work/buildroot-toolchain.XXXX")
  cp -r "$source_dir/tests/device/buildroot/Platform" "$dir/"
  sed -e "s|@SYSROOT@|$root|g" -e "s|@TRIPLE@|$triple|g" \
      "$source_dir/tests/device/buildroot/toolchainfile.cmake.in" >"$dir/toolchainfile.cmake"
  echo "$dir/toolchainfile.cmake"
}
oe_cflags="-mthumb -mfpu=neon -mfloat-abi=hard -mcpu=cortex-a7 -fstack-protector-strong -D_FORTIFY_SOURCE=2"
oe_ldflags="-Wl,-O1 -Wl,--hash-style=gnu -Wl,--as-needed -Wl,-z,relro,-z,now"
# oe_toolchain ROOT: an OpenEmbedded-style toolchain file, sysroot ROOT.
oe_toolchain() {
  local root=$1 file
  file=$(mktemp "$work/oe-toolchain.XXXX.cmake")
  sed -e "s|@SYSROOT@|$root|g" -e "s|@TRIPLE@|$triple|g" -e "s|@CFLAGS@|$oe_cflags|g" \
      -e "s|@CXXFLAGS@|$oe_cflags|g" -e "s|@LDFLAGS@|$oe_ldflags|g" \
      "$source_dir/tests/device/openembedded/toolchain.cmake.in" >"$file"
  echo "$file"
}
# pkg-config as the build systems set it up for the target: the root's
# .pc files only, relocated into the root.
pkg_config_for() {
  local root=$1; shift
  PKG_CONFIG_LIBDIR=$root/usr/lib/pkgconfig:$root/usr/share/pkgconfig PKG_CONFIG_SYSROOT_DIR=$root \
    pkg-config "$@"
}

echo "--- the platform's libraries, built on their own into the sysroot"
for kind in shared static; do
  root=$work/platform-$kind
  cp -a "$libc_root" "$root"
  shared=ON
  [ $kind = static ] && shared=OFF
  build=$work/build-platform-$kind
  run "$build.log" cmake -S "$source_dir/platform" -B "$build" \
      -DCMAKE_TOOLCHAIN_FILE="$(buildroot_toolchain "$root")" -DCMAKE_INSTALL_PREFIX=/usr \
      -DCMAKE_BUILD_TYPE=Release -DBUILD_SHARED_LIBS=$shared &&
    run "$build.log" cmake --build "$build" -j "$jobs" &&
    DESTDIR=$root run "$build.log" cmake --install "$build" ||
    { echo "FAIL: the platform's $kind libraries"; exit 1; }
done

# The package's options as Buildroot's make evaluates kavo-string.mk for a
# configuration (BR2_STATIC_LIBS, BR2_SHARED_LIBS or BR2_SHARED_STATIC_LIBS).
buildroot_options() {
  printf 'print-options:\n\t@echo $(KAVO_STRING_CONF_OPTS)\n' |
    make -s -f "$source_dir/contrib/buildroot/package/kavo-string/kavo-string.mk" -f - \
         "$1=y" BR2_EXTERNAL_KAVO_STRING_PATH="$source_dir/contrib/buildroot" print-options
}
# EXTRA_OECMAKE of the recipe.
oe_options() {
  sed -n 's/^EXTRA_OECMAKE = "\(.*\)"$/\1/p' \
    "$source_dir"/contrib/openembedded/recipes-support/kavo-string/kavo-string_*.bb
}

headers="usr/include/zure_string.h usr/include/zure_string.hpp"
documents="usr/share/doc/kavo_string/CHANGELOG.md usr/share/doc/kavo_string/LICENSE
           usr/share/doc/kavo_string/README.md usr/share/doc/kavo_string/examples/demo.c"
cmake_package="usr/lib/cmake/kavo_string/kavo_stringConfig.cmake
               usr/lib/cmake/kavo_string/kavo_stringConfigVersion.cmake
               usr/lib/cmake/kavo_string/kavo_stringTargets.cmake
               usr/lib/cmake/kavo_string/kavo_stringTargets-release.cmake"
manual_pages=$(cd "$source_dir/docs" && ls kavo_string.3 kavo_string++.3 RIZ_*.3 | sed 's|^|usr/share/man/man3/|; s|$|.gz|')
manual_pages+=" usr/share/man/man3/zure_string.3.gz"
for function in $(grep -o 'RIZ_[A-Za-z0-9]*;' "$source_dir/src/zure_string/kavo_string.map" | tr -d ';'); do
  manual_pages+=" usr/share/man/man3/$function.3.gz"
done
common="$headers $documents $cmake_package $manual_pages usr/lib/pkgconfig/kavo_string.pc"

# name|platform root|style|make configuration|BUILD_SHARED_LIBS|files beyond the common ones
configurations=(
  "buildroot-static|static|buildroot|BR2_STATIC_LIBS|OFF|usr/lib/libkavo_string.a usr/lib/pkgconfig/kavo_string-static.pc"
  "buildroot-shared|shared|buildroot|BR2_SHARED_LIBS|ON|usr/lib/libkavo_string.so"
  "buildroot-both|shared|buildroot|BR2_SHARED_STATIC_LIBS|ON|usr/lib/libkavo_string.so usr/lib/libkavo_string.a usr/lib/pkgconfig/kavo_string-static.pc"
  "openembedded|shared|openembedded|||usr/lib/libkavo_string.so usr/lib/libkavo_string.a usr/lib/pkgconfig/kavo_string-static.pc"
  # Static only with our stand-ins, which become archives too.
  "standin-static|libc|standin||OFF|usr/lib/libkavo_string.a usr/lib/pkgconfig/kavo_string-static.pc
    usr/lib/libzodade.a usr/lib/libkavo_log.a usr/include/zodade.h usr/include/kavo_log.h
    usr/lib/pkgconfig/zodade.pc usr/lib/pkgconfig/kavo_log.pc
    usr/share/man/man3/zodade.3.gz usr/share/man/man3/kavo_log.3.gz"
)
needed="libzodade.so libkavo_log.so libc.so.6 ld-linux-armhf.so.3"
for configuration in "${configurations[@]}"; do
  IFS='|' read -r -d '' name platform style make_config shared extra <<<"$configuration" || true
  echo "--- $name"
  platform_root=$work/platform-$platform
  [ "$platform" = libc ] && platform_root=$libc_root
  build=$work/build-$name stage=$work/stage-$name
  case $style in
    buildroot)
      # pkg-cmake.mk's switches, then the package's.
      options=$(buildroot_options "$make_config") || { fail "$name: kavo-string.mk"; continue; }
      configure=(cmake -S "$source_dir" -B "$build" -G "Unix Makefiles"
                 -DCMAKE_TOOLCHAIN_FILE="$(buildroot_toolchain "$platform_root")"
                 -DCMAKE_INSTALL_PREFIX=/usr -DCMAKE_BUILD_TYPE=Release -DCMAKE_COLOR_MAKEFILE=OFF
                 -DBUILD_DOC=OFF -DBUILD_DOCS=OFF -DBUILD_EXAMPLE=OFF -DBUILD_EXAMPLES=OFF
                 -DBUILD_TEST=OFF -DBUILD_TESTS=OFF -DBUILD_TESTING=OFF -DBUILD_SHARED_LIBS=$shared)
      toolchain_for=buildroot_toolchain ;;
    standin)
      options=
      configure=(cmake -S "$source_dir" -B "$build" -DCMAKE_TOOLCHAIN_FILE="$(buildroot_toolchain "$platform_root")"
                 -DCMAKE_INSTALL_PREFIX=/usr -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF
                 -DKAVO_BUILD_EXAMPLES=OFF -DBUILD_SHARED_LIBS=$shared)
      toolchain_for=buildroot_toolchain ;;
    openembedded)
      options=$(oe_options)
      [ -n "$options" ] || { fail "$name: the recipe has no EXTRA_OECMAKE"; continue; }
      configure=(cmake -S "$source_dir" -B "$build" -G Ninja
                 -DCMAKE_TOOLCHAIN_FILE="$(oe_toolchain "$platform_root")"
                 -DCMAKE_INSTALL_PREFIX=/usr -DCMAKE_INSTALL_BINDIR=bin -DCMAKE_INSTALL_SBINDIR=sbin
                 -DCMAKE_INSTALL_LIBEXECDIR=libexec -DCMAKE_INSTALL_SYSCONFDIR=/etc
                 -DCMAKE_INSTALL_LIBDIR=lib -DCMAKE_INSTALL_INCLUDEDIR=include
                 -DCMAKE_INSTALL_DATAROOTDIR=share -DCMAKE_BUILD_TYPE=Release
                 -DCMAKE_NO_SYSTEM_FROM_IMPORTED=1 -DCMAKE_EXPORT_NO_PACKAGE_REGISTRY=ON
                 -DFETCHCONTENT_FULLY_DISCONNECTED=ON)
      toolchain_for=oe_toolchain ;;
  esac
  # shellcheck disable=SC2206
  configure+=($options)
  echo "  ${configure[*]}" | sed "s|$work|<work>|g; s|$source_dir|<source>|g"
  export PKG_CONFIG_LIBDIR=$platform_root/usr/lib/pkgconfig:$platform_root/usr/share/pkgconfig
  export PKG_CONFIG_SYSROOT_DIR=$platform_root
  if ! run "$build.log" "${configure[@]}" || ! run "$build.log" cmake --build "$build" -j "$jobs" ||
     ! DESTDIR=$stage run "$build.log" cmake --install "$build"; then
    unset PKG_CONFIG_LIBDIR PKG_CONFIG_SYSROOT_DIR
    fail "$name: configure, build or install"
    continue
  fi
  unset PKG_CONFIG_LIBDIR PKG_CONFIG_SYSROOT_DIR
  [ "$style" = standin ] || grep -q "Platform libzodade: $platform_root/" "$build.log" ||
    fail "$name: libzodade not taken from the sysroot"
  # Neither tests nor GoogleTest: BUILD_TESTING=OFF.
  [ -e "$build/tests" ] || [ -e "$build/googletest" ] && fail "$name builds the tests"

  # The exact file list.
  expected=$(tr ' ' '\n' <<<"$common $extra" | sed '/^$/d' | sort -u)
  actual=$(cd "$stage" && find . \( -type f -o -type l \) | sed 's|^\./||' | sort)
  if [ "$actual" != "$expected" ]; then
    fail "$name: the staged files differ from the expected ones"
    diff <(echo "$expected") <(echo "$actual") | sed -n 's/^[<>]/  &/p'
  fi
  [ "$style" != standin ] && grep -E '(^|/)(lib)?(zodade|kavo_log)[._]' <<<"$actual" &&
    fail "$name installs a file of the platform's"
  # No path of this machine in any file: the work folder holds the build,
  # the sysroot and the staging folder.
  leaks=$(grep -rlaF -e "$work" -e "$source_dir" "$stage" | sed "s|^$stage/||")
  [ -z "$leaks" ] || fail "$name: this machine's paths in $(echo $leaks)"
  pc_prefix=$(sed -n 's/^prefix=//p' "$stage/usr/lib/pkgconfig/kavo_string.pc")
  [ "$pc_prefix" = /usr ] || fail "$name: kavo_string.pc has prefix=$pc_prefix"

  # The objects, as the build systems' checks read them.
  so=$stage/usr/lib/libkavo_string.so archive=$stage/usr/lib/libkavo_string.a
  if [ -f "$so" ]; then
    dynamic=$(readelf -dW "$so")
    grep -q '(GNU_HASH)' <<<"$dynamic" || fail "$name: no GNU_HASH"
    grep -q 'TEXTREL' <<<"$dynamic" && fail "$name: TEXTREL"
    run_path=$(sed -n 's/.*(R\(UN\)\{0,1\}PATH).*\[\(.*\)\]/\2/p' <<<"$dynamic")
    case $run_path in
      ''|'$ORIGIN') ;;
      *) fail "$name: run path '$run_path'" ;;
    esac
    readelf -SW "$so" | grep -q '\.symtab' || fail "$name: libkavo_string.so is stripped"
    run "$build.elf.log" "$source_dir/tests/check_elf.sh" "$so" libkavo_string.so arm \
        "$source_dir/src/zure_string/kavo_string.map" "$needed" 1 "$build/compile_commands.json" \
        "$source_dir/src/zure_string/zure_string.cpp" "$([ -f "$archive" ] && echo "$archive")" ||
      fail "$name: the ELF checks of libkavo_string.so"
  elif [ -f "$archive" ]; then
    readelf -SW "$archive" | grep -q '\.symtab' || fail "$name: libkavo_string.a is stripped"
    run "$build.elf.log" "$source_dir/tests/check_elf.sh" "$archive" libkavo_string.so arm \
        "$source_dir/src/zure_string/kavo_string.map" "" 1 "$build/compile_commands.json" \
        "$source_dir/src/zure_string/zure_string.cpp" ||
      fail "$name: the ELF checks of libkavo_string.a"
  fi

  # Consumers in the image's sysroot: the platform's root with ours staged
  # into it.
  root=$work/root-$name
  cp -a "$platform_root" "$root"
  cp -a "$stage/." "$root/"
  consumer_options=(-DCONSUMER_CXX=ON)
  [ -f "$archive" ] && [ ! -f "$so" ] && consumer_options+=(-DCONSUMER_STATIC=ON)
  consumer=$work/consumer-$name
  if run "$consumer.log" cmake -S "$source_dir/tests/consumer" -B "$consumer" \
         -DCMAKE_TOOLCHAIN_FILE="$($toolchain_for "$root")" -DCMAKE_BUILD_TYPE=Release \
         "${consumer_options[@]}" &&
     run "$consumer.log" cmake --build "$consumer"; then
    for program in consumer consumer++; do
      run "$consumer.$program.log" qemu-arm -cpu cortex-a7 -L "$root" "$consumer/$program" ||
        fail "$name: find_package $program under qemu-arm"
    done
  else
    fail "$name: find_package consumer"
  fi
  static_flag=()
  [ -f "$so" ] || static_flag=(--static)
  flags=$(pkg_config_for "$root" "${static_flag[@]}" --cflags --libs kavo_string) ||
    { fail "$name: pkg-config kavo_string"; continue; }
  case " $flags " in *" -I/usr/include "*|*" -L/usr/lib "*) fail "$name: pkg-config gives $flags" ;; esac
  link=()
  [ -f "$so" ] || link=(-static)
  # shellcheck disable=SC2086
  run "$consumer.pc.log" $triple-gcc --sysroot="$root" "${link[@]}" -o "$consumer-pc" \
      "$source_dir/tests/consumer/consumer.c" $flags &&
    run "$consumer.pc.log" qemu-arm -cpu cortex-a7 -L "$root" "$consumer-pc" ||
    fail "$name: pkg-config C consumer"
  # shellcheck disable=SC2086
  run "$consumer.pc++.log" $triple-g++ -std=c++17 --sysroot="$root" "${link[@]}" -o "$consumer-pc++" \
      "$source_dir/tests/consumer/consumer.cpp" $flags &&
    run "$consumer.pc++.log" qemu-arm -cpu cortex-a7 -L "$root" "$consumer-pc++" ||
    fail "$name: pkg-config C++ consumer"
done

echo "--- configure errors"
# A sysroot without libkavo_log, and without any .pc file.
lacking=$work/lacking-root
cp -a "$work/platform-shared" "$lacking"
rm -f "$lacking"/usr/lib/libkavo_log.so "$lacking"/usr/lib/pkgconfig/*.pc
message=$(PKG_CONFIG_LIBDIR=$lacking/usr/lib/pkgconfig PKG_CONFIG_SYSROOT_DIR=$lacking \
            cmake -S "$source_dir" -B "$work/build-lacking" -DCMAKE_TOOLCHAIN_FILE="$(buildroot_toolchain "$lacking")" \
                  -DCMAKE_INSTALL_PREFIX=/usr -DBUILD_TESTING=OFF -DKAVO_PLATFORM=system 2>&1) &&
  fail "configure succeeded without libkavo_log"
message=$(sed "s|$work|<work>|g" <<<"$message")
message=$(sed -n '/CMake Error/,/^-- Configuring incomplete/p' <<<"$message")
sed 's/^/  | /' <<<"$message"
grep -q "libkavo_log: no libkavo_log.so or libkavo_log.a" <<<"$message" ||
  fail "the configure error does not name libkavo_log"
grep -q "libzodade" <<<"$message" && fail "the configure error names libzodade, which is there"
grep -q "under the roots <work>/lacking-root" <<<"$(tr -s ' \n' ' ' <<<"$message")" ||
  fail "the configure error does not say where it looked"
message=$(cmake -S "$source_dir" -B "$work/build-unknown" -DBUILD_TESTING=OFF -DKAVO_PLATFORM=device 2>&1) &&
  fail "configure succeeded with KAVO_PLATFORM=device"
grep -q "one of: standin .*, system " <<<"$(tr -s ' \n' ' ' <<<"$message")" ||
  fail "an unknown KAVO_PLATFORM does not list the choices: $message"

[ $failures -eq 0 ] && echo "device builds ok"
exit $((failures > 0))
