#!/bin/bash
# SPDX-License-Identifier: MIT
# scripts/deps.sh names, as a user is told to install them, the packages a
# job needs and dpkg does not hold as installed and configured, and the
# foreign architectures those need added.
# A package counts as installed only for the architecture the job needs: the
# machine's own (or Architecture: all) unless the name says another.
# dpkg-query prints one line per architecture a package is installed for; a
# package installed for three architectures is one that is there, and one
# installed for foreign architectures only is missing.
# dpkg, dpkg-query and apt-cache are stand-ins here, answering from a table
# on an amd64 machine; the release is the case's, and id makes the script
# run as a user.
# usage: deps_test.sh SOURCE_DIR
set -uo pipefail
export LC_ALL=C
source_dir=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/bin"
cat >"$work/bin/dpkg" <<'STUB'
#!/bin/sh
[ "$1" = --print-architecture ] && echo amd64
STUB
cat >"$work/bin/id" <<'STUB'
#!/bin/sh
echo 1000
STUB
# What a release offers that is newer than its default clang: the numbers
# sort differently as text.
cat >"$work/bin/apt-cache" <<'STUB'
#!/bin/sh
[ "$1 $2" = "pkgnames clang-" ] && printf '%s\n' clang-9 clang-19 clang-tools-19 clang-14 clang-format-19
STUB
# The table: "name architecture status", one line per installed instance;
# "name -" for a package dpkg knows nothing of. Every package the table
# does not name is installed for all three, or, after a line "* -", unknown.
cat >"$work/bin/dpkg-query" <<'STUB'
#!/bin/bash
format= names=()
for argument in "$@"; do
  case $argument in -W) ;; -f=*) format=${argument#-f=} ;; *) names+=("$argument") ;; esac
done
for name in "${names[@]}"; do
  base=${name%%:*} arch=
  [ "$base" = "$name" ] || arch=${name#*:}
  lines=$(awk -v name="$base" '$1 == name { $1 = ""; sub(/^ /, ""); print }' "$DPKG_TABLE")
  [ -n "$lines" ] || lines=$(awk '$1 == "*" { $1 = ""; sub(/^ /, ""); print }' "$DPKG_TABLE")
  [ -n "$lines" ] || lines=$(printf '%s install ok installed\n' amd64 armhf arm64)
  [ "$lines" != - ] || lines=
  [ -z "$arch" ] || lines=$(grep "^$arch " <<<"$lines")
  [ -n "$lines" ] || { echo "dpkg-query: no packages found matching $name" >&2; exit 1; }
  while read -r line_arch status; do
    out=${format//'${Architecture}'/$line_arch}
    out=${out//'${Status}'/$status}
    printf "$out"
  done <<<"$lines"
done
STUB
chmod +x "$work/bin/dpkg" "$work/bin/dpkg-query" "$work/bin/id" "$work/bin/apt-cache"

# What the quick loop (scripts/test.sh --quick) builds and runs with: the
# host's and the ARM cross compilers, qemu-user, GoogleTest, the locales'
# sources, python3 for the failure reports. Nothing of the whole command's
# other stages (GLib, matplotlib, clang, the other cross compilers, the
# packaging tools), and no foreign architecture.
quick="cmake g++ g++-aarch64-linux-gnu g++-arm-linux-gnueabihf gcc-aarch64-linux-gnu gcc-arm-linux-gnueabihf googletest libgtest-dev locales ninja-build python3 qemu-user"

failures=0
# case|release|jobs|table lines (;-separated)|missing packages expected|architectures to add expected
cases=(
  "three architectures|bookworm|build|qemu-user amd64 install ok installed;qemu-user armhf install ok installed;qemu-user arm64 install ok installed||"
  "foreign architectures only|bookworm|build|qemu-user armhf install ok installed;qemu-user arm64 install ok installed|qemu-user|"
  "removed here, kept elsewhere|bookworm|build|qemu-user amd64 deinstall ok config-files;qemu-user armhf install ok installed|qemu-user|"
  "unpacked, not configured|bookworm|build|cmake amd64 install ok unpacked|cmake|"
  "half-configured|trixie|build|g++ amd64 install ok half-configured|g++|"
  "held|bookworm|build|cmake amd64 hold ok installed||"
  "architecture all|bookworm|build|debhelper all install ok installed||"
  "build-essential absent|bookworm|build|build-essential -|build-essential|"
  "named architecture missing|bookworm|test|libglib2.0-dev amd64 install ok installed;libglib2.0-dev arm64 install ok installed|libglib2.0-dev:armhf|armhf"
  "the machine's own architecture missing|bookworm|test|libglib2.0-dev armhf install ok installed;libglib2.0-dev arm64 install ok installed|libglib2.0-dev:amd64|"
  "own and foreign architectures missing|trixie|build test|libglib2.0-dev arm64 install ok installed;libc6-dev -|libc6-dev:arm64 libc6-dev:armhf libglib2.0-dev:amd64 libglib2.0-dev:armhf|arm64 armhf"
  "Debian 12's clang|bookworm|test|clang-14 -;clang-19 -;clang -|clang clang-14|"
  "Debian 13's clang|trixie|test|clang-14 -;clang-19 -;clang -|clang clang-19|"
  "the newest clang elsewhere, by number|forky|test|clang-9 -;clang-14 -;clang-19 -;clang -|clang-19|"
  "quick loop, fresh machine|bookworm|quick|* -|$quick|"
)
for entry in "${cases[@]}"; do
  IFS='|' read -r name release jobs table expected expected_architectures <<<"$entry"
  tr ';' '\n' <<<"$table" >"$work/table"
  echo "VERSION_CODENAME=$release" >"$work/os-release"
  # shellcheck disable=SC2086 # the jobs are words
  output=$(PATH=$work/bin:$PATH DPKG_TABLE=$work/table KAVO_OS_RELEASE=$work/os-release \
           "$source_dir/scripts/deps.sh" $jobs 2>&1)
  status=$?
  # The packages named on the install line it prints, and the architectures
  # it says to add.
  actual=$(sed -n 's/^ *sudo apt-get install //p' <<<"$output" | tr ' ' '\n' | sort -u | paste -sd ' ')
  architectures=$(sed -n 's/^ *sudo dpkg --add-architecture //p' <<<"$output" | sort | paste -sd ' ')
  # It fails where it names something to install, so that the commands
  # stop before they build.
  expected_status=1
  [ -n "$expected" ] || expected_status=0
  if [ "$actual" != "$expected" ] || [ "$architectures" != "$expected_architectures" ] ||
     [ $status -ne $expected_status ]; then
    echo "FAIL: $name ($release, $jobs): missing '$actual', expected '$expected';" \
         "architectures to add '$architectures', expected '$expected_architectures';" \
         "exit status $status, expected $expected_status"
    [ -z "$output" ] || sed 's/^/  | /' <<<"$output"
    failures=$((failures + 1))
  fi
done
[ $failures -eq 0 ] && echo "deps.sh names what each job lacks, per architecture and release"
exit $((failures > 0))
