#!/bin/bash
# SPDX-License-Identifier: MIT
# A clone of this checkout into DEST_DIR whose HEAD holds the work tree as it
# stands: the files git lists (tracked ones as edited, and new ones, but not
# what .gitignore names nor what was deleted), committed on top of HEAD
# where they differ from it. So the scripts that take a commit
# (scripts/release.sh, scripts/debian_packages.sh) can make and test a tree
# that is being changed, from DEST_DIR; in a clean checkout DEST_DIR's HEAD
# is HEAD itself. The commit carries HEAD's time and a fixed author, so the
# same work tree gives the same commit, and the same archive, every time.
# That author marks it as a commit of a work tree: scripts/release_version.sh
# never takes it for a release, even where it sets a new version.
#
# usage: scripts/work_tree_commit.sh DEST_DIR
set -euo pipefail
[ $# -eq 1 ] && [ "${1#-}" = "$1" ] || { echo "usage: scripts/work_tree_commit.sh DEST_DIR" >&2; exit 2; }
dest=$1
tree=$(cd "$(dirname "$0")/.." && pwd)
git -C "$tree" rev-parse --verify -q HEAD >/dev/null ||
  { echo "work_tree_commit.sh: $tree is not a git checkout with a commit" >&2; exit 1; }
rm -rf "$dest"
git clone -q --no-checkout "$tree" "$dest"
git -C "$dest" checkout -q --detach "$(git -C "$tree" rev-parse HEAD)"
(cd "$dest" && git ls-files -z | xargs -0 rm -f)
(cd "$tree" && git ls-files -z --cached --others --exclude-standard |
   while IFS= read -r -d '' file; do
     if [ -e "$file" ] || [ -L "$file" ]; then printf '%s\0' "$file"; fi
   done | tar --null -T - -cf -) | tar -C "$dest" -xf -
git -C "$dest" add -A
if ! git -C "$dest" diff --cached --quiet; then
  date=$(git -C "$tree" log -1 --format=%cI HEAD)
  GIT_AUTHOR_NAME="work tree" GIT_AUTHOR_EMAIL=work-tree@localhost GIT_AUTHOR_DATE=$date \
  GIT_COMMITTER_NAME="work tree" GIT_COMMITTER_EMAIL=work-tree@localhost GIT_COMMITTER_DATE=$date \
    git -C "$dest" -c commit.gpgsign=false commit -q --no-verify -m "The work tree as it stands"
fi
