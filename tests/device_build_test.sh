#!/bin/bash
# SPDX-License-Identifier: MIT
# libkavo_string built for armhf the way a device's build system builds it:
# against the platform's own libzodade and libkavo_log in a sysroot
# (KAVO_PLATFORM=system), configured by the build system's toolchain file,
# installed into a staging folder with DESTDIR, and held to the checks those
# systems run on what lands there.
#  - The sources: the archive of the work tree as it stands, past a
#    release a snapshot's (scripts/release.sh), as the Buildroot packages
#    and OpenEmbedded recipes written beside it name it, evaluated by make
#    and read from the recipes: its file, its sha256 in every .hash file
#    and in SRC_URI[sha256sum], one download for the three Buildroot
#    packages; unpacked as each build system unpacks it (Buildroot: without
#    the top folder, then <PKG>_SUBDIR; OpenEmbedded: subdir=${BP},
#    striplevel=1). contrib/'s packages name the version of zure_string.h,
#    as make evaluates them in the checkout; the release's name the
#    archive's version in their own files.
#  - The recipes, read as their tools read them. Buildroot: with and
#    without a vendor's zodade and kavo-log packages, kavo-string's
#    dependencies (make on the .mk files) and the stand-ins the
#    configuration selects (kconfig on Config.in); each local site copied
#    without its build folder (Buildroot's rsync with the package's
#    exclusions). OpenEmbedded: every name kavo-string DEPENDS on is
#    provided by a recipe of the layer, and LAYERSERIES_COMPAT holds the
#    series its README names.
#  - The sysroot holds Debian's armhf C library (the packages that
#    `mmdebstrap --variant=extract` would unpack, downloaded once) and the
#    platform's libraries, which the stand-ins stand for, each built on its
#    own from its package's sources by the package's build and install
#    commands, as Buildroot's make runs them (tests/device/buildroot/
#    package.mk): its own library alone. Shared objects, or archives for a
#    static-only image.
#  - Buildroot: its style of toolchain file (system name Buildroot, flags of
#    its own, CMAKE_SYSROOT, the roots searched only), compilers that add
#    the flags of its default Cortex-A7 target (a VFPv4 FPU without NEON),
#    as its toolchain wrapper does, its -D switches, and
#    its three library configurations: static only, shared only, both. The
#    package's own options come from its kavo-string.mk, evaluated by make
#    for each configuration.
#  - OpenEmbedded: the cmake class's way (Ninja, CMAKE_INSTALL_LIBDIR=lib,
#    CMAKE_NO_SYSTEM_FROM_IMPORTED, no build type, the recipe's CFLAGS,
#    CXXFLAGS and LDFLAGS with an image's -Os) with EXTRA_OECMAKE and the
#    default PACKAGECONFIG of its kavo-string recipe: the library is
#    compiled at -Os, with no -O of ours after it.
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
#  - Configure cases, on the checkout: it stops on a missing platform
#    library, naming it, and on a KAVO_PLATFORM that is not one of the
#    choices, listing them; the .pc file links the platform's libraries by
#    name where the platform has no .pc files, and requires them where they
#    sit in the sysroot's multiarch folder, found with CMAKE_SYSROOT alone.
# usage: device_build_test.sh SOURCE_DIR CACHE_DIR
# CACHE_DIR keeps the downloaded C library packages between runs.
set -uo pipefail
source_dir=$1 cache=$2
# shellcheck source=tests/require.sh
. "$source_dir/tests/require.sh"
require make:make rsync:rsync pkg-config:pkg-config qemu-arm:qemu-user \
        arm-linux-gnueabihf-g++:g++-arm-linux-gnueabihf apt-get:apt dpkg-deb:dpkg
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
# its sysroot, in a folder of its own beside its Platform module, and the
# compilers it names: wrappers that add the flags of Buildroot's default
# Cortex-A7 target (BR2_cortex_a7, whose default FPU is vfpv4-d16, without
# NEON), as its toolchain wrapper does, before the package's own.
buildroot_cpu_flags="-mcpu=cortex-a7 -mfpu=vfpv4-d16 -mfloat-abi=hard"
buildroot_toolchain() {
  local root=$1 dir compiler
  dir=$(mktemp -d "$work/buildroot-toolchain.XXXX")
  cp -r "$source_dir/tests/device/buildroot/Platform" "$dir/"
  mkdir "$dir/bin"
  for compiler in gcc g++; do
    printf '#!/bin/sh\nexec %s %s "$@"\n' "$(command -v "$triple-$compiler")" "$buildroot_cpu_flags" \
      >"$dir/bin/$triple-$compiler"
    chmod +x "$dir/bin/$triple-$compiler"
  done
  sed -e "s|@SYSROOT@|$root|g" -e "s|@TRIPLE@|$triple|g" -e "s|@TOOLCHAIN_BIN@|$dir/bin|g" \
      "$source_dir/tests/device/buildroot/toolchainfile.cmake.in" >"$dir/toolchainfile.cmake"
  echo "$dir/toolchainfile.cmake"
}
# An image built for size: SELECTED_OPTIMIZATION is -Os.
oe_cflags="-mthumb -mfpu=neon -mfloat-abi=hard -mcpu=cortex-a7 -Os -pipe -g -feliminate-unused-debug-types
           -fstack-protector-strong -D_FORTIFY_SOURCE=2 -Wformat -Wformat-security -Werror=format-security"
oe_cflags=$(tr -s ' \n' ' ' <<<"$oe_cflags")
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

echo "--- the release archive, as the release's device recipes fetch it"
# The release of the work tree as it stands, with the Buildroot tree and the
# OpenEmbedded layer written beside it.
repo=$work/repo release_dir=$work/release
run "$work/release.log" "$source_dir/scripts/work_tree_commit.sh" "$repo" &&
  run "$work/release.log" "$repo/scripts/release.sh" "$release_dir" || { echo "FAIL: the release"; exit 1; }
version=$(sed -n 's/^#define KAVO_STRING_VERSION_\(MAJOR\|MINOR\|PATCH\) \+\([0-9]\+\)$/\2/p' \
            "$source_dir/src/include/zure_string.h" | paste -sd.)
# The archive's version: the release's, or past it a snapshot's.
archive_version=$("$repo/scripts/release_version.sh" | cut -d' ' -f2)
sum=$(sha256sum "$release_dir/kavo-string-$archive_version.tar.xz" | cut -d' ' -f1)
# Buildroot's make, as tests/device/buildroot/package.mk stands for it:
# buildroot_make TREE PACKAGE ARGUMENTS... runs make on the tree's
# external.mk (which reads every package's .mk file) for the package;
# buildroot_value TREE PACKAGE VARIABLE [MAKE ARGUMENTS] prints
# <PKG>_VARIABLE as make evaluates it.
buildroot_harness=$source_dir/tests/device/buildroot
buildroot_make() {
  local tree=$1 package=$2
  make -s --no-print-directory -f "$tree/external.mk" -f "$buildroot_harness/package.mk" \
       BR2_EXTERNAL_KAVO_STRING_PATH="$tree" PKG="$(tr 'a-z-' 'A-Z_' <<<"$package")" "${@:3}"
}
buildroot_value() {
  buildroot_make "$1" "$2" "print-$3" "${@:4}"
}
# Buildroot unpacks a package's archive into its build folder without the
# archive's top folder, and builds <PKG>_SUBDIR of it; it looks for the
# archive in BR2_DL_DIR/<PKG>_DL_SUBDIR (the package's name by default) and
# checks it against each "sha256 SUM FILE" line of the package's .hash file.
declare -A buildroot_source
for package in kavo-string zodade-standin kavo-log-standin; do
  named=$(buildroot_value "$source_dir/contrib/buildroot" $package VERSION)
  [ "$named" = "$version" ] || fail "contrib/buildroot: $package is version '$named', the project $version"
  tree=$release_dir/buildroot
  named=$(buildroot_value "$tree" $package VERSION)
  [ "$named" = "$archive_version" ] || fail "the release's $package is version '$named'"
  source=$(buildroot_value "$tree" $package SOURCE)
  subdir=$(buildroot_value "$tree" $package DL_SUBDIR)
  [ "${subdir:-$package}/$source" = "kavo-string/kavo-string-$archive_version.tar.xz" ] ||
    fail "the release's $package downloads ${subdir:-$package}/$source, not kavo-string's archive"
  [ -f "$release_dir/$source" ] || { fail "the release's $package fetches $source, which the release lacks"; continue; }
  listed=$(awk -v file="$source" '$1 == "sha256" && $3 == file { print $2 }' "$tree/package/$package/$package.hash")
  [ "$listed" = "$sum" ] || fail "$package.hash gives $source the sha256 '$listed', the archive's is $sum"
  unpacked=$work/buildroot-build/$package-$archive_version
  mkdir -p "$unpacked"
  tar --strip-components=1 -C "$unpacked" -xf "$release_dir/$source"
  subdir=$(buildroot_value "$tree" $package SUBDIR)
  buildroot_source[$package]=$unpacked${subdir:+/$subdir}
done
# OpenEmbedded: PV is the version in the recipe's file name, the archive
# its SRC_URI's file, checked against SRC_URI[sha256sum], unpacked with
# subdir=${BP} and striplevel=1 into the folder that is S.
layer=$release_dir/meta-kavo-string/recipes-support/kavo-string
[ -z "$(ls "$source_dir"/contrib/openembedded/recipes-*/*/*_*.bb 2>/dev/null)" ] ||
  fail "a recipe in contrib/openembedded names a version in its file name"
for recipe in kavo-string zodade-standin kavo-log-standin; do
  [ -f "$layer/${recipe}_$archive_version.bb" ] || fail "the release's layer has no ${recipe}_$archive_version.bb"
done
uri=$(sed -n 's/^SRC_URI = "\([^ "]*\)"$/\1/p' "$layer/kavo-string-source.inc")
bp=kavo-string-$archive_version
uri=${uri//'${PV}'/$archive_version} uri=${uri//'${BP}'/$bp}
fetched=${uri%%;*}
[ "${fetched##*/}" = "kavo-string-$archive_version.tar.xz" ] || fail "the release's recipes fetch $fetched"
[ "$uri" = "$fetched;subdir=$bp;striplevel=1" ] || fail "the release's recipes unpack with '${uri#*;}'"
listed=$(sed -n 's/^SRC_URI\[sha256sum\] = "\(.*\)"$/\1/p' "$layer/kavo-string-source.inc")
[ "$listed" = "$sum" ] || fail "SRC_URI[sha256sum] is '$listed', the archive's is $sum"
oe_source=$work/oe-unpack/$bp
mkdir -p "$oe_source"
tar --strip-components=1 -C "$oe_source" -xf "$release_dir/kavo-string-$archive_version.tar.xz"

echo "--- the Buildroot packages, as make and kconfig read them"
# A vendor's tree may offer the platform's own zodade and kavo-log
# packages. For each choice, kavo-string depends on the vendor's packages
# or on the stand-ins (its .mk file, evaluated by make), and the
# configuration selects exactly those stand-ins and keeps kavo-string
# (Config.in, read by kconfig inside tests/device/buildroot/Config.in,
# which offers the vendor's options). The checkout's tree and the
# release's alike.
# the vendor's packages selected|kavo-string's dependencies
platform_choices=(
  "|zodade-standin kavo-log-standin"
  "ZODADE|zodade kavo-log-standin"
  "KAVO_LOG|zodade-standin kavo-log"
  "ZODADE KAVO_LOG|zodade kavo-log"
)
for tree in "$source_dir/contrib/buildroot" "$release_dir/buildroot"; do
  for choice in "${platform_choices[@]}"; do
    IFS='|' read -r vendor expected <<<"$choice"
    symbols=() make_options=()
    for name in $vendor; do
      symbols+=("BR2_PACKAGE_$name") make_options+=("BR2_PACKAGE_$name=y")
    done
    what="${tree#"$work/"}, vendor's packages '${vendor:-none}'"
    dependencies=$(buildroot_value "$tree" kavo-string DEPENDENCIES "${make_options[@]}" | xargs)
    [ "$dependencies" = "$expected" ] || fail "$what: kavo-string depends on '$dependencies', not '$expected'"
    selected=$(/usr/bin/python3 "$buildroot_harness/kconfig_values.py" "$buildroot_harness/Config.in" \
                 "$tree" "${symbols[@]}" 2>"$work/kconfig.log") ||
      fail "$what: kconfig: $(cat "$work/kconfig.log")"
    wanted=("${symbols[@]}" BR2_PACKAGE_KAVO_STRING)
    for package in $expected; do
      case $package in *-standin) wanted+=("BR2_PACKAGE_$(tr 'a-z-' 'A-Z_' <<<"$package")") ;; esac
    done
    wanted_symbols=$(printf '%s\n' "${wanted[@]}" | sort | xargs)
    [ "$(xargs <<<"$selected")" = "$wanted_symbols" ] ||
      fail "$what: the configuration has $(xargs <<<"$selected"), not $wanted_symbols"
  done
done
# Each package of the checkout's tree copies the checkout (a local site)
# without its build folders: Buildroot's rsync, with the package's
# exclusions, of a site that has one.
site=$work/local-site
mkdir -p "$site/build/host" "$site/src"
touch "$site/LICENSE" "$site/src/zure_string.cpp" "$site/build/host/CMakeCache.txt"
for package in kavo-string zodade-standin kavo-log-standin; do
  method=$(buildroot_value "$source_dir/contrib/buildroot" $package SITE_METHOD)
  [ "$method" = local ] || { fail "contrib/buildroot: $package has the site method '$method'"; continue; }
  copy=$work/rsynced-$package
  variable=$(tr 'a-z-' 'A-Z_' <<<"$package")_SITE
  run "$work/rsync.log" buildroot_make "$source_dir/contrib/buildroot" $package rsync \
      "$variable=$site" RSYNC_DESTINATION="$copy" || { fail "$package: rsync of its site"; continue; }
  [ -f "$copy/src/zure_string.cpp" ] || fail "$package: the rsync of its site left out the sources"
  [ -e "$copy/build" ] && fail "$package: the rsync of its site copies the build folder"
done

echo "--- the OpenEmbedded layer, as its recipes read"
# What bitbake needs to build kavo-string on the stand-ins: every name in
# its DEPENDS is provided by a recipe of the layer (its PN or PROVIDES);
# and the layer declares itself compatible with every series its README
# names. The checkout's layer and the release's alike.
bb_value() {
  /usr/bin/python3 "$source_dir/tests/device/openembedded/bb_values.py" "$1" "$2" | sed "s/^[^=]*=//"
}
for oe_layer in "$source_dir/contrib/openembedded" "$release_dir/meta-kavo-string"; do
  what=${oe_layer#"$work/"}
  provided=
  for recipe in "$oe_layer"/recipes-*/*/*.bb; do
    provided+=" $(bb_value "$recipe" PN) $(bb_value "$recipe" PROVIDES)"
  done
  recipe=$(ls "$oe_layer"/recipes-*/*/kavo-string.bb "$oe_layer"/recipes-*/*/kavo-string_*.bb 2>/dev/null)
  # Whole names: kavo-log is not provided by kavo-log-standin's name.
  provided=" $(xargs <<<"$provided") "
  for name in $(bb_value "$recipe" DEPENDS); do
    [[ $provided == *" $name "* ]] || fail "$what: kavo-string DEPENDS on $name, which no recipe provides"
  done
  compatible=$(bb_value "$oe_layer/conf/layer.conf" LAYERSERIES_COMPAT_kavo-string)
  # "series `scarthgap` or `wrynose`."
  series=$(grep -o 'series `[^.]*' "$oe_layer/README.md" | grep -o '`[a-z]*`' | tr -d '`')
  [ -n "$series" ] || fail "$what: README.md names no series"
  for name in $series; do
    [[ " $compatible " == *" $name "* ]] ||
      fail "$what: README.md names the series $name; LAYERSERIES_COMPAT is '$compatible'"
  done
done

echo "--- the platform's libraries, built on their own into the sysroot"
# As the release's stand-in packages build them, their commands run by
# Buildroot's make: each builds, stages and installs its own library; into
# the staging folder (the sysroot) its library, header and .pc file, into
# the target its shared object alone.
for kind in shared static; do
  root=$work/platform-$kind
  cp -a "$libc_root" "$root"
  shared=ON
  [ $kind = static ] && shared=OFF
  for standin in zodade kavo_log; do
    package=${standin//_/-}-standin
    build=$work/build-$package-$kind stage=$work/stage-$standin-$kind target=$work/target-$standin-$kind
    variable=$(tr 'a-z-' 'A-Z_' <<<"$package")_BUILDDIR
    # The later builds stand on these: a failure ends the test.
    run "$build.log" cmake -S "${buildroot_source[$package]}" -B "$build" \
        -DCMAKE_TOOLCHAIN_FILE="$(buildroot_toolchain "$root")" -DCMAKE_INSTALL_PREFIX=/usr \
        -DCMAKE_BUILD_TYPE=Release -DBUILD_SHARED_LIBS=$shared ||
      { echo "FAIL: the $kind $standin stand-in: configure"; exit 1; }
    for step in build install-staging install-target; do
      run "$build.log" buildroot_make "$release_dir/buildroot" $package $step "$variable=$build" \
          PARALLEL_JOBS="$jobs" STAGING_DIR="$stage" TARGET_DIR="$target" ||
        { echo "FAIL: the $kind $standin stand-in: $package's $step commands"; exit 1; }
    done
    library=usr/lib/lib$standin.so
    [ $kind = static ] && library=usr/lib/lib$standin.a
    installed=$(cd "$stage" && find . \( -type f -o -type l \) | sed 's|^\./||' | sort | xargs)
    expected=$(printf '%s\n' $library usr/include/$standin.h usr/lib/pkgconfig/$standin.pc | sort | xargs)
    [ "$installed" = "$expected" ] || fail "the $kind $standin stand-in stages: $installed"
    installed=$(cd "$target" 2>/dev/null && find . \( -type f -o -type l \) | sed 's|^\./||' | xargs)
    expected=
    [ $kind = shared ] && expected=$library
    [ "$installed" = "$expected" ] || fail "the $kind $standin stand-in installs into the target: $installed"
    cp -a "$stage/." "$root/"
  done
done

# The package's options as Buildroot's make evaluates kavo-string.mk for a
# configuration (BR2_STATIC_LIBS, BR2_SHARED_LIBS or BR2_SHARED_STATIC_LIBS).
buildroot_options() {
  buildroot_value "$release_dir/buildroot" kavo-string CONF_OPTS "$1=y"
}
# EXTRA_OECMAKE of the recipe, then the options of its PACKAGECONFIG
# features, on or off as the default PACKAGECONFIG says.
oe_options() {
  local recipe feature flag
  recipe=$layer/kavo-string_$archive_version.bb
  bb_value "$recipe" EXTRA_OECMAKE
  for feature in $(bb_value "$recipe" "PACKAGECONFIG[]"); do
    flag=$(bb_value "$recipe" "PACKAGECONFIG[$feature]")
    if [[ " $(bb_value "$recipe" PACKAGECONFIG) " == *" $feature "* ]]; then
      cut -d, -f1 <<<"$flag"
    else
      cut -d, -f2 <<<"$flag"
    fi
  done
}

headers="usr/include/zure_string.h usr/include/zure_string.hpp"
documents="usr/share/doc/kavo_string/CHANGELOG.md usr/share/doc/kavo_string/LICENSE
           usr/share/doc/kavo_string/README.md usr/share/doc/kavo_string/examples/demo.c"
cmake_package="usr/lib/cmake/kavo_string/kavo_stringConfig.cmake
               usr/lib/cmake/kavo_string/kavo_stringConfigVersion.cmake
               usr/lib/cmake/kavo_string/Findkavo_platform.cmake
               usr/lib/cmake/kavo_string/kavo_stringTargets.cmake"
manual_pages=$(cd "$source_dir/docs" && ls kavo_string.3 kavo_string++.3 RIZ_*.3 | sed 's|^|usr/share/man/man3/|; s|$|.gz|')
manual_pages+=" usr/share/man/man3/zure_string.3.gz"
for function in $(grep -o 'RIZ_[A-Za-z0-9]*;' "$source_dir/src/zure_string/kavo_string.map" | tr -d ';'); do
  manual_pages+=" usr/share/man/man3/$function.3.gz"
done
common="$headers $documents $cmake_package $manual_pages usr/lib/pkgconfig/kavo_string.pc"

# The CMake package's file for the build type: Buildroot passes Release,
# OpenEmbedded none.
release=usr/lib/cmake/kavo_string/kavo_stringTargets-release.cmake
noconfig=usr/lib/cmake/kavo_string/kavo_stringTargets-noconfig.cmake
# name|platform root|style|make configuration|BUILD_SHARED_LIBS|files beyond the common ones
configurations=(
  "buildroot-static|static|buildroot|BR2_STATIC_LIBS|OFF|$release usr/lib/libkavo_string.a usr/lib/pkgconfig/kavo_string-static.pc"
  "buildroot-shared|shared|buildroot|BR2_SHARED_LIBS|ON|$release usr/lib/libkavo_string.so"
  "buildroot-both|shared|buildroot|BR2_SHARED_STATIC_LIBS|ON|$release usr/lib/libkavo_string.so usr/lib/libkavo_string.a usr/lib/pkgconfig/kavo_string-static.pc"
  "openembedded|shared|openembedded|||$noconfig usr/lib/libkavo_string.so"
  # Static only with our stand-ins, which become archives too.
  "standin-static|libc|standin||OFF|$release usr/lib/libkavo_string.a usr/lib/pkgconfig/kavo_string-static.pc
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
      tree=${buildroot_source[kavo-string]}
      configure=(cmake -S "$tree" -B "$build" -G "Unix Makefiles"
                 -DCMAKE_TOOLCHAIN_FILE="$(buildroot_toolchain "$platform_root")"
                 -DCMAKE_INSTALL_PREFIX=/usr -DCMAKE_BUILD_TYPE=Release -DCMAKE_COLOR_MAKEFILE=OFF
                 -DBUILD_DOC=OFF -DBUILD_DOCS=OFF -DBUILD_EXAMPLE=OFF -DBUILD_EXAMPLES=OFF
                 -DBUILD_TEST=OFF -DBUILD_TESTS=OFF -DBUILD_TESTING=OFF -DBUILD_SHARED_LIBS=$shared)
      toolchain_for=buildroot_toolchain ;;
    standin)
      options=
      tree=${buildroot_source[kavo-string]}
      configure=(cmake -S "$tree" -B "$build" -DCMAKE_TOOLCHAIN_FILE="$(buildroot_toolchain "$platform_root")"
                 -DCMAKE_INSTALL_PREFIX=/usr -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF
                 -DKAVO_BUILD_EXAMPLES=OFF -DBUILD_SHARED_LIBS=$shared)
      toolchain_for=buildroot_toolchain ;;
    openembedded)
      options=$(oe_options)
      [ -n "$options" ] || { fail "$name: the recipe has no EXTRA_OECMAKE"; continue; }
      tree=$oe_source
      configure=(cmake -S "$tree" -B "$build" -G Ninja
                 -DCMAKE_TOOLCHAIN_FILE="$(oe_toolchain "$platform_root")"
                 -DCMAKE_INSTALL_PREFIX=/usr -DCMAKE_INSTALL_BINDIR=bin -DCMAKE_INSTALL_SBINDIR=sbin
                 -DCMAKE_INSTALL_LIBEXECDIR=libexec -DCMAKE_INSTALL_SYSCONFDIR=/etc
                 -DCMAKE_INSTALL_LIBDIR=lib -DCMAKE_INSTALL_INCLUDEDIR=include
                 -DCMAKE_INSTALL_DATAROOTDIR=share
                 -DCMAKE_NO_SYSTEM_FROM_IMPORTED=1 -DCMAKE_EXPORT_NO_PACKAGE_REGISTRY=ON
                 -DFETCHCONTENT_FULLY_DISCONNECTED=ON)
      toolchain_for=oe_toolchain ;;
  esac
  # shellcheck disable=SC2206
  configure+=($(tr '\n' ' ' <<<"$options"))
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
  if [ "$style" = openembedded ]; then
    # The image's optimisation level is the library's: the last -O of its
    # compile line is -Os, and no other level comes after the flags.
    levels=$(grep -F -B3 -- "\"file\": \"$tree/src/zure_string/zure_string.cpp\"" \
               "$build/compile_commands.json" | grep '"command"' | grep -o ' -O[^ ]*' | tr -d ' ' | tr '\n' ' ')
    [ "$levels" = "-Os " ] || fail "$name: the library is compiled with '$levels', not the image's -Os alone"
  fi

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
        "$tree/src/zure_string/zure_string.cpp" "$([ -f "$archive" ] && echo "$archive")" ||
      fail "$name: the ELF checks of libkavo_string.so"
  elif [ -f "$archive" ]; then
    readelf -SW "$archive" | grep -q '\.symtab' || fail "$name: libkavo_string.a is stripped"
    run "$build.elf.log" "$source_dir/tests/check_elf.sh" "$archive" libkavo_string.so arm \
        "$source_dir/src/zure_string/kavo_string.map" "" 1 "$build/compile_commands.json" \
        "$tree/src/zure_string/zure_string.cpp" ||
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

echo "--- the library for each floating-point unit without NEON"
# Such a build compiles its NEON passes for NEON alone and picks them at run
# time; each must take the NEON of its own FPU, or GCC refuses to inline
# the helpers into them. At both levels that ship, one case for each FPU
# beyond VFPv3's (which the armhf suite builds on): with half precision,
# VFPv4 with 16 and 32 registers, ARMv8's.
# cpu|fpu
fpu_cases=("cortex-a7|vfpv3-d16-fp16" "cortex-a7|vfpv4-d16" "cortex-a7|vfpv4" "cortex-a53|fp-armv8")
for fpu_case in "${fpu_cases[@]}"; do
  IFS='|' read -r cpu fpu <<<"$fpu_case"
  for level in -O2 -Os; do
    log=$work/fpu-$cpu-$fpu$level.log
    $triple-g++ -std=c++17 -Wall -Wextra -Werror -mcpu="$cpu" -mfpu="$fpu" -mfloat-abi=hard "$level" \
      -I"$source_dir/src/include" -I"$source_dir/platform/zodade" -I"$source_dir/platform/kavo_log" \
      -c "$source_dir/src/zure_string/zure_string.cpp" -o "$work/fpu-$cpu-$fpu$level.o" >"$log" 2>&1 &
  done
done
wait
for log in "$work"/fpu-*.log; do
  [ -s "$log" ] || continue
  what=$(basename "$log" .log)
  fail "${what#fpu-}: $(grep -m1 -E 'error|warning' "$log")"
done

echo "--- configure cases"
# Sysroots beside the shared platform's: without libkavo_log and any .pc
# file; without the .pc files alone; with the platform's libraries and .pc
# files in the multiarch folder, as Debian-style roots keep them.
lacking=$work/lacking-root nopc=$work/nopc-root multiarch=$work/multiarch-root
for root in "$lacking" "$nopc" "$multiarch"; do cp -a "$work/platform-shared" "$root"; done
rm -f "$lacking"/usr/lib/libkavo_log.so "$lacking"/usr/lib/pkgconfig/*.pc "$nopc"/usr/lib/pkgconfig/*.pc
mkdir -p "$multiarch/usr/lib/$triple/pkgconfig"
for name in zodade kavo_log; do
  mv "$multiarch/usr/lib/lib$name.so" "$multiarch/usr/lib/$triple/"
  sed "s|^libdir=.*|libdir=\${prefix}/lib/$triple|" "$multiarch/usr/lib/pkgconfig/$name.pc" \
    >"$multiarch/usr/lib/$triple/pkgconfig/$name.pc"
  rm "$multiarch/usr/lib/pkgconfig/$name.pc"
done

# Each case configures the checkout for a sysroot: none
# (the machine's own), or one of the above with a toolchain: Buildroot's,
# with PKG_CONFIG_LIBDIR set as Buildroot sets it, or the project's armhf
# file with CMAKE_SYSROOT alone. Its expectations, joined by '&':
#   error: TEXT      configure stops, TEXT in its message
#   no error: TEXT   ... and TEXT is not
#   says: TEXT       configure's output holds TEXT
#   pc: LINE         the library's .pc file holds LINE
# <work> stands for the work folder; runs of blanks count as one.
# name|sysroot|toolchain|expectations|options
configure_cases=(
  "a missing platform library|lacking|buildroot|error: libkavo_log: no libkavo_log.so or libkavo_log.a&no error: libzodade&error: under the roots <work>/lacking-root|-DKAVO_PLATFORM=system"
  "a platform without .pc files|nopc|buildroot|pc: Requires.private:&pc: Libs.private: -lzodade -lkavo_log|-DKAVO_PLATFORM=system"
  "multiarch .pc files, CMAKE_SYSROOT alone|multiarch|project|says: Platform libzodade: <work>/multiarch-root/usr/lib/$triple/libzodade.so&pc: Requires.private: zodade kavo_log&pc: Libs.private:|-DKAVO_PLATFORM=system"
  "an unknown platform|||error: one of: standin (build our stand-ins for libzodade and libkavo_log), system (use the platform's own)|-DKAVO_PLATFORM=device"
  "a near miss of system|||error: KAVO_PLATFORM is 'systems'; it must be one of: standin|-DKAVO_PLATFORM=systems"
)
case_number=0
for configure_case in "${configure_cases[@]}"; do
  IFS='|' read -r name sysroot toolchain expectations options <<<"$configure_case"
  case_number=$((case_number + 1))
  build=$work/build-case-$case_number
  command=(cmake -S "$source_dir" -B "$build" -DCMAKE_INSTALL_PREFIX=/usr -DBUILD_TESTING=OFF
           -DKAVO_BUILD_EXAMPLES=OFF)
  environment=(-u PKG_CONFIG_LIBDIR -u PKG_CONFIG_SYSROOT_DIR)
  root=
  [ -n "$sysroot" ] && root=$work/$sysroot-root
  case $toolchain in
    buildroot) command+=(-DCMAKE_TOOLCHAIN_FILE="$(buildroot_toolchain "$root")")
               environment=(PKG_CONFIG_LIBDIR="$root/usr/lib/pkgconfig" PKG_CONFIG_SYSROOT_DIR="$root") ;;
    project) command+=(-DCMAKE_TOOLCHAIN_FILE="$source_dir/cmake/$triple.cmake" -DCMAKE_SYSROOT="$root") ;;
  esac
  # shellcheck disable=SC2206
  command+=($options)
  status=0
  output=$(env "${environment[@]}" "${command[@]}" 2>&1) || status=$?
  # The error alone, from CMake's first line on it.
  error=$(sed -n "s|$work|<work>|g; /CMake Error/,\$p" <<<"$output" | tr -s ' \n' ' ')
  output=$(sed "s|$work|<work>|g" <<<"$output" | tr -s ' \n' ' ')
  pc=$build/pkgconfig/kavo_string.pc.in
  IFS='&' read -r -a wanted <<<"$expectations"
  for expectation in "${wanted[@]}"; do
    text=${expectation#*: }
    case $expectation in
      error:*)
        [ $status -ne 0 ] || { fail "$name: configure succeeded"; break; }
        grep -qF -- "$text" <<<"$error" || fail "$name: the error does not say '$text': $error" ;;
      "no error:"*)
        grep -qF -- "$text" <<<"$error" && fail "$name: the error says '$text': $error" ;;
      says:*|pc:*)
        [ $status -eq 0 ] || { fail "$name: configure failed: $(tail -c 600 <<<"$output")"; break; }
        if [ "${expectation%%:*}" = says ]; then
          grep -qF -- "$text" <<<"$output" || fail "$name: configure does not say '$text'"
        else
          sed 's/[[:space:]]*$//' "$pc" | grep -qxF -- "$text" ||
            fail "$name: kavo_string.pc lacks '$text': $(grep -E '^(Requires|Libs)' "$pc" | tr '\n' '|')"
        fi ;;
    esac
  done
done

[ $failures -eq 0 ] && echo "device builds ok"
exit $((failures > 0))
