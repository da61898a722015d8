#!/bin/bash
# SPDX-License-Identifier: MIT
# Builds the libraries for the x86_64 host, for 32-bit ARM (armhf) and for
# 64-bit ARM (arm64), runs the example program on all three (the ARM builds
# under qemu-user) and makes the Debian packages with dpkg-buildpackage
# (scripts/debian_packages.sh): natively for amd64, cross for armhf and
# arm64. No test is built here: scripts/test.sh builds and runs the suites
# in the same build folders.
set -euo pipefail
usage() {
  echo "usage: scripts/build.sh"
  echo "  the libraries, the example and the Debian packages for the host, armhf and arm64"
  echo "  As root it installs the packages it needs with apt-get, adding armhf and arm64 as"
  echo "  dpkg architectures for some of them (docs/development.md says how to remove them)."
}
case $# in
  0) ;;
  1) case $1 in
       --help|-h) usage; exit 0 ;;
       *) usage >&2; exit 2 ;;
     esac ;;
  *) usage >&2; exit 2 ;;
esac
cd "$(dirname "$0")/.."
scripts/deps.sh build
jobs=$(nproc)
presets=(host armhf arm64)
for preset in "${presets[@]}"; do
  # Each build's ninja lines look alike: the header tells them apart.
  echo "--- build: $preset (cmake --preset $preset)"
  # The tests are said every time: the cache keeps what the last configure,
  # perhaps scripts/test.sh's, chose.
  cmake --preset "$preset" -DKAVO_BUILD_TESTS=OFF >/dev/null
  cmake --build --preset "$preset" -j "$jobs"
done
# The packages are made from a commit, as the release archive is
# (scripts/release.sh): HEAD, or where the work tree has changes that are
# not committed, a commit of it in a clone under build/.
package_tree=.
if [ -n "$(git status --porcelain --untracked-files=normal)" ]; then
  echo "--- the work tree has changes that are not committed: the Debian packages are made from a"
  echo "    commit of it as it stands in build/work-tree (scripts/work_tree_commit.sh), not from HEAD"
  package_tree=build/work-tree
  scripts/work_tree_commit.sh "$package_tree"
fi
# dpkg-buildpackage's own log goes to a file beside the packages; the
# last lines are shown if it fails.
for preset in "${presets[@]}"; do
  case $preset in host) arch=$(dpkg --print-architecture) ;; *) arch=$preset ;; esac
  mkdir -p "build/$preset/packages"
  log=build/$preset/packages/dpkg-buildpackage.log
  echo "--- Debian packages for $arch (dpkg-buildpackage, log in $log)"
  "$package_tree/scripts/debian_packages.sh" --snapshot "$arch" "build/$preset/packages" >"$log" 2>&1 ||
    { tail -n 40 "$log"; exit 1; }
done

echo
echo "=== demonstration (examples/demo.c), host"
build/host/examples/kavo_string_demo
echo "=== the same on armhf, under qemu-arm"
cmake/qemu-run arm-linux-gnueabihf build/armhf/examples/kavo_string_demo
echo "=== the same on arm64, under qemu-aarch64"
cmake/qemu-run aarch64-linux-gnu build/arm64/examples/kavo_string_demo

echo
echo "Libraries:"
for preset in "${presets[@]}"; do
  ls -1 "$PWD"/build/$preset/lib/lib*.so
done
echo "Debian packages:"
for preset in "${presets[@]}"; do
  ls -1 "$PWD"/build/$preset/packages/*.deb
done
