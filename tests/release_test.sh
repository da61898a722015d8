#!/bin/bash
# SPDX-License-Identifier: MIT
# The release archive (scripts/release.sh), made from the work tree as it
# stands (scripts/work_tree_commit.sh):
#  - the same bytes from a shallow and a full clone, in folders of other
#    names, under another umask and time zone; SHA256SUMS holds its sum;
#  - a work tree with uncommitted changes is refused;
#  - it leaves out the CI job and debian/ and holds every other file of the
#    commit;
#  - unpacked outside any git repository, it configures, builds and passes
#    the test programs (no `script` test: those are the checkout's);
#  - every form of Debian revision packages the release, the orig tarball
#    being the archive itself, and configures the checkout; a changelog
#    whose version is not the header's is refused, naming both.
# usage: release_test.sh SOURCE_DIR
set -uo pipefail
source_dir=$1
work=$(mktemp -d)
trap '[ -n "${KEEP:-}" ] || rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
jobs=$(nproc)
# run LOG COMMAND...: the command's output goes to LOG, shown if it fails.
run() {
  local log=$1; shift
  "$@" >>"$log" 2>&1 && return 0
  tail -n 40 "$log"
  return 1
}
# Nothing here may find a repository above the folders it works in.
export GIT_CEILING_DIRECTORIES=$work

repo=$work/repo
"$source_dir/scripts/work_tree_commit.sh" "$repo" || { echo "FAIL: a commit of the work tree"; exit 1; }
version=$(sed -n 's/^#define KAVO_STRING_VERSION_\(MAJOR\|MINOR\|PATCH\) \+\([0-9]\+\)$/\2/p' \
            "$repo/src/include/zure_string.h" | paste -sd.)
archive=kavo-string-$version.tar.xz

echo "--- the same archive from a shallow and a full clone"
git clone -q --depth 1 "file://$repo" "$work/shallow"
git clone -q "$repo" "$work/a/full/clone/of/kavo"
[ "$(git -C "$work/shallow" rev-list --count HEAD)" -eq 1 ] || fail "the shallow clone has history"
run "$work/release.log" "$work/shallow/scripts/release.sh" "$work/out-shallow" ||
  { echo "FAIL: release.sh in a shallow clone"; exit 1; }
(umask 0077 && TZ=Pacific/Chatham LC_ALL=C.UTF-8 \
   run "$work/release.log" "$work/a/full/clone/of/kavo/scripts/release.sh" "$work/out-full") ||
  fail "release.sh in a full clone"
cmp "$work/out-shallow/$archive" "$work/out-full/$archive" || fail "the two clones give different archives"
(cd "$work/out-shallow" && sha256sum --quiet -c SHA256SUMS) || fail "SHA256SUMS does not hold the archive's sum"
[ "$(awk '{ print $2 }' "$work/out-shallow/SHA256SUMS")" = "$archive" ] ||
  fail "SHA256SUMS lists: $(cat "$work/out-shallow/SHA256SUMS")"

echo "--- a work tree with uncommitted changes"
echo "// an edit" >>"$work/shallow/src/zure_string/zure_string.cpp"
output=$("$work/shallow/scripts/release.sh" "$work/out-dirty" 2>&1) && fail "release.sh took an uncommitted edit"
grep -q "changes that are not committed" <<<"$output" || fail "the refusal says: $output"
[ ! -e "$work/out-dirty/$archive" ] || fail "a refused release left an archive"

echo "--- what the archive holds"
tar -C "$work" -xJf "$work/out-shallow/$archive"
unpacked=$work/kavo-string-$version
[ -d "$unpacked" ] || { echo "FAIL: the archive does not unpack into kavo-string-$version/"; exit 1; }
[ "$(tar -tJf "$work/out-shallow/$archive" | cut -d/ -f1 | sort -u)" = "kavo-string-$version" ] ||
  fail "the archive holds entries outside kavo-string-$version/"
# The commit's files but the ones left out on purpose.
expected=$(git -C "$repo" ls-files | grep -Ev '^(\.ci/|debian/|\.gitattributes$|\.gitignore$)' | sort)
held=$(cd "$unpacked" && find . \( -type f -o -type l \) | sed 's|^\./||' | sort)
if [ "$held" != "$expected" ]; then
  fail "the archive's files differ from the commit's"
  diff <(echo "$expected") <(echo "$held") | sed -n 's/^[<>]/  &/p' | head
fi

echo "--- built and tested from the archive alone"
# Unoptimised: what matters is that every file the build and the test
# programs need is there.
if run "$work/unpacked.log" cmake -S "$unpacked" -B "$unpacked/build" -G Ninja -DCMAKE_BUILD_TYPE=None \
       -DCMAKE_C_FLAGS=-O0 -DCMAKE_CXX_FLAGS=-O0 -DKAVO_BUILD_TESTS=ON &&
   run "$work/unpacked.log" cmake --build "$unpacked/build" -j "$jobs"; then
  run "$work/unpacked.log" ctest --test-dir "$unpacked/build" -j "$jobs" -LE '^(script|huge)$' \
      --output-on-failure || fail "the test programs of the unpacked archive"
else
  fail "the unpacked archive does not configure or build"
fi

echo "--- what else names the version"
# The manual pages as built: the build fills the release into each title.
for page in "$unpacked"/docs/*.3; do
  title=$(gzip -dc "$unpacked/build/man/man3/$(basename "$page").gz" 2>/dev/null | grep -m1 '^\.TH ')
  grep -qF "\"libkavo_string $version\"" <<<"$title" || fail "$(basename "$page") as built has the title: $title"
done
# SECURITY.md names the major version whose newest release gets fixes.
majors=$(grep -o '[0-9][0-9]*\.x' "$repo/SECURITY.md" | sort -u | tr '\n' ' ')
[ "$majors" = "${version%%.*}.x " ] || fail "SECURITY.md names $majors, the version is $version"

echo "--- Debian revisions"
# Each case adds a changelog entry to a clone of the release, tagged as a
# release is, commits it, configures the stand-ins (which read the version
# as the project does) and makes the source package, whose orig tarball
# must be the release archive: the tag's, the same bytes as above.
# version|expectation: "packages", or "refused: TEXT" (configure's error,
# runs of blanks as one)
cases=(
  "$version-1|packages"
  "$version-1.1|packages"
  "$version-1+deb12u1|packages"
  "$version-1~bpo12+1|packages"
  "$version-1ubuntu1|packages"
  "1:$version-1|packages"
  "$version~rc1-1|refused: debian/changelog's newest entry packages version $version~rc1, but src/include/zure_string.h is version $version"
)
clone=$work/revisions
git clone -q "$repo" "$clone"
# The release's tag: every revision packages its archive.
git -C "$clone" tag -f "v$version" HEAD >/dev/null
for revision_case in "${cases[@]}"; do
  IFS='|' read -r debian_version expectation <<<"$revision_case"
  git -C "$clone" checkout -q --detach "$(git -C "$repo" rev-parse HEAD)"
  { printf 'kavo-string (%s) unstable; urgency=medium\n\n  * A revision.\n\n' "$debian_version"
    printf ' -- Kavo systems team <kavo-string@kavo-systems.com>  Mon, 14 Dec 2026 06:00:00 +0000\n\n'
    git -C "$repo" show HEAD:debian/changelog; } >"$clone/debian/changelog"
  git -C "$clone" -c user.name=test -c user.email=test@localhost commit -qam "$debian_version"
  build=$work/revision-build
  rm -rf "$build"
  status=0
  output=$(cmake -S "$clone/platform" -B "$build" 2>&1) || status=$?
  case $expectation in
    packages)
      [ $status -eq 0 ] || { fail "$debian_version does not configure: $(grep -A4 'CMake Error' <<<"$output")"; continue; }
      packages=$work/revision-packages
      if ! run "$work/revision.log" "$clone/scripts/debian_packages.sh" source "$packages"; then
        fail "$debian_version: no source package"
        continue
      fi
      dsc=$(ls "$packages"/*.dsc 2>/dev/null)
      [ "$(basename "$dsc")" = "kavo-string_${debian_version#*:}.dsc" ] || fail "$debian_version: source package $dsc"
      cmp -s "$packages/kavo-string_$version.orig.tar.xz" "$work/out-shallow/$archive" ||
        fail "$debian_version: the orig tarball is not the release archive" ;;
    refused:*)
      text=${expectation#refused: }
      [ $status -ne 0 ] || { fail "$debian_version configures"; continue; }
      error=$(sed -n '/CMake Error/,$p' <<<"$output" | tr -s ' \n' ' ')
      grep -qF -- "$text" <<<"$error" || fail "$debian_version: the error does not say '$text': $error"
      "$clone/scripts/debian_packages.sh" source "$work/refused-packages" >>"$work/revision.log" 2>&1 &&
        fail "$debian_version: a source package was made" ;;
  esac
done

echo "--- a new version configures again"
# A release edits the header and debian/changelog; the next build of a
# configured tree takes the new version.
version_tree=$work/version-tree
mkdir -p "$version_tree/cmake" "$version_tree/src/include" "$version_tree/debian"
cp "$repo/cmake/KavoVersion.cmake" "$version_tree/cmake/"
cp "$repo/src/include/zure_string.h" "$version_tree/src/include/"
cp "$repo/debian/changelog" "$version_tree/debian/"
printf '%s\n' 'cmake_minimum_required(VERSION 3.21)' 'include(cmake/KavoVersion.cmake)' \
  'project(version_tree VERSION ${KAVO_VERSION} LANGUAGES NONE)' \
  'file(WRITE ${PROJECT_BINARY_DIR}/version ${PROJECT_VERSION})' >"$version_tree/CMakeLists.txt"
if run "$work/version-tree.log" cmake -S "$version_tree" -B "$work/build-version" -G Ninja &&
   run "$work/version-tree.log" cmake --build "$work/build-version"; then
  sed -i 's/^\(#define KAVO_STRING_VERSION_MAJOR\) .*/\1 9/; s/^\(#define KAVO_STRING_VERSION_MINOR\) .*/\1 8/
          s/^\(#define KAVO_STRING_VERSION_PATCH\) .*/\1 7/' "$version_tree/src/include/zure_string.h"
  { printf 'kavo-string (9.8.7-1) unstable; urgency=medium\n\n  * A release.\n\n'
    printf ' -- Kavo systems team <kavo-string@kavo-systems.com>  Mon, 14 Dec 2026 06:00:00 +0000\n\n'
    cat "$repo/debian/changelog"; } >"$version_tree/debian/changelog"
  run "$work/version-tree.log" cmake --build "$work/build-version" || fail "the build after a new version"
  [ "$(cat "$work/build-version/version")" = 9.8.7 ] ||
    fail "a new version in the header did not make the build configure again with it"
else
  fail "a project reading its version from the header"
fi

[ $failures -eq 0 ] && echo "release archive ok"
exit $((failures > 0))
