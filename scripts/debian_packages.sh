#!/bin/bash
# SPDX-License-Identifier: MIT
# Makes the Debian packages from this source tree with dpkg-buildpackage
# (debian/), as Debian builds them:
#  - for the machine's own architecture: the source package (.dsc, the orig
#    and debian tarballs) and the binary packages;
#  - for another (armhf, arm64): the binary packages, cross-built with
#    -a ARCH and the build profiles cross and nocheck;
#  - for ARCH "source": the source package alone.
# Into OUT_DIR go the .deb files (the -dbgsym packages among them), the
# .changes and .buildinfo files and the source package. The test programs
# are built and run (dh_auto_test) only with --check, in a native build.
#
# usage: scripts/debian_packages.sh [--check] ARCH|source OUT_DIR
#
# The build runs in OUT_DIR/source/kavo-string-<version>: the release
# archive (scripts/release.sh), which is the orig tarball as it stands,
# unpacked, with the commit's debian/ added. The archive is the release's,
# made from its tag v<version>, where HEAD differs from that tag in debian/
# alone (a new Debian revision packages the same orig tarball, as Debian's
# archive requires); otherwise it is HEAD's. A work tree with changes that
# are not committed is refused, as the release command refuses it.
# SOURCE_DATE_EPOCH is left to dpkg, which takes it from the newest
# debian/changelog entry.
set -euo pipefail
check=no
if [ "${1:-}" = --check ]; then
  check=yes
  shift
fi
[ $# -eq 2 ] || { echo "usage: $0 [--check] ARCH|source OUT_DIR" >&2; exit 2; }
arch=$1 out=$2
tree=$(cd "$(dirname "$0")/.." && pwd)
native=$(dpkg --print-architecture)

# [epoch:]upstream-revision: the file names carry neither the epoch nor,
# for the orig tarball, the revision.
version=$(dpkg-parsechangelog -l "$tree/debian/changelog" -SVersion)
file_version=${version#*:}
upstream=${file_version%-*}
mkdir -p "$out"
out=$(cd "$out" && pwd)
staging=$out/source
rm -rf "$staging"
mkdir -p "$staging"
release=HEAD
if git -C "$tree" rev-parse --verify -q "v$upstream^{commit}" >/dev/null &&
   git -C "$tree" diff --quiet "v$upstream" HEAD -- . ':(exclude)debian'; then
  release=v$upstream
fi
changes=$(git -C "$tree" status --porcelain --untracked-files=normal)
if [ -n "$changes" ]; then
  echo "$0: the work tree has changes that are not committed; the packages are made from a commit:" >&2
  head -n 20 <<<"$changes" >&2
  exit 1
fi
echo "The orig tarball: the release archive of $release"
"$tree/scripts/release.sh" "$staging/release" "$release" >/dev/null
archive=$staging/release/kavo-string-$upstream.tar.xz
if [ ! -f "$archive" ]; then
  echo "$0: debian/changelog packages $upstream, but the release is $(cd "$staging/release" && ls kavo-string-*.tar.xz)" >&2
  exit 1
fi
source_dir=$staging/kavo-string-$upstream
cp "$archive" "$staging/kavo-string_$upstream.orig.tar.xz"
tar -C "$staging" -xf "$archive"
# debian/ as committed (the tree is clean), which the archive leaves out.
(cd "$tree" && git ls-files -z debian | tar --null -T - -cf -) | tar -C "$source_dir" -xf -
rm -rf "$staging/release"

options=(-us -uc -J"$(nproc)")
if [ "$arch" = source ]; then
  # The source package alone, for builders that build it in a root of their
  # own (scripts/sbuild.sh): its build dependencies need not be here.
  options+=(--build=source -d -sa)
elif [ "$arch" = "$native" ]; then
  # -sa: the .changes lists the orig tarball whatever the Debian revision,
  # so that it names the whole source package.
  options+=(--build=full -sa)
  if [ $check = no ]; then
    options+=(-Pnocheck)
    export DEB_BUILD_OPTIONS="nocheck ${DEB_BUILD_OPTIONS:-}"
  fi
else
  [ $check = no ] || { echo "$0: --check runs only in a native build" >&2; exit 2; }
  options+=(--build=any -a"$arch" -Pcross,nocheck)
  export DEB_BUILD_OPTIONS="nocheck ${DEB_BUILD_OPTIONS:-}"
fi
unset SOURCE_DATE_EPOCH
(cd "$source_dir" && dpkg-buildpackage "${options[@]}")

# The build's products, by the names the .changes file lists.
changes=$staging/kavo-string_${file_version}_$arch.changes
[ -f "$changes" ] || { echo "$0: dpkg-buildpackage made no $changes" >&2; exit 1; }
rm -f "$out"/*.deb "$out"/*.changes "$out"/*.buildinfo "$out"/*.dsc "$out"/*.tar.*
files=$(sed -n '/^Files:/,/^[^ ]/s/^ [0-9a-f]\{32\} [0-9]* [^ ]* [^ ]* //p' "$changes")
for file in $files "$(basename "$changes")"; do
  mv "$staging/$file" "$out/"
done
rm -rf "$staging"
