#!/bin/bash
# SPDX-License-Identifier: MIT
# Installs the Debian packages a job needs and the machine lacks.
# usage: scripts/deps.sh build|test ...
# As root it runs apt-get; otherwise it names the packages and fails.
set -euo pipefail

host_arch=$(dpkg --print-architecture)
packages=()
for job in "$@"; do
  case $job in
    build)
      packages+=(cmake make g++ gcc-arm-linux-gnueabihf g++-arm-linux-gnueabihf
                 gcc-aarch64-linux-gnu g++-aarch64-linux-gnu qemu-user dpkg-dev) ;;
    test)
      packages+=(googletest libgtest-dev qemu-user locales binutils clang-14
                 libclang-rt-14-dev valgrind cppcheck clang-tidy-14 libbenchmark-dev
                 "libglib2.0-dev:$host_arch" pkg-config man-db groff-base python3
                 lintian abigail-tools
                 # GLib for armhf and arm64: the instruction counts compare
                 # against it.
                 libglib2.0-dev:armhf libglib2.0-dev:arm64
                 # The cross compilers of the architecture matrix.
                 g++-i686-linux-gnu g++-arm-linux-gnueabi g++-powerpc64le-linux-gnu
                 g++-s390x-linux-gnu g++-mips64el-linux-gnuabi64 g++-riscv64-linux-gnu) ;;
    *) echo "deps.sh: unknown job '$job'" >&2; exit 2 ;;
  esac
done

# The foreign architectures the missing packages are for (name:arch).
foreign_architectures() {
  printf '%s\n' "${missing[@]}" | sed -n 's/.*:\(.*\)/\1/p' | grep -vx "$host_arch" | sort -u
}

missing=()
for package in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$package" 2>/dev/null || true)
  [ "$status" = "install ok installed" ] || missing+=("$package")
done
[ ${#missing[@]} -eq 0 ] && exit 0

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
for arch in $(foreign_architectures); do
  dpkg --print-foreign-architectures | grep -qx "$arch" || dpkg --add-architecture "$arch"
done
apt-get update -qq
apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
