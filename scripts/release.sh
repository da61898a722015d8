#!/bin/bash
# SPDX-License-Identifier: MIT
# Makes the archive of a commit, the one every distribution builds from,
# with its checksum and device recipes that fetch it. Into OUT_DIR go:
#  - kavo-string-<version>.tar.xz, unpacking into kavo-string-<version>/:
#    the commit's files as `git archive` writes them, less what
#    .gitattributes marks export-ignore (the CI job, and debian/, which
#    Debian ships in a tarball of its own beside this one as its orig);
#  - SHA256SUMS, its checksum;
#  - buildroot/, a BR2_EXTERNAL tree, and meta-kavo-string/, an
#    OpenEmbedded layer: contrib/'s packages and recipes, fetching the
#    archive from the release address and checking it against its checksum.
# Which commit, and under which name (scripts/release_version.sh, from the
# history alone, without tags):
#  - release X.Y.Z is the commit that set X.Y.Z in zure_string.h and heads
#    CHANGELOG.md with it: its archive is kavo-string-X.Y.Z.tar.xz, and
#    `release.sh OUT_DIR X.Y.Z` makes those same bytes from any later commit;
#  - any other commit makes a snapshot, named apart as Debian names
#    upstream snapshots: kavo-string-X.Y.Z+gitYYYYMMDD.CCCCCCC.tar.xz, X.Y.Z
#    being the release it follows. The snapshot also holds SNAPSHOT_VERSION,
#    that version, which its build puts into the pkg-config files and its
#    Debian packages (CMake's own version stays X.Y.Z: it takes numbers
#    only).
#
# The bytes depend on the commit alone: the entries carry the commit's time,
# git's own owners and modes, and the commit's id in the pax header; xz
# compresses in one thread (-6, no multithreaded blocks). Any clone, shallow
# or full, and either git's configuration give the same archive. A shallow
# clone that lacks the history a release needs is told how to deepen it.
# Of HEAD, a work tree with changes that are not committed is refused: they
# would not be in the archive. REVISION makes the archive of that commit
# instead, whatever the work tree holds.
#
# usage: scripts/release.sh OUT_DIR [X.Y.Z|REVISION]
set -euo pipefail
usage() {
  echo "usage: scripts/release.sh OUT_DIR [X.Y.Z|REVISION]"
  echo "  the archive of HEAD (of release X.Y.Z, of REVISION), SHA256SUMS and device recipes fetching it:"
  echo "  a release's archive at its release commit, a snapshot named apart at any other"
}
case ${1:-} in
  --help|-h) usage; exit 0 ;;
  ''|-*) usage >&2; exit 2 ;;
esac
[ $# -eq 1 ] || [ $# -eq 2 ] || { usage >&2; exit 2; }
out=$1 wanted=${2:-HEAD}
tree=$(cd "$(dirname "$0")/.." && pwd)
# The address releases are published at (debian/copyright's Source).
site=https://kavo-systems.com/kavo-string/releases

if [[ $wanted =~ ^[0-9]+\.[0-9]+\.[0-9]+$ ]]; then
  revision=$("$tree/scripts/release_version.sh" --release "$wanted") || exit 1
  kind=release version=$wanted
else
  identity=$("$tree/scripts/release_version.sh" "$wanted") || exit 1
  read -r kind version revision <<<"$identity"
  if [ "$wanted" = HEAD ]; then
    changes=$(git -C "$tree" status --porcelain --untracked-files=normal)
    if [ -n "$changes" ]; then
      echo "release.sh: the work tree has changes that are not committed; a release is made from a commit," >&2
      echo "so commit them (or stash them) first:" >&2
      head -n 20 <<<"$changes" >&2
      exit 1
    fi
  fi
fi
if [ "$kind" = release ]; then
  echo "release $version: commit $revision"
else
  released=${version%%+*}
  echo "snapshot $version: commit $revision, which is not release $released;"
  echo "  release $released's own archive: scripts/release.sh OUT_DIR $released"
fi

# git as the release needs it, whatever the user's configuration says of
# line endings and archive modes.
git_clean() { git -C "$tree" -c core.autocrlf=false -c core.eol=lf -c tar.umask=0022 "$@"; }

name=kavo-string-$version
archive=$name.tar.xz
# A snapshot says which it is in a file of its own, for the build to read.
contents=(--prefix="$name/")
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
if [ "$kind" = snapshot ]; then
  echo "$version" >"$scratch/SNAPSHOT_VERSION"
  chmod 0644 "$scratch/SNAPSHOT_VERSION"
  contents+=(--add-file="$scratch/SNAPSHOT_VERSION")
fi

mkdir -p "$out"
out=$(cd "$out" && pwd)
rm -rf "${out:?}/$archive" "$out/SHA256SUMS" "$out/buildroot" "$out/meta-kavo-string"
git_clean archive --format=tar "${contents[@]}" "$revision" | xz -6 --threads=1 -c >"$out/$archive"
(cd "$out" && sha256sum "$archive" >SHA256SUMS)
sum=$(cut -d' ' -f1 "$out/SHA256SUMS")
echo "$out/$archive"
echo "sha256 $sum"

# The recipes, from the commit's contrib/.
contrib=$scratch/contrib
mkdir "$contrib"
git_clean archive --format=tar "$revision" contrib | tar -C "$contrib" -xf -

# replace_sources FILE TEXT: FILE with its block of lines from "# The
# sources:" to the next empty line replaced by TEXT.
replace_sources() {
  local file=$1 text=$2
  grep -q '^# The sources:' "$file" || { echo "release.sh: $file has no '# The sources:' block" >&2; exit 1; }
  awk -v text="$text" '
    /^# The sources:/ { print text; skipping = 1; next }
    skipping && /^$/   { skipping = 0 }
    !skipping' "$file" >"$file.new"
  mv "$file.new" "$file"
}

# Buildroot: every package takes the archive; the stand-ins take it from
# kavo-string's download folder (_DL_SUBDIR), so that it is fetched once.
buildroot=$out/buildroot
cp -r "$contrib/contrib/buildroot" "$buildroot"
for makefile in "$buildroot"/package/*/*.mk; do
  package=$(basename "$makefile" .mk)
  variable=$(tr 'a-z-' 'A-Z_' <<<"$package")
  text="# The sources: $kind $version's archive, checked against $package.hash.
${variable}_VERSION = $version
${variable}_SOURCE = kavo-string-\$(${variable}_VERSION).tar.xz
${variable}_SITE = $site"
  [ "$package" = kavo-string ] || text+="
${variable}_DL_SUBDIR = kavo-string"
  replace_sources "$makefile" "$text"
  hash=${makefile%.mk}.hash
  { echo "# From $site/SHA256SUMS"
    echo "sha256  $sum  $archive"
    cat "$hash"; } >"$hash.new"
  mv "$hash.new" "$hash"
done
replace_sources "$buildroot/external.mk" "# The sources: $kind $version's archive."
sed -i "s|^desc: .*|desc: libkavo_string $version and stand-ins for its platform, from the release archive|" \
  "$buildroot/external.desc"

# OpenEmbedded: the recipes named with the version, which gives PV; the
# archive unpacked into \${BP}, which is S in every series the layer supports.
layer=$out/meta-kavo-string
cp -r "$contrib/contrib/openembedded" "$layer"
for recipe in "$layer"/recipes-*/*/*.bb; do
  mv "$recipe" "${recipe%.bb}_$version.bb"
done
replace_sources "$layer/recipes-support/kavo-string/kavo-string-source.inc" \
  "# The sources: $kind $version's archive, unpacked into \${BP}, which is S in
# every series the layer supports.
SRC_URI = \"$site/kavo-string-\${PV}.tar.xz;subdir=\${BP};striplevel=1\"
SRC_URI[sha256sum] = \"$sum\""
echo "$buildroot"
echo "$layer"
