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
# usage: scripts/debian_packages.sh [--check] [--snapshot] ARCH|source OUT_DIR
#
# The build runs in OUT_DIR/source/kavo-string-<version>: an archive of
# scripts/release.sh, which is the orig tarball as it stands, unpacked, with
# the commit's debian/ added. Which archive:
#  - by default, the release that debian/changelog's newest entry packages:
#    revision X.Y.Z-N is release X.Y.Z's archive, made from X.Y.Z's release
#    commit whatever changed since, with this commit's debian/, as Debian
#    packages a new revision of the same orig tarball. A version that no
#    commit of the history released is refused;
#  - with --snapshot, the archive of HEAD: where HEAD is past a release, its
#    snapshot, packaged as X.Y.Z+gitYYYYMMDD.CCCCCCC-1 by an entry added on
#    top of debian/changelog (dated with the commit, so that the packages
#    are the same from every clone), so that the packages hold the code
#    they were built from under a version no release has.
# A work tree with changes that are not committed is refused, as the
# release command refuses it.
# SOURCE_DATE_EPOCH is left to dpkg, which takes it from the newest
# debian/changelog entry.
set -euo pipefail
usage() {
  echo "usage: scripts/debian_packages.sh [--check] [--snapshot] ARCH|source OUT_DIR"
  echo "  the Debian packages of the release debian/changelog names, or with --snapshot of HEAD"
}
check=no snapshot=no
while [ $# -gt 0 ]; do
  case $1 in
    --check) check=yes ;;
    --snapshot) snapshot=yes ;;
    --help|-h) usage; exit 0 ;;
    -*) usage >&2; exit 2 ;;
    *) break ;;
  esac
  shift
done
[ $# -eq 2 ] || { usage >&2; exit 2; }
arch=$1 out=$2
tree=$(cd "$(dirname "$0")/.." && pwd)
native=$(dpkg --print-architecture)

changes=$(git -C "$tree" status --porcelain --untracked-files=normal)
if [ -n "$changes" ]; then
  echo "$0: the work tree has changes that are not committed; the packages are made from a commit:" >&2
  head -n 20 <<<"$changes" >&2
  exit 1
fi
# [epoch:]upstream-revision: the file names carry neither the epoch nor,
# for the orig tarball, the revision.
version=$(dpkg-parsechangelog -l "$tree/debian/changelog" -SVersion)
epoch=
case $version in *:*) epoch=${version%%:*}: ;; esac
file_version=${version#*:}
upstream=${file_version%-*}
kind=release
if [ $snapshot = yes ]; then
  identity=$("$tree/scripts/release_version.sh" HEAD) || exit 1
  read -r kind upstream commit <<<"$identity"
  file_version=$upstream-1
  [ "$kind" = release ] && file_version=${version#*:}
else
  # 2: a shallow clone that cannot tell, which release_version.sh has said.
  status=1
  [[ ! $upstream =~ ^[0-9]+\.[0-9]+\.[0-9]+$ ]] ||
    { status=0; "$tree/scripts/release_version.sh" --release "$upstream" >/dev/null || status=$?; }
  [ $status -ne 2 ] || exit 1
  if [ $status -ne 0 ]; then
    echo "$0: debian/changelog's newest entry packages upstream version $upstream, which no release" \
         "commit of this history made; a package of HEAD as it stands: --snapshot" >&2
    exit 1
  fi
fi
mkdir -p "$out"
out=$(cd "$out" && pwd)
staging=$out/source
rm -rf "$staging"
mkdir -p "$staging"
echo "The orig tarball: the archive of $kind $upstream"
wanted=$upstream
[ "$kind" = snapshot ] && wanted=HEAD
"$tree/scripts/release.sh" "$staging/release" "$wanted" >/dev/null
archive=$staging/release/kavo-string-$upstream.tar.xz
[ -f "$archive" ] || { echo "$0: scripts/release.sh made no $archive" >&2; exit 1; }
source_dir=$staging/kavo-string-$upstream
cp "$archive" "$staging/kavo-string_$upstream.orig.tar.xz"
tar -C "$staging" -xf "$archive"
# debian/ as committed (the tree is clean), which the archive leaves out.
(cd "$tree" && git ls-files -z debian | tar --null -T - -cf -) | tar -C "$source_dir" -xf -
rm -rf "$staging/release"
if [ "$kind" = snapshot ]; then
  # Dated with the commit, or a second after the entry below it where that
  # is newer: a changelog's dates only grow.
  entry=$source_dir/debian/changelog
  date=$(git -C "$tree" log -1 --format=%ct "$commit")
  below=$(dpkg-parsechangelog -l "$entry" -STimestamp)
  [ "$date" -gt "$below" ] || date=$((below + 1))
  { printf 'kavo-string (%s) %s; urgency=medium\n\n' "$epoch$file_version" \
      "$(dpkg-parsechangelog -l "$entry" -SDistribution)"
    printf '  * Snapshot past release %s, of commit\n    %s.\n\n' "${upstream%%+*}" "$commit"
    printf ' -- %s  %s\n\n' "$(dpkg-parsechangelog -l "$entry" -SMaintainer)" "$(LC_ALL=C date -u -R -d "@$date")"
    cat "$entry"; } >"$entry.new"
  mv "$entry.new" "$entry"
fi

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
