#!/bin/bash
# SPDX-License-Identifier: MIT
# The archives (scripts/release.sh) and the Debian source packages made from
# them, with the releases found from the history alone: no clone here has a
# tag.
#  - The work tree's archive (scripts/work_tree_commit.sh): past a release,
#    a snapshot named apart, X.Y.Z+gitYYYYMMDD.CCCCCCC, which dpkg sorts
#    between the release and the next; the same bytes from a shallow and a
#    full clone, in folders of other names, under another umask and time
#    zone; SHA256SUMS holds its sum; a work tree with uncommitted changes is
#    refused; it holds the commit's files but the CI job and debian/, and
#    a snapshot its SNAPSHOT_VERSION; unpacked outside any git repository,
#    it configures, builds and passes the test programs, and its pkg-config
#    files carry its version while CMake's stays X.Y.Z.
#  - Release X.Y.Z of the history, made from HEAD, is the same archive and
#    recipes as the release commit's own scripts/release.sh makes.
#  - A release made by docs/development.md's steps in a scratch copy, and
#    commits after it: in full and shallow clones, each commit's archive,
#    the release's from a later commit, the same bytes every time; a
#    shallow clone that cannot see the release says how to deepen it. The
#    release's edits not yet committed make a snapshot. Every form of
#    Debian revision of it packages the release's bytes with the later
#    commit's debian/; an upstream version never released, or not the
#    header's, is refused; --snapshot packages the later commit's snapshot.
#  - debian/watch, read by uscan through a proxy that serves the release
#    address's folder (tests/release_server.py): of a release, an older one
#    and a snapshot, it downloads the release, which SHA256SUMS holds.
#  - The release address is one: the Buildroot packages' SITE (make), the
#    OpenEmbedded SRC_URI (the recipe), the folder uscan read,
#    debian/copyright's Source, debian/upstream/metadata and every page
#    that names it.
# usage: release_test.sh SOURCE_DIR
set -uo pipefail
source_dir=$1
# shellcheck source=tests/require.sh
. "$source_dir/tests/require.sh"
require git:git xz:xz-utils dpkg-buildpackage:dpkg-dev dh:debhelper uscan:devscripts openssl:openssl \
        python3:python3 cmake:cmake ninja:ninja-build make:make
work=$(mktemp -d)
server=
trap '[ -z "$server" ] || kill "$server" 2>/dev/null; [ -n "${KEEP:-}" ] || rm -rf "$work"' EXIT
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
# Clones at a commit, not a branch, are the usual here.
export GIT_CONFIG_COUNT=1 GIT_CONFIG_KEY_0=advice.detachedHead GIT_CONFIG_VALUE_0=false
git_commit() { git -C "$1" -c user.name=test -c user.email=test@localhost -c commit.gpgsign=false commit -q "${@:2}"; }
header_version() {
  sed -n 's/^#define KAVO_STRING_VERSION_\(MAJOR\|MINOR\|PATCH\) \+\([0-9]\+\)$/\2/p' \
      "$1/src/include/zure_string.h" | paste -sd.
}

repo=$work/repo
"$source_dir/scripts/work_tree_commit.sh" "$repo" || { echo "FAIL: a commit of the work tree"; exit 1; }
# No tag helps: the releases are found from the history alone.
git -C "$repo" tag -l | xargs -r git -C "$repo" tag -d >/dev/null
version=$(header_version "$repo")
read -r kind archive_version commit < <("$repo/scripts/release_version.sh") ||
  { echo "FAIL: release_version.sh in a commit of the work tree"; exit 1; }
archive=kavo-string-$archive_version.tar.xz

echo "--- the work tree's archive: $kind $archive_version"
if [ "$kind" = snapshot ]; then
  day=$(TZ=UTC git -C "$repo" log -1 --date=format-local:%Y%m%d --format=%cd HEAD)
  [ "$archive_version" = "$version+git$day.${commit:0:7}" ] ||
    fail "the snapshot of $commit is named $archive_version"
  # Between the release it follows and the next, as a package's version
  # too, above every Debian revision of the release.
  major=${version%%.*} minor=${version#*.} minor=${minor%.*} patch=${version##*.}
  for order in "$version lt $archive_version" "$archive_version lt $version.1" \
               "$archive_version lt $major.$minor.$((patch + 1))" "$archive_version lt $major.$((minor + 1)).0" \
               "$archive_version lt $((major + 1)).0.0" "$archive_version-1 gt $version-9" \
               "$archive_version-1 gt $version-1+deb12u1"; do
    # shellcheck disable=SC2086
    dpkg --compare-versions $order || fail "dpkg does not sort $order"
  done
fi
git clone -q --depth 1 "file://$repo" "$work/shallow"
git clone -q "$repo" "$work/a/full/clone/of/kavo"
[ "$(git -C "$work/shallow" rev-list --count HEAD)" -eq 1 ] || fail "the shallow clone has history"
# At a release commit, or a commit after it that left CHANGELOG.md alone,
# one commit is not enough to tell which it is: release.sh says how to
# deepen the clone, and deepened it goes on.
if ! "$work/shallow/scripts/release.sh" "$work/out-shallow" >>"$work/release.log" 2>&1; then
  top=$(awk '/^## \[/ && !/Unreleased/ { print; exit }' "$repo/CHANGELOG.md")
  if grep -q 'fetch --unshallow' "$work/release.log" && [[ $top == "## [$version]"* ]] &&
     ! awk '/^## \[Unreleased\]/ { on = 1; next } /^## \[/ { exit } on && NF { found = 1 } END { exit !found }' \
         "$repo/CHANGELOG.md"; then
    git -C "$work/shallow" fetch -q --unshallow
  fi
  run "$work/release.log" "$work/shallow/scripts/release.sh" "$work/out-shallow" ||
    { echo "FAIL: release.sh in a shallow clone"; exit 1; }
fi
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
compgen -G "$work/out-dirty/*.tar.xz" >/dev/null && fail "a refused release left an archive"

echo "--- what the archive holds"
tar -C "$work" -xJf "$work/out-shallow/$archive"
unpacked=$work/kavo-string-$archive_version
[ -d "$unpacked" ] || { echo "FAIL: the archive does not unpack into kavo-string-$archive_version/"; exit 1; }
[ "$(tar -tJf "$work/out-shallow/$archive" | cut -d/ -f1 | sort -u)" = "kavo-string-$archive_version" ] ||
  fail "the archive holds entries outside kavo-string-$archive_version/"
# The commit's files but the ones left out on purpose; a snapshot says so.
expected=$(git -C "$repo" ls-files | grep -Ev '^(\.ci/|debian/|\.gitattributes$|\.gitignore$)')
[ "$kind" = snapshot ] && expected+=$'\nSNAPSHOT_VERSION'
expected=$(sort <<<"$expected")
held=$(cd "$unpacked" && find . \( -type f -o -type l \) | sed 's|^\./||' | sort)
if [ "$held" != "$expected" ]; then
  fail "the archive's files differ from the commit's"
  diff <(echo "$expected") <(echo "$held") | sed -n 's/^[<>]/  &/p' | head
fi
if [ "$kind" = snapshot ]; then
  [ "$(cat "$unpacked/SNAPSHOT_VERSION")" = "$archive_version" ] ||
    fail "SNAPSHOT_VERSION says '$(cat "$unpacked/SNAPSHOT_VERSION")'"
fi

echo "--- built and tested from the archive alone"
# Unoptimised: what matters is that every file the build and the test
# programs need is there.
if run "$work/unpacked.log" cmake -S "$unpacked" -B "$unpacked/build" -G Ninja -DCMAKE_BUILD_TYPE=None \
       -DCMAKE_C_FLAGS=-O0 -DCMAKE_CXX_FLAGS=-O0 -DKAVO_BUILD_TESTS=ON &&
   run "$work/unpacked.log" cmake --build "$unpacked/build" -j "$jobs"; then
  run "$work/unpacked.log" ctest --test-dir "$unpacked/build" -j "$jobs" -LE '^(script|huge)$' \
      --output-on-failure || fail "the test programs of the unpacked archive"
  for module in "$unpacked"/build/pkgconfig/*.pc.in; do
    [ "$(sed -n 's/^Version: //p' "$module")" = "$archive_version" ] ||
      fail "$(basename "$module" .in) is version '$(sed -n 's/^Version: //p' "$module")'"
  done
  grep -q "PACKAGE_VERSION \"$version\"" "$unpacked/build/kavo_stringConfigVersion.cmake" ||
    fail "the CMake package's version is not $version: $(grep 'set(PACKAGE_VERSION' "$unpacked/build/kavo_stringConfigVersion.cmake")"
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

echo "--- release $version, made from HEAD"
# The bytes and the recipes that the release commit's own release.sh made.
status=0
released=$("$repo/scripts/release_version.sh" --release "$version" 2>"$work/released.log") || status=$?
if [ $status -eq 0 ]; then
  git clone -q --no-checkout "$repo" "$work/at-release"
  git -C "$work/at-release" checkout -q --detach "$released"
  if run "$work/release.log" "$work/at-release/scripts/release.sh" "$work/own-release" &&
     run "$work/release.log" "$repo/scripts/release.sh" "$work/from-head" "$version"; then
    diff -r "$work/own-release" "$work/from-head" >"$work/release-diff.log" ||
      fail "release $version made from HEAD differs from its own: $(head -n 5 "$work/release-diff.log")"
  else
    fail "release $version, from its commit ${released:0:12} and from HEAD"
  fi
else
  fail "the history of this checkout does not show release $version: $(cat "$work/released.log")"
fi

echo "--- a release by the documented steps, and commits after it"
mock=$work/mock
git clone -q "$repo" "$mock" 2>/dev/null
next=${version%.*}.$((${version##*.} + 1))
# src/include/zure_string.h, CHANGELOG.md and debian/changelog, as
# docs/development.md's "Making a release" says.
sed -i "s/^\(#define KAVO_STRING_VERSION_PATCH\) .*/\1 ${next##*.}/" "$mock/src/include/zure_string.h"
sed -i "0,/^## \[Unreleased\]$/s//## [Unreleased]\n\n## [$next] - 2027-01-04/" "$mock/CHANGELOG.md"
{ printf 'kavo-string (%s-1) unstable; urgency=medium\n\n  * New upstream release %s.\n\n' "$next" "$next"
  printf ' -- Kavo systems team <kavo-string@kavo-systems.com>  Mon, 04 Jan 2027 06:00:00 +0000\n\n'
  cat "$mock/debian/changelog"; } >"$mock/debian/changelog.new"
mv "$mock/debian/changelog.new" "$mock/debian/changelog"
git_commit "$mock" -am "Release $next"
git -C "$mock" branch -q -f released
# A commit that leaves CHANGELOG.md alone, which only the history tells
# from the release; then one that adds an entry, as most do.
echo "A later change." >>"$mock/README.md"
git_commit "$mock" -am "A change after $next"
git -C "$mock" branch -q -f quiet
sed -i "0,/^## \[Unreleased\]$/s//## [Unreleased]\n\n### Fixed\n\n- A later fix./" "$mock/CHANGELOG.md"
git_commit "$mock" -am "A fix after $next"
git -C "$mock" branch -q -f later
declare -A snapshot_of
for at in quiet later; do
  commit=$(git -C "$mock" rev-parse "$at")
  snapshot_of[$at]=$next+git$(TZ=UTC git -C "$mock" log -1 --date=format-local:%Y%m%d --format=%cd "$at").${commit:0:7}
  [ "$("$mock/scripts/release_version.sh" "$at")" = "snapshot ${snapshot_of[$at]} $commit" ] ||
    fail "the $at commit is taken for: $("$mock/scripts/release_version.sh" "$at" 2>&1)"
done
release_commit=$(git -C "$mock" rev-parse released) later=$(git -C "$mock" rev-parse later)
[ "$("$mock/scripts/release_version.sh" released)" = "release $next $release_commit" ] ||
  fail "the release commit is taken for: $("$mock/scripts/release_version.sh" released 2>&1)"
# archive_of NAME CLONE [X.Y.Z]: CLONE's release.sh into out-NAME.
archive_of() {
  run "$work/mock.log" "$2/scripts/release.sh" "$work/out-$1" ${3:+"$3"} || { fail "release.sh, $1"; return 1; }
}
# same NAME FILE: FILE is the same bytes as the first archive of its name.
declare -A first_of
same() {
  local name=$1 file=$2 base
  base=$(basename "$file")
  [ -f "$file" ] || { fail "$name made no $base"; return; }
  if [ -z "${first_of[$base]:-}" ]; then first_of[$base]=$file; return; fi
  cmp -s "${first_of[$base]}" "$file" || fail "$name: $base differs from ${first_of[$base]}"
}
# clone|commit|version asked for|the archive's version|deepen: release.sh
# in a full clone or a shallow one (depth 1) at the commit, for the version
# asked for or none. Where "deepen" is N, the shallow clone cannot see
# whether the release commit set its version: release.sh says how to
# deepen it, and makes the archive once it is deepened by N.
archive_cases=(
  "full|released||$next|"
  "full|quiet||${snapshot_of[quiet]}|"
  "full|later||${snapshot_of[later]}|"
  "full|later|$next|$next|"
  "full|quiet|$next|$next|"
  "shallow|later||${snapshot_of[later]}|"
  "shallow|later|$next|$next|3"
  "shallow|quiet||${snapshot_of[quiet]}|2"
  "shallow|released||$next|1"
)
for archive_case in "${archive_cases[@]}"; do
  IFS='|' read -r depth at asked made deepen <<<"$archive_case"
  name=$depth-$at-${asked:-head}
  clone=$work/mock-$name
  options=()
  [ "$depth" = shallow ] && options=(--depth 1)
  git clone -q "${options[@]}" --branch "$at" "file://$mock" "$clone" 2>/dev/null
  [ -z "$(git -C "$clone" tag)" ] || fail "$name: the clone has tags: $(git -C "$clone" tag | xargs)"
  if [ -n "$deepen" ]; then
    output=$("$clone/scripts/release.sh" "$work/out-cut" ${asked:+"$asked"} 2>&1) &&
      fail "$name: an archive without the history that says which"
    grep -q 'fetch --unshallow' <<<"$output" || fail "$name: the refusal says: $output"
    compgen -G "$work/out-cut/*.tar.xz" >/dev/null && fail "$name: a refusal left an archive"
    git -C "$clone" fetch -q --deepen="$deepen"
  fi
  archive_of "$name" "$clone" "$asked" && same "$name" "$work/out-$name/kavo-string-$made.tar.xz"
  rm -rf "$clone"
done
# The release's edits made but not committed, as the test command sees
# them before the release commit: a commit of that work tree is a
# snapshot, whatever version it sets.
git clone -q --branch released "file://$mock" "$work/uncommitted"
git -C "$work/uncommitted" checkout -q --detach "HEAD^"
git -C "$mock" diff "released^" released | git -C "$work/uncommitted" apply &&
  [ "$(header_version "$work/uncommitted")" = "$next" ] &&
  "$work/uncommitted/scripts/work_tree_commit.sh" "$work/uncommitted-commit" &&
  archive_of uncommitted "$work/uncommitted-commit" &&
  { compgen -G "$work/out-uncommitted/kavo-string-$next+git*.tar.xz" >/dev/null ||
      fail "the uncommitted release makes $(cd "$work/out-uncommitted" && ls ./*.tar.xz)"; }
release_archive=$work/out-full-released-head/kavo-string-$next.tar.xz
snapshot=${snapshot_of[later]}
snapshot_archive=$work/out-full-later-head/kavo-string-$snapshot.tar.xz

echo "--- Debian revisions of $next"
# Each case adds an entry to the later commit's debian/changelog, commits
# it, configures the stand-ins (which read the version as the project does)
# and makes the source package, whose orig tarball must be release $next's
# archive: the bytes above, with the later commit's debian/.
# version|expectation: "packages", or "refused: TEXT" (the refusal, runs of
# blanks as one)
cases=(
  "$next-2|packages"
  "$next-1.1|packages"
  "$next-1+deb12u1|packages"
  "$next-1~bpo12+1|packages"
  "$next-1ubuntu1|packages"
  "1:$next-2|packages"
  "$next~rc1-1|refused: debian/changelog's newest entry packages version $next~rc1, but src/include/zure_string.h is version $next"
  "9.9.9-1|refused: debian/changelog's newest entry packages upstream version 9.9.9, which no release commit of this history made"
)
clone=$work/revisions
git clone -q "$mock" "$clone"
for revision_case in "${cases[@]}"; do
  IFS='|' read -r debian_version expectation <<<"$revision_case"
  git -C "$clone" checkout -q --detach "$later"
  { printf 'kavo-string (%s) unstable; urgency=medium\n\n  * A revision.\n\n' "$debian_version"
    printf ' -- Kavo systems team <kavo-string@kavo-systems.com>  Mon, 04 Jan 2027 07:00:00 +0000\n\n'
    git -C "$mock" show HEAD:debian/changelog; } >"$clone/debian/changelog"
  git_commit "$clone" -am "$debian_version"
  packages=$work/revision-packages
  rm -rf "$packages"
  case $expectation in
    packages)
      run "$work/revision.log" cmake -S "$clone/platform" -B "$work/revision-build" ||
        fail "$debian_version: the stand-ins do not configure"
      rm -rf "$work/revision-build"
      if ! run "$work/revision.log" "$clone/scripts/debian_packages.sh" source "$packages"; then
        fail "$debian_version: no source package"
        continue
      fi
      dsc=$(ls "$packages"/*.dsc 2>/dev/null)
      [ "$(basename "$dsc")" = "kavo-string_${debian_version#*:}.dsc" ] || fail "$debian_version: source package $dsc"
      same "$debian_version's orig tarball" "$packages/kavo-string_$next.orig.tar.xz"
      cmp -s "$packages/kavo-string_$next.orig.tar.xz" "$release_archive" ||
        fail "$debian_version: the orig tarball is not release $next's archive"
      # The later commit's change is not in it; its debian/ is.
      dpkg-source -x "$dsc" "$work/revision-source" >/dev/null 2>&1
      grep -q "A later change" "$work/revision-source/README.md" && fail "$debian_version packages the later commit"
      [ "$(dpkg-parsechangelog -l "$work/revision-source/debian/changelog" -SVersion)" = "$debian_version" ] ||
        fail "$debian_version: the source package's debian/ is not the commit's"
      rm -rf "$work/revision-source" ;;
    refused:*)
      text=${expectation#refused: }
      status=0
      output=$(cmake -S "$clone/platform" -B "$work/revision-build" 2>&1;
               "$clone/scripts/debian_packages.sh" source "$packages" 2>&1) || status=$?
      rm -rf "$work/revision-build"
      [ $status -ne 0 ] || { fail "$debian_version is packaged"; continue; }
      grep -qF -- "$text" <<<"$(tr -s ' \n' ' ' <<<"$output")" ||
        fail "$debian_version: the refusal does not say '$text': $output"
      compgen -G "$packages/*.dsc" >/dev/null && fail "$debian_version: a source package was made" ;;
  esac
done
# A shallow clone that cannot see the release commit says how to deepen it.
git clone -q --depth 1 --branch later "file://$mock" "$work/revisions-shallow"
output=$("$work/revisions-shallow/scripts/debian_packages.sh" source "$work/shallow-packages" 2>&1) &&
  fail "a shallow clone packaged $next-1 without seeing its release commit"
grep -q 'fetch --unshallow' <<<"$output" || fail "a shallow clone's refusal to package $next-1 says: $output"
# The later commit as a developer packages it: its snapshot.
git -C "$clone" checkout -q --detach "$later"
if run "$work/revision.log" "$clone/scripts/debian_packages.sh" --snapshot source "$packages"; then
  [ -f "$packages/kavo-string_$snapshot-1.dsc" ] || fail "the snapshot's source package: $(ls "$packages")"
  cmp -s "$packages/kavo-string_$snapshot.orig.tar.xz" "$snapshot_archive" ||
    fail "the snapshot's orig tarball is not its archive"
else
  fail "debian_packages.sh --snapshot at the later commit"
fi

echo "--- debian/watch, read by uscan from the release address"
# The folder as published: the release, an older one, and a snapshot
# beside them, with SHA256SUMS of all three.
site=$(sed -n 's/^site=//p' "$source_dir/scripts/release.sh")
host=${site#https://} host=${host%%/*}
folder=$work/sites/$host/${site#https://*/}
mkdir -p "$folder"
cp "$release_archive" "$snapshot_archive" \
   "$work/from-head/kavo-string-$version.tar.xz" "$folder/" 2>/dev/null
(cd "$folder" && sha256sum kavo-string-*.tar.xz >SHA256SUMS &&
   { echo "<html><body><ul>"
     for file in *; do echo "<li><a href=\"$file\">$file</a></li>"; done
     echo "</ul></body></html>"; } >index.html)
openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj "/CN=$host" -addext "subjectAltName=DNS:$host" \
  -keyout "$work/site.key" -out "$work/site.crt" >/dev/null 2>&1 || fail "openssl made no certificate"
/usr/bin/python3 "$source_dir/tests/release_server.py" "$work/sites" "$work/site.crt" "$work/site.key" \
  "$work/port" 2>"$work/server.log" &
server=$!
for _ in $(seq 50); do [ -s "$work/port" ] && break; sleep 0.1; done
mkdir -p "$work/uscan"
uscan_output=$(env -u HTTPS_PROXY -u no_proxy -u NO_PROXY https_proxy="http://127.0.0.1:$(cat "$work/port" 2>/dev/null)" \
  PERL_LWP_SSL_CA_FILE="$work/site.crt" \
  uscan --no-conf --dehs --force-download --watchfile "$source_dir/debian/watch" --package kavo-string \
        --upstream-version "$version" --destdir "$work/uscan" 2>"$work/uscan.log")
uscan_url=$(sed -n 's|.*<upstream-url>\(.*\)</upstream-url>.*|\1|p' <<<"$uscan_output")
if [ "$(basename "$uscan_url")" != "kavo-string-$next.tar.xz" ]; then
  fail "uscan found '${uscan_url:-nothing}', not release $next: $(tr '\n' ' ' <"$work/uscan.log" | cut -c1-300)"
else
  (cd "$work/uscan" && sha256sum --quiet -c --ignore-missing "$folder/SHA256SUMS") ||
    fail "the archive uscan downloaded does not hold SHA256SUMS's sum"
  [ -e "$work/uscan/kavo-string_$next.orig.tar.xz" ] || fail "uscan made no orig tarball of $next"
fi
compgen -G "$work/uscan/*+git*" >/dev/null && fail "uscan downloaded the snapshot"

echo "--- one release address"
# Each file's own reading of it, as the folder it names.
harness=$source_dir/tests/device/buildroot
addresses=()
for package in kavo-string zodade-standin kavo-log-standin; do
  addresses+=("Buildroot $package's SITE|$(make -s --no-print-directory -f "$work/out-shallow/buildroot/external.mk" \
      -f "$harness/package.mk" BR2_EXTERNAL_KAVO_STRING_PATH="$work/out-shallow/buildroot" \
      PKG="$(tr 'a-z-' 'A-Z_' <<<"$package")" print-SITE)")
done
# oe_folder RECIPE: the folder of the file its SRC_URI fetches.
oe_folder() {
  /usr/bin/python3 "$source_dir/tests/device/openembedded/bb_values.py" "$1" SRC_URI |
    sed 's/^SRC_URI=//; s/;.*//; s|/[^/]*$||'
}
addresses+=("the release's OpenEmbedded SRC_URI|$(oe_folder \
  "$work/out-shallow/meta-kavo-string/recipes-support/kavo-string/kavo-string_$archive_version.bb")")
addresses+=("contrib/openembedded's SRC_URI|$(oe_folder \
  "$source_dir/contrib/openembedded/recipes-support/kavo-string/kavo-string.bb")")
addresses+=("debian/watch, as uscan read it|${uscan_url%/*}")
addresses+=("debian/copyright's Source|$(awk '/^$/ { exit } sub(/^Source: */, "")' "$source_dir/debian/copyright")")
while IFS=: read -r file url; do
  addresses+=("$file|$url")
done < <(cd "$source_dir" && grep -o -H 'https\?://[^ )`>"<,]*releases[^ )`>"<,]*' \
           debian/upstream/metadata README.md SECURITY.md docs/*.md contrib/*/README.md 2>/dev/null |
         sed 's|/kavo-string-[^/]*$||')
for address in "${addresses[@]}"; do
  IFS='|' read -r where named <<<"$address"
  [ "${named%/}" = "$site" ] || fail "$where names '$named', the release address is $site"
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

[ $failures -eq 0 ] && echo "release archives ok"
exit $((failures > 0))
