#!/bin/bash
# SPDX-License-Identifier: MIT
# The installed tree and the Debian packages, as a C developer and a device
# get them:
#  - an install into a prefix, which holds none of the Debian packages'
#    own files; a C and a C++ program built on it through find_package and
#    run without LD_LIBRARY_PATH, and both built through pkg-config from a
#    tree installed under /usr into another root, with
#    PKG_CONFIG_SYSROOT_DIR;
#  - the packages of the work tree, made with dpkg-buildpackage
#    (scripts/debian_packages.sh --snapshot): names, contents, relations,
#    stripped objects whose debug information is in the -dbgsym packages,
#    the libc6 dependency, the version of the work tree's snapshot past the
#    release CHANGELOG.md names, in the packages and their pkg-config
#    files, lintian on the .changes (the source package with the binaries
#    on the machine's own architecture); from the source package, whose
#    orig tarball is the snapshot's archive (scripts/release.sh), with DEB_BUILD_OPTIONS=noopt, the library
#    configured to compile at -O0 alone, without _FORTIFY_SOURCE;
#  - a simulated device whose platform has the real libzodade and
#    libkavo-log: libkavo-string installs beside them and overwrites
#    nothing, and a stand-in takes a real package's place only by removing
#    it;
#  - the CMake package with the platform's libraries in another place, and
#    without them;
#  - the build folder as a CMake package (-Dkavo_string_DIR=BUILD_DIR),
#    before anything is installed: C and C++ programs on the shared and the
#    static target, with the stand-ins built beside the library, and, on
#    the host, a build with KAVO_PLATFORM=system whose package leads to the
#    platform's own libraries;
#  - libkavo_string.a linked into a C program by the C compiler;
#  - man -w finds a page for every function name, zure_string and the
#    stand-ins, from the -dev packages;
#  - libkavo_string.a defines the eleven functions and nothing else;
#  - every package ships the project's changelog beside its own;
#  - with a toolchain file, the host's and the target's packages installed
#    side by side into one multiarch dpkg root;
#  - the recipes of the README and its pages in docs/, run from their own
#    text, one after another in one folder as a reader runs them: installing
#    with apt and building and running its programs, through pkg-config
#    (shared and static) and CMake, natively and cross, against the
#    installed packages, a scratch dpkg root and unpacked packages; no
#    recipe builds in a folder an earlier one made, and no program for the
#    device carries a run path into this machine;
#  - on the host, debian/tests on the packages the recipes installed.
# As root it runs in a throwaway copy of the machine (tests/scratch_root.sh),
# which the installing recipes change; the machine stays as it was.
# usage: packaging_test.sh SOURCE_DIR BUILD_DIR DEB_ARCH [TOOLCHAIN_FILE]
# The toolchain file names the target's GNU triple (KAVO_TARGET_TRIPLE).
set -euo pipefail
source_dir=$1 build_dir=$2 deb_arch=$3 toolchain=${4:-}
# shellcheck source=tests/require.sh
. "$source_dir/tests/require.sh"
require git:git dpkg-buildpackage:dpkg-dev dh:debhelper lintian:lintian pkg-config:pkg-config \
        cmake:cmake
# As root, the whole test runs in a throwaway copy of this machine
# (tests/scratch_root.sh), where the recipes that install packages and the
# checks of the installed packages may change it: this machine is left as
# it was. Without root, or where no scratch root can be made, those are
# skipped and say why.
scratch_root=$source_dir/tests/scratch_root.sh
may_install=yes
if [ -z "${KAVO_SCRATCH_ROOT:-}" ]; then
  if ! may_install=$("$scratch_root" --check 2>&1); then
    may_install=${may_install#no scratch root here: }
  else
    binds=(--bind "$source_dir" --bind "$build_dir" --bind "${TMPDIR:-/tmp}")
    [ -z "${KAVO_HOST_BUILD:-}" ] || binds+=(--bind "$KAVO_HOST_BUILD")
    exec "$scratch_root" "${binds[@]}" -- "$source_dir/tests/packaging_test.sh" "$@"
  fi
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

cc=cc cxx=c++ run=() cmake_cross=()
if [ -n "$toolchain" ]; then
  triple=$(sed -n 's/^set(KAVO_TARGET_TRIPLE \([^ )]*\))$/\1/p' "$toolchain")
  processor=$(sed -n 's/^set(CMAKE_SYSTEM_PROCESSOR \([^ )]*\))$/\1/p' "$toolchain")
  [ -n "$triple" ] || { echo "FAIL: $toolchain names no KAVO_TARGET_TRIPLE"; exit 1; }
  cc=$triple-gcc cxx=$triple-g++
  run=("$(dirname "$toolchain")/qemu-run" "$triple")
  cmake_cross=(-DCMAKE_TOOLCHAIN_FILE="$toolchain")
fi
# Where the architecture's libraries go (lib/<multiarch>), as dpkg says.
multiarch=$(dpkg-architecture -a "$deb_arch" -qDEB_HOST_MULTIARCH 2>/dev/null) ||
  { echo "FAIL: dpkg knows no architecture '$deb_arch'"; exit 1; }
# run_paths PROGRAM: the program's RPATH and RUNPATH entries, if any.
run_paths() { readelf -d "$1" | sed -n 's/.*(R\(UN\)\{0,1\}PATH).*\[\(.*\)\]/\2/p'; }
# needed PROGRAM: the shared objects the program names as needed.
needed() { readelf -d "$1" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p' | tr '\n' ' '; }
# expect_static_link PROGRAM: linked with libkavo_string.a, the program needs
# neither libkavo_string.so nor a C++ runtime.
expect_static_link() {
  case " $(needed "$1")" in
    *" libkavo_string.so "*|*libstdc++*) fail "$1 needs $(needed "$1")" ;;
  esac
}
functions=$(grep -o 'RIZ_[A-Za-z0-9]*;' "$source_dir/src/zure_string/kavo_string.map" | tr -d ';')

echo "--- install"
prefix=$work/prefix
cmake --install "$build_dir" --prefix "$prefix" >/dev/null
libdir=$(cd "$prefix" && dirname "$(find . -name libkavo_string.so)")
libdir=$prefix/${libdir#./}
for file in include/zure_string.h include/zure_string.hpp include/zodade.h include/kavo_log.h \
            "${libdir#"$prefix"/}"/libkavo_string.a \
            share/man/man3/kavo_string.3.gz share/doc/kavo_string/README.md \
            share/doc/kavo_string/CHANGELOG.md share/doc/kavo_string/LICENSE \
            share/doc/kavo_string/examples/demo.c; do
  [ -f "$prefix/$file" ] || fail "not installed: $file"
done
# What only the Debian packages hold stays out of a plain install.
debian_only=$(cd "$prefix" && find . -path ./share/lintian -o -path './share/doc/lib*' \
                -o -name 'changelog*.gz' | sed 's|^\./||')
[ -z "$debian_only" ] || fail "a plain install holds Debian's files: $(echo $debian_only)"
# The .pc files name the prefix the tree was installed with.
installed_prefix=$(PKG_CONFIG_LIBDIR="$libdir/pkgconfig" pkg-config --variable=prefix kavo_string)
[ "$installed_prefix" = "$prefix" ] || fail "kavo_string.pc names the prefix '$installed_prefix'"

echo "--- find_package(kavo_string)"
# A cross build searches packages under the target's root only; it is
# pointed at the installed package directly.
package_hint=(-DCMAKE_PREFIX_PATH="$prefix")
[ -n "$toolchain" ] && package_hint=(-Dkavo_string_DIR="$libdir/cmake/kavo_string")
# The C program, and the C++ one on zure_string.hpp.
cmake -S "$source_dir/tests/consumer" -B "$work/cmake-consumer" "${cmake_cross[@]}" \
      "${package_hint[@]}" -DCONSUMER_CXX=ON >/dev/null
cmake --build "$work/cmake-consumer" >/dev/null
# No LD_LIBRARY_PATH: the program's run path finds libkavo_string.so, and
# its own ($ORIGIN) the platform libraries beside it.
"${run[@]}" "$work/cmake-consumer/consumer" || fail "find_package consumer on the installed tree"
"${run[@]}" "$work/cmake-consumer/consumer++" || fail "find_package C++ consumer on the installed tree"

echo "--- find_package(kavo_string) with the platform's libraries elsewhere"
# The package without the stand-ins, and libraries under the platform's
# names where the platform's own -dev packages would put them: in another
# root. They announce themselves when loaded.
only=$work/only
cp -a "$prefix" "$only"
only_libdir=$only/${libdir#"$prefix"/}
rm -f "$only_libdir"/lib{zodade,kavo_log}.so "$only"/include/{zodade,kavo_log}.h \
      "$only_libdir"/pkgconfig/{zodade,kavo_log}.pc
platform=$work/platform-root
mkdir -p "$platform/usr/lib/$multiarch" "$platform/usr/include"
for name in zodade kavo_log; do
  printf '#include <stdio.h>\n__attribute__((constructor)) static void announce(void) { fputs("platform %s loaded\\n", stderr); }\n' \
    "$name" >"$work/announce_$name.c"
  $cc -shared -fPIC -O2 -Wl,-soname,lib$name.so -I"$source_dir/platform/$name" \
      -o "$platform/usr/lib/$multiarch/lib$name.so" "$source_dir/platform/$name/$name.c" \
      "$work/announce_$name.c"
  cp "$source_dir/platform/$name/$name.h" "$platform/usr/include/"
done
# The platform's root is searched as the consumer's build would search it:
# a prefix on the host, a root of the target in a cross build.
platform_search=(-DCMAKE_PREFIX_PATH="$platform/usr")
[ -n "$toolchain" ] && platform_search=(-DCMAKE_FIND_ROOT_PATH="$platform")
cmake -S "$source_dir/tests/consumer" -B "$work/platform-consumer" "${cmake_cross[@]}" \
      -Dkavo_string_DIR="$only_libdir/cmake/kavo_string" "${platform_search[@]}" >/dev/null &&
  cmake --build "$work/platform-consumer" >/dev/null ||
  fail "find_package with the platform's libraries in another root"
for name in zodade kavo_log; do
  NAME=$(tr '[:lower:]' '[:upper:]' <<<"$name")
  found=$(sed -n "s/^KAVO_STRING_${NAME}_LIBRARY:FILEPATH=//p" "$work/platform-consumer/CMakeCache.txt")
  [ "$found" = "$platform/usr/lib/$multiarch/lib$name.so" ] ||
    fail "the CMake package found lib$name at '$found'"
done
announced=$(LD_LIBRARY_PATH=$platform/usr/lib/$multiarch "${run[@]}" \
             "$work/platform-consumer/consumer" 2>&1 >/dev/null) || fail "consumer on the platform's libraries"
grep -q "platform zodade loaded" <<<"$announced" && grep -q "platform kavo_log loaded" <<<"$announced" ||
  fail "the consumer did not load the platform's libraries: $announced"
# Without them, the package says which is missing and where it comes from.
mkdir -p "$work/empty-root"
missing=$(cmake -S "$source_dir/tests/consumer" -B "$work/missing-consumer" "${cmake_cross[@]}" \
            -Dkavo_string_DIR="$only_libdir/cmake/kavo_string" -DCMAKE_FIND_ROOT_PATH="$work/empty-root" \
            -DCMAKE_FIND_ROOT_PATH_MODE_LIBRARY=ONLY -DCMAKE_FIND_ROOT_PATH_MODE_INCLUDE=ONLY 2>&1) &&
  fail "find_package succeeded without the platform's libraries"
grep -q "kavo_string needs libzodade (libzodade-dev or libzodade-standin-dev)" <<<"$missing" ||
  fail "find_package without libzodade does not name it: $missing"

echo "--- find_package(kavo_string) from a build folder"
# show_log FILE: a failed step's first CMake error and what follows it, or
# else the end of its output.
show_log() {
  if grep -q '^CMake Error' "$1"; then
    sed -n '/^CMake Error/,$p' "$1" | head -n 20
  else
    tail -n 20 "$1"
  fi
}
# build_folder_consumers ID FOLDER [PLATFORM_DIR]: the C and C++ consumers
# on the shared and the static target of FOLDER's package, built and run;
# the static C program needs neither libkavo_string.so nor a C++ runtime.
# The programs run without LD_LIBRARY_PATH, on the run paths the package's
# targets give them, but for what libkavo_string.so itself needs: it finds
# a build folder's stand-ins beside itself, and the platform's own
# libraries where the loader looks, which PLATFORM_DIR stands for. With
# PLATFORM_DIR, every program must load the libraries of the platform's
# other root above: they announce themselves.
build_folder_consumers() {
  local id=$1 folder=$2 platform_dir=${3:-} kind static consumer program library_path output
  for kind in shared:OFF static:ON; do
    static=${kind#*:} kind=${kind%%:*}
    consumer=$work/$id-$kind
    if ! { cmake -S "$source_dir/tests/consumer" -B "$consumer" "${cmake_cross[@]}" \
             -Dkavo_string_DIR="$folder" -DCONSUMER_CXX=ON -DCONSUMER_STATIC=$static &&
           cmake --build "$consumer"; } >"$consumer.log" 2>&1; then
      show_log "$consumer.log"
      fail "$kind consumers on the package of $folder"
      continue
    fi
    [ $kind = shared ] || expect_static_link "$consumer/consumer"
    library_path=
    [ $kind = static ] || library_path=$platform_dir
    for program in consumer consumer++; do
      if ! output=$(LD_LIBRARY_PATH=$library_path "${run[@]}" "$consumer/$program" 2>&1); then
        fail "$kind $program on the package of $folder: $output"
      elif [ -n "$platform_dir" ] && ! { grep -q "platform zodade loaded" <<<"$output" &&
                                         grep -q "platform kavo_log loaded" <<<"$output"; }; then
        fail "$kind $program on the package of $folder did not load the platform's libraries"
      fi
    done
  done
}
# The folder under test, with the stand-ins built in it.
build_folder_consumers build-folder "$build_dir"
if [ -z "$toolchain" ]; then
  # A build on the platform's own libraries, those of the other root above,
  # named to it directly. The build type does not matter here; Debug builds
  # fastest.
  system_build=$work/system-build
  system_libdir=$platform/usr/lib/$multiarch
  if cmake -S "$source_dir" -B "$system_build" -DCMAKE_BUILD_TYPE=Debug -DKAVO_PLATFORM=system \
        -DKAVO_BUILD_TESTS=OFF -DKAVO_BUILD_EXAMPLES=OFF \
        -DKAVO_ZODADE_LIBRARY="$system_libdir/libzodade.so" \
        -DKAVO_ZODADE_INCLUDE_DIR="$platform/usr/include" \
        -DKAVO_KAVO_LOG_LIBRARY="$system_libdir/libkavo_log.so" \
        -DKAVO_KAVO_LOG_INCLUDE_DIR="$platform/usr/include" >"$system_build.log" 2>&1 &&
     cmake --build "$system_build" -j2 --target kavo_string kavo_string_static >>"$system_build.log" 2>&1; then
    build_folder_consumers system-build "$system_build" "$system_libdir"
  else
    show_log "$system_build.log"
    fail "a build with KAVO_PLATFORM=system"
  fi
fi

echo "--- libkavo_string.a, linked by the C compiler"
# No C++ runtime, and libkavo_string.so is not needed; the platform
# libraries stay shared.
$cc -std=c99 -I"$prefix/include" -o "$work/static-consumer" "$source_dir/tests/consumer/consumer.c" \
    "$libdir/libkavo_string.a" -L"$libdir" -lzodade -lkavo_log || fail "static link with $cc"
cmake -S "$source_dir/tests/consumer" -B "$work/static-cmake-consumer" "${cmake_cross[@]}" \
      "${package_hint[@]}" -DCONSUMER_STATIC=ON >/dev/null &&
  cmake --build "$work/static-cmake-consumer" >/dev/null || fail "static link through the CMake package"
for program in "$work/static-consumer" "$work/static-cmake-consumer/consumer"; do
  [ -f "$program" ] || continue
  expect_static_link "$program"
  LD_LIBRARY_PATH=$libdir "${run[@]}" "$program" >/dev/null || fail "$program"
done

echo "--- pkg-config kavo_string, relocated into a root"
# Installed under /usr into a folder that stands for a device's root:
# PKG_CONFIG_SYSROOT_DIR relocates the flags into it.
root=$work/pc-root
DESTDIR=$root cmake --install "$build_dir" --prefix /usr >/dev/null
root_libdir=$root/usr/${libdir#"$prefix"/}
pc_root() { PKG_CONFIG_LIBDIR="$root_libdir/pkgconfig" PKG_CONFIG_SYSROOT_DIR="$root" pkg-config "$@"; }
flags=$(pc_root --cflags --libs kavo_string)
[ "$(echo $flags)" = "-I$root/usr/include -L$root_libdir -lkavo_string" ] ||
  fail "pkg-config flags in the root: $flags"
# shellcheck disable=SC2086
$cc -std=c99 -o "$work/pc-consumer" "$source_dir/tests/consumer/consumer.c" $flags
LD_LIBRARY_PATH=$root_libdir "${run[@]}" "$work/pc-consumer" || fail "pkg-config consumer"
# shellcheck disable=SC2086
$cxx -std=c++17 -o "$work/pc-consumer++" "$source_dir/tests/consumer/consumer.cpp" $flags &&
  LD_LIBRARY_PATH=$root_libdir "${run[@]}" "$work/pc-consumer++" || fail "pkg-config C++ consumer"
# Without a sysroot, the system's own directories are left to the compiler.
system_flags=$(PKG_CONFIG_LIBDIR="$root_libdir/pkgconfig" pkg-config --cflags --libs kavo_string)
case " $system_flags " in
  *" -I/usr/include "*) fail "pkg-config names the system's include directory: $system_flags" ;;
esac

if [ -z "$toolchain" ]; then
  echo "--- pkg-config files with absolute install directories"
  # Configured only: the directories are written then, the prefix at install.
  cmake -S "$source_dir" -B "$work/absolute" -DKAVO_BUILD_TESTS=OFF -DKAVO_BUILD_EXAMPLES=OFF \
        -DCMAKE_INSTALL_PREFIX=/usr -DCMAKE_INSTALL_LIBDIR=/opt/kavo/lib64 \
        -DCMAKE_INSTALL_INCLUDEDIR=/opt/kavo/include >/dev/null
  for variable in libdir:/opt/kavo/lib64 includedir:/opt/kavo/include; do
    value=$(sed -n "s/^${variable%%:*}=//p" "$work/absolute/pkgconfig/kavo_string.pc.in")
    [ "$value" = "${variable#*:}" ] || fail "absolute ${variable%%:*} written as '$value'"
  done
fi

echo "--- Debian packages"
# Of the work tree as it stands, committed in a clone: the packages and the
# release archive are made from a commit.
commit=$work/commit
"$source_dir/scripts/work_tree_commit.sh" "$commit" >"$work/dpkg-buildpackage.log" 2>&1 &&
  "$commit/scripts/debian_packages.sh" --snapshot "$deb_arch" "$build_dir/packages" >>"$work/dpkg-buildpackage.log" 2>&1 ||
  { tail -n 40 "$work/dpkg-buildpackage.log"; fail "dpkg-buildpackage for $deb_arch"; exit 1; }
deb() { echo "$build_dir/packages/$1_"*"_$deb_arch.deb"; }
# The packages debian/control names: the library, its -dev package and the
# stand-ins; each runtime package has its -dbgsym package.
packages=$(sed -n 's/^Package: //p' "$source_dir/debian/control" | tr '\n' ' ')
dbgsym_packages="libkavo-string-dbgsym libzodade-standin-dbgsym libkavo-log-standin-dbgsym"
for package in $packages; do
  file=$(deb "$package")
  [ -f "$file" ] || { fail "no package $package for $deb_arch"; continue; }
  [ "$(dpkg-deb -f "$file" Architecture)" = "$deb_arch" ] || fail "$package: Architecture"
  [ "$(dpkg-deb -f "$file" Multi-Arch)" = same ] || fail "$package is not Multi-Arch: same"
  dpkg-deb -x "$file" "$work/all"
done
for package in $dbgsym_packages; do
  [ -f "$(deb "$package")" ] || fail "no $package package"
done
# Nothing else was made for the architecture.
made=$(cd "$build_dir/packages" && ls *_"$deb_arch".deb | sed 's/_.*//' | sort | tr '\n' ' ')
[ "$made" = "$(echo $packages $dbgsym_packages | tr ' ' '\n' | sort | tr '\n' ' ')" ] ||
  fail "made for $deb_arch: $made"
# libkavo_string.a offers the eleven functions and nothing else to the
# programs it is linked into.
nm_tool=nm
[ -z "$toolchain" ] || nm_tool=$triple-nm
archive_symbols=$($nm_tool -g --defined-only "$work/all/usr/lib/$multiarch/libkavo_string.a" |
                  awk 'NF == 3 { print $3 }' | sort)
[ "$archive_symbols" = "$(sort <<<"$functions")" ] ||
  fail "libkavo_string.a defines: $(echo $archive_symbols)"
field() { dpkg-deb -f "$(deb "$1")" "$2"; }
version=$(field libkavo-string Version)
upstream=${version%-*}
# One version: the upstream part of the packages' version is the archive's
# they were built from, the work tree's snapshot past the release that
# zure_string.h names (which the CMake project reads) and that CHANGELOG.md
# describes as its newest; the -dev package's pkg-config files carry it.
archive_version=$("$commit/scripts/release_version.sh" | cut -d' ' -f2)
[ "$upstream" = "$archive_version" ] || fail "the packages are $version, the work tree's archive $archive_version"
released=$(sed -n 's/^## \[\([0-9][0-9.]*\)\].*/\1/p' "$source_dir/CHANGELOG.md" | head -n 1)
[ "${upstream%%+*}" = "$released" ] ||
  fail "the packages are $version, CHANGELOG.md's newest release is $released"
built=$(PKG_CONFIG_LIBDIR="$libdir/pkgconfig" pkg-config --modversion kavo_string)
[ "$built" = "$released" ] || fail "the build's version is $built, the release's $released"
for module in kavo_string kavo_string-static; do
  packaged=$(PKG_CONFIG_LIBDIR="$work/all/usr/lib/$multiarch/pkgconfig" pkg-config --modversion $module)
  [ "$packaged" = "$upstream" ] || fail "the -dev package's $module.pc is version $packaged, the packages $upstream"
done

# libkavo-string holds libkavo_string.so alone and needs the platform's
# libraries by package name; the -dev package its own files.
runtime_files=$(dpkg-deb -c "$(deb libkavo-string)" | awk '{print $6}' | grep -v '/$')
[ "$(grep '\.so' <<<"$runtime_files")" = "./usr/lib/$multiarch/libkavo_string.so" ] ||
  fail "libkavo-string holds other objects: $(grep '\.so' <<<"$runtime_files" | tr '\n' ' ')"
# By name only: the platform's own packages carry versions of their own.
for platform_package in libzodade libkavo-log; do
  case ", $(field libkavo-string Depends), " in
    *", $platform_package, "*) ;;
    *) fail "libkavo-string Depends: $(field libkavo-string Depends)" ;;
  esac
done
case "$(field libkavo-string-dev Depends)" in
  "libkavo-string (= $version)"*) ;;
  *) fail "libkavo-string-dev Depends: $(field libkavo-string-dev Depends)" ;;
esac
dev_files=$(dpkg-deb -c "$(deb libkavo-string-dev)" | awk '{print $6}')
for file in usr/include/zure_string.h usr/include/zure_string.hpp usr/lib/$multiarch/libkavo_string.a \
            usr/lib/$multiarch/pkgconfig/kavo_string.pc \
            usr/lib/$multiarch/cmake/kavo_string/kavo_stringConfig.cmake \
            usr/share/man/man3/kavo_string.3.gz usr/share/man/man3/kavo_string++.3.gz \
            usr/share/doc/libkavo-string-dev/examples/demo.c \
            usr/share/doc/libkavo-string-dev/changelog.gz \
            usr/share/doc/libkavo-string-dev/changelog.Debian.gz; do
  grep -qx "./$file" <<<"$dev_files" || fail "libkavo-string-dev lacks $file"
done
# The project's changelog, as it stands in the source, beside the packages'.
for package in $packages; do
  cmp -s <(gzip -dc "$work/all/usr/share/doc/$package/changelog.gz") "$source_dir/CHANGELOG.md" ||
    fail "$package does not ship CHANGELOG.md as changelog.gz"
  [ -f "$work/all/usr/share/doc/$package/changelog.Debian.gz" ] || fail "$package has no changelog.Debian.gz"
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
  debug_files=$(dpkg-deb -c "$(deb "$package-dbgsym")")
  grep -q "usr/lib/debug/.build-id/${build_id:0:2}/${build_id:2}.debug" <<<"$debug_files" ||
    fail "$package-dbgsym lacks the debug information of $object.so"
done

# The libc6 dependency covers every C library symbol version the objects need.
for package in libkavo-string libzodade-standin libkavo-log-standin; do
  wanted=$(field "$package" Depends | sed -n 's/.*libc6 (>= \([0-9.]*\)).*/\1/p')
  [ -n "$wanted" ] || { fail "$package does not depend on libc6"; continue; }
  dpkg-deb -x "$(deb "$package")" "$work/$package"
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

if [ "$deb_arch" = "$(dpkg --print-architecture)" ]; then
  echo "--- the orig tarball is the work tree's archive"
  "$commit/scripts/release.sh" "$work/release" >/dev/null
  cmp -s "$build_dir/packages/kavo-string_$upstream.orig.tar.xz" "$work/release/kavo-string-$upstream.tar.xz" ||
    fail "the orig tarball is not the work tree's archive (scripts/release.sh)"

  echo "--- DEB_BUILD_OPTIONS=noopt"
  # The flags are dpkg-buildflags' alone: configured from the source package
  # as dh configures it, the library is compiled at -O0 and at no other level.
  dpkg-source -x "$build_dir/packages/"*.dsc "$work/noopt" >/dev/null
  (cd "$work/noopt" && DEB_BUILD_OPTIONS="noopt nocheck" DEB_BUILD_PROFILES=nocheck \
     debian/rules override_dh_auto_configure >"$work/noopt.log" 2>&1) ||
    { tail -n 20 "$work/noopt.log"; fail "dh_auto_configure with noopt"; }
  command=$(grep -F -B3 -- "\"file\": \"$work/noopt/src/zure_string/zure_string.cpp\"" \
             "$work/noopt/obj-$(dpkg-architecture -qDEB_HOST_GNU_TYPE)/compile_commands.json" |
           grep '"command"')
  levels=$(grep -o ' -O[^ ]*' <<<"$command" | sort -u | tr -d ' \n')
  [ "$levels" = -O0 ] || fail "with noopt the library is compiled with '$levels'"
  # Unoptimised, the C library ignores _FORTIFY_SOURCE and warns in every
  # file: neither dpkg-buildflags nor the build may ask for it.
  fortify=$(grep -o -- '-[DU] *_FORTIFY_SOURCE[=0-9]*' <<<"$command" | xargs || true)
  [ -z "$fortify" ] || fail "with noopt the library is compiled with '$fortify'"

  echo "--- the README's install line, simulated by apt"
  # All six at once: apt resolves the library's platform dependencies to
  # the stand-ins beside it.
  simulated=$(apt-get install -s $(for package in $packages; do deb "$package"; done) 2>&1) ||
    fail "apt-get install of the packages fails: $simulated"
  for package in $packages; do
    grep -Eq "^Inst $package |^$package is already the newest" <<<"$simulated" ||
      fail "apt would not install $package"
  done
fi

echo "--- lintian"
lintian_status=0
lintian_output=$(lintian --fail-on error,warning --tag-display-limit 0 \
  "$build_dir/packages/"*"_$deb_arch.changes" 2>&1) || lintian_status=$?
grep -v 'running with root privileges' <<<"$lintian_output" || true
[ $lintian_status -eq 0 ] || fail "lintian finds errors or warnings"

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
"${dpkg_device[@]}" -i "$(deb libkavo-string)" >/dev/null 2>&1 ||
  fail "libkavo-string does not install beside the platform's libraries"
for object in libzodade libkavo_log; do
  grep -q "the platform's own" "$device/usr/lib/$multiarch/$object.so" ||
    fail "installing libkavo-string changed the platform's $object.so"
done
[ -f "$device/usr/lib/$multiarch/libkavo_string.so" ] || fail "libkavo_string.so not installed"
# A stand-in takes the place of the real package: dpkg removes that first.
"${dpkg_device[@]}" -i "$(deb libzodade-standin)" >/dev/null 2>&1 ||
  fail "the libzodade stand-in does not replace the platform package"
"${dpkg_device[@]}" -s libzodade 2>/dev/null | grep -q '^Status: install ok installed' &&
  fail "the platform's libzodade is still installed beside the stand-in"
readelf -h "$device/usr/lib/$multiarch/libzodade.so" >/dev/null 2>&1 ||
  fail "libzodade.so is not the stand-in's object"

echo "--- manual pages by name"
for page in $functions zure_string kavo_string kavo_string++ zodade kavo_log; do
  MANPATH=$work/all/usr/share/man man -w 3 "$page" >/dev/null 2>&1 || fail "man 3 $page: no page"
done
# Each function's name opens its family's page, whose NAME lists it.
for function in $functions; do
  MANPATH=$work/all/usr/share/man MANWIDTH=200 man 3 "$function" 2>/dev/null |
    sed -n '/^NAME/,/^[A-Z]/p' | grep -qw "$function" ||
    fail "man $function does not open a page that describes it"
done

if [ -n "$toolchain" ]; then
  echo "--- the host's and the $deb_arch development packages side by side (multiarch)"
  # The host's packages, made from the same source: the host's build of this
  # tree when KAVO_HOST_BUILD names one whose packages are made (as
  # scripts/test.sh does once the host's suite has passed), else a build
  # of our own.
  native_arch=$(dpkg --print-architecture)
  if [ -n "${KAVO_HOST_BUILD:-}" ] && compgen -G "$KAVO_HOST_BUILD/packages/*_$native_arch.deb" >/dev/null; then
    native=$KAVO_HOST_BUILD
  else
    native=$work/native-build
    "$commit/scripts/debian_packages.sh" --snapshot "$native_arch" "$native/packages" >"$work/native.log" 2>&1 ||
      { tail -n 40 "$work/native.log"; fail "dpkg-buildpackage for $native_arch"; exit 1; }
  fi
  # A root of its own for dpkg, whose foreign architecture is the target's.
  # libc6 of both architectures stands for Debian's.
  root=$work/multiarch
  mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates"
  touch "$root/var/lib/dpkg/status"
  dpkg_root=(dpkg --root="$root" --force-not-root --force-script-chrootless --no-triggers
             --log=/dev/null)
  "${dpkg_root[@]}" --add-architecture "$deb_arch"
  for arch in "$native_arch" "$deb_arch"; do
    tree=$work/libc6-$arch
    mkdir -p "$tree/DEBIAN"
    printf 'Package: libc6\nVersion: 2.36-9\nArchitecture: %s\nMulti-Arch: same\nMaintainer: %s\nDescription: %s\n' \
      "$arch" "Debian <debian@example.org>" "C library" >"$tree/DEBIAN/control"
    dpkg-deb --root-owner-group -b "$tree" "$work/libc6_$arch.deb" >/dev/null
  done
  # Every dependency met and nothing overwritten: dpkg refuses a file at a
  # shared path whose bytes differ between the architectures.
  "${dpkg_root[@]}" -i "$work/libc6_$native_arch.deb" "$work/libc6_$deb_arch.deb" >/dev/null
  if ! install_log=$("${dpkg_root[@]}" -i "$native/packages/"*.deb "$build_dir/packages/"*.deb 2>&1); then
    fail "the $native_arch and $deb_arch packages do not install side by side: $install_log"
  fi
  for package in $packages; do
    for arch in "$native_arch" "$deb_arch"; do
      status=$(dpkg-query --root="$root" -W -f='${Status}' "$package:$arch" 2>/dev/null || true)
      [ "$status" = "install ok installed" ] || fail "$package:$arch in the multiarch root: '$status'"
    done
  done

fi

echo "--- the README's recipes, as written"
# Each block of the README or of a page in docs/ that follows a line
# "<!-- recipe: ARCHES -->" is run by bash, as a reader runs them: one after
# another, in the order of the pages (the README, then the pages of its
# "Where to go next" table, in the table's order) and of the blocks on each,
# all in one folder laid out as the README's reader has it: the build
# folders under build/, cmake/, the README's own programs and CMake project
# in app/, and the toolchain file of docs/cross-development.md. So whatever
# a recipe leaves is there for the next: a recipe that builds into a folder
# an earlier one made fails, as it does for the reader, whether or not it
# would have failed on its own. The cross recipes are written for armhf;
# arm64 runs them with its names. A recipe marked "installs" installs the
# packages with apt: it runs only in the scratch root, as root.
pages=("$source_dir/README.md")
while read -r page; do
  pages+=("$source_dir/$page")
done < <(sed -n '/^## Where to go next/,/^## /p' "$source_dir/README.md" |
         grep -o '](docs/[^)#]*\.md' | sed 's/^](//' | awk '!seen[$0]++')
for page in "$source_dir"/docs/*.md; do
  case " ${pages[*]} " in
    *" $page "*) ;;
    *) fail "docs/${page##*/} is not in the README's \"Where to go next\" table"
       pages+=("$page") ;;
  esac
done
# block_after PAGE LINE: the fenced block after line LINE of PAGE.
block_after() {
  awk -v start="$2" 'NR <= start { next }
                     found != 1 && /^```/ { found = 1; next }
                     found == 1 && /^```/ { exit }
                     found == 1 { print }' "$1"
}
# readme_block HEADER: the fenced block after the first line HEADER, on the
# first page that has it.
readme_block() {
  local page line
  for page in "${pages[@]}"; do
    line=$(grep -nFx -m 1 -- "$1" "$page" | cut -d: -f1)
    [ -z "$line" ] || { block_after "$page" "$line"; return; }
  done
}
# The recipes in the reader's order: PAGE:LINE:HEADER.
recipes=$(for page in "${pages[@]}"; do
            grep -n '^<!-- recipe: .* -->$' "$page" | sed "s|^|$page:|" || true
          done)
for_arm64() {
  sed -e 's/arm-linux-gnueabihf/aarch64-linux-gnu/g' -e 's/armhf/arm64/g' \
      -e 's/qemu-arm /qemu-aarch64 /g' -e 's/CMAKE_SYSTEM_PROCESSOR arm)/CMAKE_SYSTEM_PROCESSOR aarch64)/'
}
# A reader follows the recipes of every architecture on one machine: a
# CMake build folder that two of them name is configured by the second on
# the first's cache, unless the second removes it first.
declare -A build_folder_of
while IFS=: read -r page line header; do
  text=$(block_after "$page" "$line")
  where="${page#"$source_dir"/}:$line"
  for folder in $(grep -o -- '-B [^ ]*' <<<"$text" | cut -c4- | sort -u); do
    if [ -n "${build_folder_of[$folder]:-}" ] && [ "${build_folder_of[$folder]}" != "$where" ] &&
       ! grep -Eq "rm -rf? ([^ ]+ )*$folder( |$)" <<<"$text"; then
      fail "the recipe at $where builds in $folder, which the recipe at ${build_folder_of[$folder]} builds in"
    fi
    build_folder_of[$folder]=$where
  done
done <<<"$recipes"
case $deb_arch in amd64) preset_dir=host ;; *) preset_dir=$deb_arch ;; esac
cat >"$work/apt.conf" <<'APT'
APT::Get::Assume-Yes "true";
DPkg::Lock::Timeout "300";
quiet "1";
APT
# The reader's folder, laid out once.
dir=$work/reader
mkdir -p "$dir/build" "$dir/app"
ln -s "$source_dir/cmake" "$dir/cmake"
ln -s "$build_dir" "$dir/build/$preset_dir"
[ -z "$toolchain" ] || ln -s "$native" "$dir/build/host"
for file in app/app.c app/app.cpp app/CMakeLists.txt; do
  readme_block "<!-- file: $file -->" >"$dir/$file"
done
toolchain_text=$(readme_block "<!-- file: armhf.cmake -->")
[ "$deb_arch" = arm64 ] && toolchain_text=$(for_arm64 <<<"$toolchain_text")
printf '%s\n' "$toolchain_text" >"$dir/$deb_arch.cmake"
recipe_count=0
while IFS=: read -r page line header; do
  marking=${header#<!-- recipe: }
  marking=${marking% -->}
  arches=${marking%%,*}
  case " $arches " in *" $deb_arch "*) ;; *) continue ;; esac
  recipe_count=$((recipe_count + 1))
  what="recipe $recipe_count (${page#"$source_dir"/}:$line, $marking)"
  text=$(block_after "$page" "$line")
  first_arch=${arches%% *}
  [ "$deb_arch" = arm64 ] && [ "$first_arch" = armhf ] && text=$(for_arm64 <<<"$text")
  case $marking in
    *installs*)
      if [ "$may_install" != yes ]; then
        echo "skipped $what: it installs packages, and here there is $may_install"
        continue
      fi ;;
  esac
  echo "$what:"
  sed 's/^/  | /' <<<"$text"
  touch "$work/recipe-start"
  log=$work/recipe-$recipe_count.log
  if ! (cd "$dir" && APT_CONFIG=$work/apt.conf DEBIAN_FRONTEND=noninteractive \
          bash -euo pipefail <<<"$text") >"$log" 2>&1; then
    tail -n 30 "$log"
    fail "the README's $what for $deb_arch"
  fi
  # A folder an earlier recipe made (each is marked with its maker once that
  # has run) that this one wrote into: the recipe builds on what the reader
  # happens to have left there.
  for folder in "$dir"/*/; do
    folder=${folder%/}
    case ${folder##*/} in build|cmake|app) continue ;; esac
    [ ! -L "$folder" ] || continue
    if [ -f "$folder/.made-by" ]; then
      [ -z "$(find "$folder" -newer "$folder/.made-by" -print -quit)" ] ||
        fail "$what writes into ${folder##*/}, which $(cat "$folder/.made-by") made"
    else
      echo "$what" >"$folder/.made-by"
    fi
  done
  # The programs it made: those for the device carry no run path into this
  # machine; the static ones need neither libkavo_string.so nor a C++
  # runtime.
  while read -r program; do
    [ "$(head -c 4 "$program")" = $'\x7fELF' ] || continue
    if [ -n "$toolchain" ] && [ -n "$(run_paths "$program")" ]; then
      fail "${program#"$dir"/} has the run path $(run_paths "$program")"
    fi
    case $program in *-static) expect_static_link "$program" ;; esac
  done < <(find "$dir" -mindepth 1 -maxdepth 2 -type f -perm -u+x -newer "$work/recipe-start")
done <<<"$recipes"
[ $recipe_count -gt 0 ] || fail "the README and docs/ have no recipe for $deb_arch"

# Debian's own check of the installed -dev packages (debian/tests), on the
# packages the amd64 recipe installed.
if [ -z "$toolchain" ]; then
  if [ "$may_install" != yes ]; then
    echo "skipped debian/tests: it needs the packages installed, and here there is $may_install"
  else
    echo "--- debian/tests/consumers on the installed packages"
    mkdir -p "$work/autopkgtest"
    (cd "$source_dir" && AUTOPKGTEST_TMP=$work/autopkgtest debian/tests/consumers) >"$work/autopkgtest.log" 2>&1 ||
      { tail -n 30 "$work/autopkgtest.log"; fail "debian/tests/consumers on the installed packages"; }
  fi
fi

[ $failures -eq 0 ] && echo "packaging ok ($deb_arch)"
exit $((failures > 0))
