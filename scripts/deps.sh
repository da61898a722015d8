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
      packages+=(cmake make g++ gcc-arm-linux-gnueabihf g++-arm-linux-gnueabihf qemu-user
                 dpkg-dev) ;;
    test)
      packages+=(googletest libgtest-dev qemu-user locales binutils clang-14
                 libclang-rt-14-dev valgrind cppcheck clang-tidy-14 libbenchmark-dev
                 "libglib2.0-dev:$host_arch" pkg-config man-db groff-base python3
                 lintian abigail-tools
                 # GLib for armhf: the instruction counts compare against it.
                 libglib2.0-dev:armhf) ;;
    *) echo "deps.sh: unknown job '$job'" >&2; exit 2 ;;
  esac
done

missing=()
for package in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$package" 2>/dev/null || true)
  [ "$status" = "install ok installed" ] || missing+=("$package")
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -ne 0 ]; then
  echo "Missing packages; install them with:" >&2
  [[ " ${missing[*]}" == *:armhf* ]] && echo "  sudo dpkg --add-architecture armhf && sudo apt-get update" >&2
  echo "  sudo apt-get install ${missing[*]}" >&2
  exit 1
fi
echo "Installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
if [[ " ${missing[*]}" == *:armhf* ]] && ! dpkg --print-foreign-architectures | grep -qx armhf; then
  dpkg --add-architecture armhf
fi
apt-get update -qq
apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
