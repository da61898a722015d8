#!/bin/bash
# SPDX-License-Identifier: MIT
# Which archive a commit makes, from the history alone: no tag is read.
#  - Release X.Y.Z is the commit that set X.Y.Z in src/include/zure_string.h
#    (KAVO_STRING_VERSION_*) and whose CHANGELOG.md has [X.Y.Z] as its top
#    entry (an empty [Unreleased] heading above it aside).
#  - A commit that scripts/work_tree_commit.sh makes of a work tree being
#    changed is never a release, even one that sets a new version: the
#    release is the commit that goes onto main.
#  - Every other commit is a snapshot past the header's version, named as
#    Debian names upstream snapshots: X.Y.Z+gitYYYYMMDD.CCCCCCC, the commit's
#    date in UTC and the first seven digits of its id, so that the name is
#    the same in every clone. dpkg sorts it after X.Y.Z and before the next
#    release.
# A shallow clone answers where the history it holds decides; where the
# answer lies beyond it, this says so, names the command that deepens the
# clone, and fails.
#
# usage: scripts/release_version.sh [REVISION]
#          "release X.Y.Z COMMIT" or "snapshot VERSION COMMIT" for REVISION
#        scripts/release_version.sh --release X.Y.Z [REVISION]
#          the commit of release X.Y.Z in REVISION's history
# REVISION is HEAD where none is given.
set -euo pipefail
usage() {
  echo "usage: scripts/release_version.sh [REVISION]"
  echo "       scripts/release_version.sh --release X.Y.Z [REVISION]"
  echo "  whether REVISION (HEAD) is a release or a snapshot, and its version;"
  echo "  or the commit of release X.Y.Z, found from the history without tags"
}
tree=$(cd "$(dirname "$0")/.." && pwd)
header=src/include/zure_string.h
git_tree() { git -C "$tree" "$@"; }

# header_version COMMIT: the version the commit's header defines, or nothing.
header_version() {
  git_tree show "$1:$header" 2>/dev/null |
    sed -n 's/^#define KAVO_STRING_VERSION_\(MAJOR\|MINOR\|PATCH\) \+\([0-9]\+\)$/\2/p' | paste -sd.
}

# changelog_top COMMIT: the version in brackets of the commit's CHANGELOG.md
# top entry; an [Unreleased] heading with nothing under it is passed over.
# awk reads to the end: leaving early would kill git show with SIGPIPE, which
# pipefail turns into a failure.
changelog_top() {
  git_tree show "$1:CHANGELOG.md" 2>/dev/null | awk '
    done { next }
    /^## \[/ { if (heading != "" && (heading != "Unreleased" || body)) { print heading; done = 1; next }
               heading = $0; sub(/^## \[/, "", heading); sub(/\].*/, "", heading); body = 0; next }
    heading != "" && NF { body = 1 }
    END { if (!done && heading != "") print heading }'
}

# work_tree_commit COMMIT: whether scripts/work_tree_commit.sh made it.
work_tree_commit() { [ "$(git_tree log -1 --format=%ce "$1")" = work-tree@localhost ]; }

# Where a shallow clone's history stops: the commits whose parents it lacks.
shallow_file=$(git_tree rev-parse --git-path shallow)
case $shallow_file in /*) ;; *) shallow_file=$tree/$shallow_file ;; esac
is_boundary() { [ -f "$shallow_file" ] && grep -qx "$1" "$shallow_file"; }
deepen_hint() {
  echo "  the clone's history stops at $1; deepen it (git -C $tree fetch --unshallow," >&2
  echo "  or --deepen=N) and run this again" >&2
}

# release_commit VERSION START: the commit of release VERSION in START's
# history. Returns 1 where there is none (the message says why), 2 where a
# shallow clone cuts the history before the answer.
release_commit() {
  local wanted=$1 start=$2 commit parent_version top
  while read -r commit; do
    [ "$(header_version "$commit")" = "$wanted" ] || continue
    if is_boundary "$commit"; then
      echo "release_version.sh: whether $commit set $wanted, or a commit before it, cannot be seen:" >&2
      deepen_hint "$commit"
      return 2
    fi
    parent_version=
    git_tree rev-parse -q --verify "$commit^" >/dev/null && parent_version=$(header_version "$commit^")
    [ "$parent_version" != "$wanted" ] || continue
    if work_tree_commit "$commit"; then
      echo "release_version.sh: $wanted is set by $commit, a commit of a work tree being changed," \
           "not a release" >&2
      return 1
    fi
    top=$(changelog_top "$commit")
    if [ "$top" = "$wanted" ]; then
      echo "$commit"
      return 0
    fi
    echo "release_version.sh: $commit sets $wanted in $header, but its CHANGELOG.md's top entry is" \
         "[${top:-none}]: $wanted was never released" >&2
    return 1
  done < <(git_tree rev-list "$start" -- "$header")
  if [ -f "$shallow_file" ]; then
    echo "release_version.sh: no commit of this shallow clone's history sets $wanted in $header" >&2
    deepen_hint "$(head -n 1 "$shallow_file")"
    return 2
  fi
  echo "release_version.sh: no commit in the history of $start sets $wanted in $header:" \
       "there is no release $wanted" >&2
  return 1
}

# commit_of REVISION: its full id, or a message and failure.
commit_of() {
  git_tree rev-parse -q --verify "$1^{commit}" ||
    { echo "release_version.sh: $tree has no commit $1" >&2; return 1; }
}

case ${1:-} in
  --help|-h) usage; exit 0 ;;
  --release)
    [ $# -eq 2 ] || [ $# -eq 3 ] || { usage >&2; exit 2; }
    [[ $2 =~ ^[0-9]+\.[0-9]+\.[0-9]+$ ]] ||
      { echo "release_version.sh: a release is named X.Y.Z, not '$2'" >&2; exit 2; }
    start=$(commit_of "${3:-HEAD}")
    release_commit "$2" "$start"
    exit ;;
  -*) usage >&2; exit 2 ;;
esac
[ $# -le 1 ] || { usage >&2; exit 2; }
commit=$(commit_of "${1:-HEAD}")
version=$(header_version "$commit")
[[ $version =~ ^[0-9]+\.[0-9]+\.[0-9]+$ ]] ||
  { echo "release_version.sh: $commit's $header names no version: '$version'" >&2; exit 1; }
# Only a commit whose changelog heads with its version can be its release.
if [ "$(changelog_top "$commit")" = "$version" ]; then
  status=0
  released=$(release_commit "$version" "$commit" 2>/dev/null) || status=$?
  [ $status -ne 2 ] || { release_commit "$version" "$commit" >/dev/null; exit 1; }
  if [ "$released" = "$commit" ]; then
    echo "release $version $commit"
    exit 0
  fi
fi
day=$(TZ=UTC git_tree log -1 --date=format-local:%Y%m%d --format=%cd "$commit")
echo "snapshot $version+git$day.${commit:0:7} $commit"
