#!/bin/bash
# SPDX-License-Identifier: MIT
# Installs the Debian packages a job needs and the machine lacks.
# usage: scripts/deps.sh build|test|quick ...
#        scripts/deps.sh --clang-version
# Jobs: build, what scripts/build.sh needs; test, what scripts/test.sh adds
# to it; quick, what scripts/test.sh --quick needs, on its own.
# As root it runs apt-get, showing apt's progress; otherwise it names the
# packages and fails.
# --clang-version prints the major version of the clang the test job uses
# on this release (the sanitizers, libFuzzer and clang-tidy): the release's
# own default, which the unversioned `clang` and `clang-tidy` packages
# point to; elsewhere the newest clang-N that apt offers.
# The release is read from KAVO_OS_RELEASE, /etc/os-release unless set.
set -euo pipefail

codename() {
  # shellcheck source=/dev/null
  (. "${KAVO_OS_RELEASE:-/etc/os-release}" 2>/dev/null && echo "${VERSION_CODENAME:-}")
}

# The highest N of the clang-N packages apt knows: in numeric order, where
# 19 comes after 9.
newest_clang() {
  apt-cache pkgnames clang- 2>/dev/null | sed -n 's/^clang-\([0-9][0-9]*\)$/\1/p' | sort -n | tail -n 1
}

clang_version() {
  case $(codename) in
    bookworm) echo 14; return ;;
    trixie)   echo 19; return ;;
  esac
  local newest
  newest=$(newest_clang)
  if [ -z "$newest" ] && [ "$(id -u)" -eq 0 ]; then
    apt-get update -qq >&2
    newest=$(newest_clang)
  fi
  [ -n "$newest" ] || { echo "deps.sh: apt offers no clang-N" >&2; return 1; }
  echo "$newest"
}

if [ "${1:-}" = --clang-version ]; then
  clang_version
  exit
fi

host_arch=$(dpkg --print-architecture)
# The host's build and the armhf and arm64 cross builds, their programs run
# under qemu-user. Ninja is the presets' generator.
toolchain=(cmake ninja-build g++ gcc-arm-linux-gnueabihf g++-arm-linux-gnueabihf
           gcc-aarch64-linux-gnu g++-aarch64-linux-gnu qemu-user)
# The test programs: GoogleTest installed for the host and as sources for a
# cross build (/usr/src/googletest), the locales package's de_DE source for
# the test locales; python3 for scripts/junit_failures.py, which shows a
# failing stage's tests.
test_programs=(googletest libgtest-dev locales python3)
# The package that registers qemu-user with binfmt_misc, for the whole
# machine, through binfmt-support: on Debian 12 the static emulators' own;
# from Debian 13 on, qemu-user is static and the registration a package
# of its own (qemu-user-static is only a transitional one there).
case $(codename) in
  bookworm) binfmt_qemu=(qemu-user-static) ;;
  *)        binfmt_qemu=(qemu-user-binfmt) ;;
esac
packages=()
for job in "$@"; do
  case $job in
    build)
      # make builds without the presets.
      packages+=("${toolchain[@]}" make
                 # The Debian packages: dpkg-buildpackage and debhelper, and
                 # for the cross builds the target's C library, whose symbols
                 # files give the packages' libc6 dependency; their orig
                 # tarball is the release archive, which git and xz make.
                 dpkg-dev build-essential debhelper libc6-dev:armhf libc6-dev:arm64 git xz-utils) ;;
    quick)
      # Only what the loop builds and runs; no foreign architecture either
      # (whose package lists apt would fetch too): the cross compilers bring
      # the targets' C libraries.
      packages+=("${toolchain[@]}" "${test_programs[@]}") ;;
    test)
      clang=$(clang_version)
      packages+=("${test_programs[@]}" qemu-user binutils
                 "clang-$clang" "libclang-rt-$clang-dev" "clang-tidy-$clang"
                 valgrind cppcheck libbenchmark-dev
                 "libglib2.0-dev:$host_arch" pkg-config man-db groff-base
                 lintian abigail-tools
                 # The release test: uscan reading debian/watch over HTTPS,
                 # from a server of its own with a certificate made by
                 # openssl.
                 devscripts liblwp-protocol-https-perl openssl
                 # The device builds: Buildroot's make evaluating the
                 # packages' .mk files, its kconfig reading their Config.in,
                 # its rsync copying a local site.
                 make python3-kconfiglib rsync
                 # The benchmark stages draw their charts with it
                 # (bench/charts.py).
                 python3-matplotlib
                 # GLib for armhf and arm64: the instruction counts compare
                 # against it.
                 libglib2.0-dev:armhf libglib2.0-dev:arm64
                 # The cross compilers of the architecture matrix.
                 g++-i686-linux-gnu g++-arm-linux-gnueabi g++-powerpc64le-linux-gnu
                 g++-s390x-linux-gnu g++-mips64el-linux-gnuabi64 g++-riscv64-linux-gnu
                 # The booted armhf lane (scripts/device_test.sh): a Debian
                 # armhf root made by mmdebstrap, whose maintainer scripts
                 # run under qemu-arm through binfmt_misc (arch-test is
                 # mmdebstrap's check that they can), written to an ext4
                 # image by mke2fs, and booted by qemu-system-arm.
                 qemu-system-arm qemu-utils binfmt-support mmdebstrap arch-test e2fsprogs
                 "${binfmt_qemu[@]}")
      # Where that clang is the release's default, the unversioned names
      # too: the clang presets run by hand use them.
      case $(codename) in bookworm|trixie) packages+=(clang clang-tidy) ;; esac ;;
    *) echo "deps.sh: unknown job '$job'" >&2; exit 2 ;;
  esac
done
# Jobs share packages: each is looked up and named once.
mapfile -t packages < <(printf '%s\n' "${packages[@]}" | awk 'NF && !seen[$0]++')

# The foreign architectures the missing packages are for (name:arch).
foreign_architectures() {
  printf '%s\n' "${missing[@]}" | sed -n 's/.*:\(.*\)/\1/p' | grep -vx "$host_arch" | sort -u
}

# installed NAME[:ARCH]: whether the package is installed for ARCH, or for
# this machine's architecture (or as Architecture: all) when none is named.
# dpkg-query prints one line per architecture a package is installed for.
# Only a configured package counts: one left unpacked or half-configured by
# an interrupted run is missing. One on hold is there, and apt-get -y
# refuses to change a held package.
installed() {
  local name=${1%%:*} wanted=$host_arch
  [ "$name" = "$1" ] || wanted=${1#*:}
  dpkg-query -W -f='${Architecture} ${Status}\n' "$name" 2>/dev/null |
    awk -v wanted="$wanted" '($1 == wanted || $1 == "all") && ($2 == "install" || $2 == "hold") &&
                             $3 == "ok" && $4 == "installed" { found = 1 }
                             END { exit !found }'
}

# The booted lane's root is made with qemu-arm registered in binfmt_misc.
# The registration's package hands it to binfmt-support (update-binfmts)
# or to systemd-binfmt (/usr/lib/binfmt.d), whose services enable it at
# boot; on a machine whose init runs no services (a container, a sandbox)
# that never happens, so the test job does what the service would, once,
# and says so. It holds until the next reboot, and
# `update-binfmts --disable qemu-arm` (or `echo -1 >
# /proc/sys/fs/binfmt_misc/qemu-arm`) takes it back out. Where the kernel
# has no binfmt_misc, or a container may not mount it, the lane says so
# and skips; the setup goes on.
register_qemu_arm() {
  case " $* " in *" test "*) ;; *) return 0 ;; esac
  local entry=/proc/sys/fs/binfmt_misc/qemu-arm systemd_entry=/usr/lib/binfmt.d/qemu-arm.conf
  [ -e $entry ] && head -n 1 $entry | grep -qx enabled && return 0
  # As another user the lane skips anyway, saying why.
  [ "$(id -u)" -eq 0 ] || return 0
  if command -v update-binfmts >/dev/null && [ -e /usr/share/binfmts/qemu-arm ]; then
    echo "deps.sh: registering qemu-arm with binfmt_misc for the whole machine" \
         "(update-binfmts --enable qemu-arm), as binfmt-support's service does at boot"
    update-binfmts --enable qemu-arm && return 0
  elif [ -e $systemd_entry ]; then
    echo "deps.sh: registering qemu-arm with binfmt_misc for the whole machine" \
         "($systemd_entry), as systemd-binfmt does at boot"
    { mountpoint -q /proc/sys/fs/binfmt_misc ||
        mount -t binfmt_misc binfmt_misc /proc/sys/fs/binfmt_misc; } 2>/dev/null &&
      { [ -e $entry ] || grep -v '^[#;]' $systemd_entry >/proc/sys/fs/binfmt_misc/register; } &&
      { head -n 1 $entry | grep -qx enabled || echo 1 >$entry; } && return 0
  else
    return 0
  fi
  echo "deps.sh: binfmt_misc refused the registration; the booted lane will skip" >&2
}

missing=()
for package in "${packages[@]}"; do
  installed "$package" || missing+=("$package")
done
if [ ${#missing[@]} -eq 0 ]; then
  register_qemu_arm "$@"
  exit 0
fi

if [ "$(id -u)" -ne 0 ]; then
  echo "Missing packages; install them with:" >&2
  for arch in $(foreign_architectures); do
    echo "  sudo dpkg --add-architecture $arch" >&2
  done
  echo "  sudo apt-get update" >&2
  echo "  sudo apt-get install ${missing[*]}" >&2
  exit 1
fi
echo "Installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
# A foreign architecture stays on the machine after the run: each one added
# is said, with the packages that need it and how to take it back out.
for arch in $(foreign_architectures); do
  dpkg --print-foreign-architectures | grep -qx "$arch" && continue
  echo "deps.sh: adding $arch as a dpkg architecture (dpkg --add-architecture $arch), for" \
       "$(printf '%s\n' "${missing[@]}" | grep ":$arch\$" | paste -sd ' '); to undo it later," \
       "remove every $arch package, then dpkg --remove-architecture $arch"
  dpkg --add-architecture "$arch"
done
# apt's own lines show the download's progress: several hundred megabytes
# on a fresh machine.
apt-get update
apt-get install -y --no-install-recommends "${missing[@]}"
register_qemu_arm "$@"
