#!/bin/bash
# SPDX-License-Identifier: MIT
# Builds the Debian packages as Debian's builders build them, and tests them
# as installed:
#  - the source package of this tree as committed (scripts/debian_packages.sh
#    --snapshot source): past a release, a snapshot's;
#  - for each release, sbuild in unshare mode in a clean root unpacked from
#    an mmdebstrap tarball (variant buildd): natively for amd64 with the test
#    programs run (dh_auto_test), and cross for armhf and arm64 (--host,
#    build profiles cross and nocheck); lintian of that release on each
#    build's .changes, every warning an error;
#  - autopkgtest (debian/tests) on the native packages, in another clean
#    root of the same release (autopkgtest-virt-unshare).
# Not part of the test command: it downloads the releases' build roots and
# packages.
#
# usage: scripts/sbuild.sh [12|bookworm|13|trixie ...]   (default: 12 13)
# The tarballs are made once per release and kept in KAVO_SBUILD_CACHE
# (default /var/cache/kavo-sbuild). Packages, logs and a summary go to
# build/sbuild/<release>/<arch> and build/sbuild/summary.txt.
#
# sbuild's unshare mode maps the user's subordinate IDs into the root: a
# user without a range in /etc/subuid and /etc/subgid is given one (as root)
# or told to ask for one.
set -euo pipefail
cd "$(dirname "$0")/.."

releases=()
for release in "${@:-12 13}"; do
  for word in $release; do
    case $word in
      12|bookworm) releases+=(bookworm) ;;
      13|trixie)   releases+=(trixie) ;;
      *) echo "usage: $0 [12|bookworm|13|trixie ...]" >&2; exit 2 ;;
    esac
  done
done
native=$(dpkg --print-architecture)
architectures=("$native" armhf arm64)
cache=${KAVO_SBUILD_CACHE:-/var/cache/kavo-sbuild}
out=$PWD/build/sbuild
mirror=http://deb.debian.org/debian

needed=()
for tool in sbuild:sbuild mmdebstrap:mmdebstrap newuidmap:uidmap autopkgtest:autopkgtest \
            dh:debhelper dpkg-buildpackage:dpkg-dev; do
  command -v "${tool%%:*}" >/dev/null || needed+=("${tool#*:}")
done
if [ ${#needed[@]} -gt 0 ]; then
  [ "$(id -u)" -eq 0 ] || { echo "$0: install ${needed[*]} first" >&2; exit 1; }
  apt-get update
  DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${needed[@]}"
fi
user=$(id -un)
for file in /etc/subuid /etc/subgid; do
  grep -q "^$user:" "$file" 2>/dev/null && continue
  [ "$(id -u)" -eq 0 ] || { echo "$0: $user has no range in $file" >&2; exit 1; }
  echo "$user:1000000:65536" >>"$file"
done

rm -rf "$out"
mkdir -p "$out" "$cache"
echo "--- the source package"
scripts/debian_packages.sh --snapshot source "$out/source" >"$out/source.log" 2>&1 ||
  { tail -n 30 "$out/source.log"; exit 1; }
dsc=$(ls "$out"/source/*.dsc)
# sbuild names the changelog's distribution in the .changes file, which
# lintian holds against the changelog; the root's release is its tarball's.
# The version is the source package's: a snapshot's past a release.
distribution=$(dpkg-parsechangelog -SDistribution)
version=$(sed -n 's/^Version: //p' "$dsc")

summary=$out/summary.txt
: >"$summary"
status=0
# record RELEASE WHAT RESULT SECONDS
record() {
  printf '%-9s %-24s %-7s %3d min %02d s\n' "$1" "$2" "$3" $(($4 / 60)) $(($4 % 60)) | tee -a "$summary"
}
for release in "${releases[@]}"; do
  tarball=$cache/$release-$native-buildd.tar
  if [ ! -s "$tarball" ]; then
    echo "--- making the $release build root (mmdebstrap, buildd) into $tarball"
    # apt-utils: the root's own apt solver, which sbuild's cross resolver
    # calls; without it sbuild copies in this machine's, which runs only
    # on this machine's release.
    mmdebstrap --variant=buildd --mode=root --format=tar --skip=output/mknod --include=apt-utils \
      --aptopt='Acquire::Check-Valid-Until "false"' \
      "$release" "$tarball.part" "deb $mirror $release main" "deb $mirror $release-updates main" \
      "deb http://deb.debian.org/debian-security $release-security main"
    mv "$tarball.part" "$tarball"
  fi
  for arch in "${architectures[@]}"; do
    dir=$out/$release/$arch
    mkdir -p "$dir"
    options=(--chroot-mode=unshare --chroot="$tarball" --dist="$distribution" --no-arch-all
             --no-source-only-changes --no-run-piuparts --no-run-autopkgtest --build-dir="$dir"
             --run-lintian --lintian-opts="--fail-on=error,warning")
    if [ "$arch" = "$native" ]; then
      options+=(--arch="$arch")
      what="sbuild $arch"
    else
      options+=(--host="$arch" --profiles=cross,nocheck)
      what="sbuild $arch (cross)"
    fi
    echo "--- $release: $what"
    start=$(date +%s)
    result=ok
    sbuild "${options[@]}" "$dsc" >"$dir/sbuild.out" 2>&1 || result=FAILED
    log=$dir/kavo-string_${version}_$arch.build
    # sbuild reports lintian's verdict in its summary, not in its status.
    grep -q '^Lintian: pass' "$log" 2>/dev/null || result=FAILED
    [ $result = ok ] || { status=1; tail -n 30 "$dir/sbuild.out"; }
    record "$release" "$what" "$result" $(($(date +%s) - start))
  done
  echo "--- $release: autopkgtest"
  dir=$out/$release/$native
  start=$(date +%s)
  result=ok
  # The root's package lists are fetched first (--apt-upgrade): mmdebstrap
  # leaves none, and the tests' dependencies come from the archive.
  autopkgtest --apt-upgrade --output-dir="$dir/autopkgtest" "$dsc" "$dir"/*.deb -- \
    unshare --release="$release" --arch="$native" --tarball="$tarball" >"$dir/autopkgtest.out" 2>&1 ||
    result=FAILED
  [ $result = ok ] || { status=1; tail -n 30 "$dir/autopkgtest.out"; }
  record "$release" "autopkgtest $native" "$result" $(($(date +%s) - start))
done
echo "--- summary ($summary)"
cat "$summary"
exit $status
