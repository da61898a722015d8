#!/bin/bash
# SPDX-License-Identifier: MIT
# Makes the Debian packages for ARCH twice with dpkg-buildpackage
# (scripts/debian_packages.sh), from two clones of the work tree as it
# stands (scripts/work_tree_commit.sh), one shallow, in folders of different
# depth and name, the second with another umask, time zone and locale, and
# compares the files: every .deb, the -dbgsym packages among them, must be
# the same bytes, and so must the orig tarballs, which are the release
# archive. SOURCE_DATE_EPOCH is dpkg's, from debian/changelog.
# usage: reproducible_test.sh SOURCE_DIR ARCH
set -euo pipefail
source_dir=$1 arch=$2
# shellcheck source=tests/require.sh
. "$source_dir/tests/require.sh"
require git:git dpkg-buildpackage:dpkg-dev dh:debhelper xz:xz-utils
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"$source_dir/scripts/work_tree_commit.sh" "$work/repo"
# build FOLDER CLONE OPTIONS...
build() {
  local tree=$1; shift
  mkdir -p "$tree"
  git clone -q "$@" "file://$work/repo" "$tree/source"
  "$tree/source/scripts/debian_packages.sh" --snapshot "$arch" "$tree/packages" >"$tree/log" 2>&1 ||
    { tail -n 40 "$tree/log"; echo "FAIL: dpkg-buildpackage in $tree"; exit 1; }
}
first=$work/a/kavo
second=$work/second/checkout/of/libkavo_string
build "$first" --depth 1
(umask 0002 && TZ=Pacific/Chatham LC_ALL=C.UTF-8 build "$second")

failures=0
count=0
# The orig tarball comes with the native build only.
shopt -s nullglob
for package in "$first"/packages/*.deb "$first"/packages/*.orig.tar.*; do
  name=$(basename "$package")
  other=$second/packages/$name
  count=$((count + 1))
  [ -f "$other" ] || { echo "FAIL: $name built only once"; failures=$((failures + 1)); continue; }
  cmp -s "$package" "$other" && continue
  echo "FAIL: $name differs: $(sha256sum <"$package" | cut -c1-16) against $(sha256sum <"$other" | cut -c1-16)"
  failures=$((failures + 1))
  # What differs, for the log.
  [ "${name%.deb}" != "$name" ] || continue
  for side in 1 2; do
    file=$package
    [ $side = 2 ] && file=$other
    dpkg-deb -R "$file" "$work/$name.$side"
  done
  diff -r --no-dereference "$work/$name.1" "$work/$name.2" | head -5 || true
done
[ "$count" -gt 0 ] || { echo "FAIL: no package made for $arch"; exit 1; }
[ $failures -eq 0 ] && echo "two builds in different folders: $count identical packages for $arch"
exit $((failures > 0))
