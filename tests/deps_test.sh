#!/bin/bash
# SPDX-License-Identifier: MIT
# scripts/deps.sh counts a package as installed only for the architecture
# the job needs: the machine's own (or Architecture: all) unless the name
# says another. dpkg-query prints one line per architecture a package is
# installed for; a package installed for three architectures is one that is
# there, and one installed for foreign architectures only is missing.
# dpkg and dpkg-query are stand-ins here, answering from a table, and id
# makes the script run as a user, who is told what to install.
# usage: deps_test.sh SOURCE_DIR
set -uo pipefail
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
# The table: "name architecture status", one line per installed instance.
# Every package the table does not name is installed for all three.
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
  [ -n "$lines" ] || lines=$(printf '%s install ok installed\n' amd64 armhf arm64)
  [ -z "$arch" ] || lines=$(grep "^$arch " <<<"$lines")
  [ -n "$lines" ] || { echo "dpkg-query: no packages found matching $name" >&2; exit 1; }
  while read -r line_arch status; do
    out=${format//'${Architecture}'/$line_arch}
    out=${out//'${Status}'/$status}
    printf "$out"
  done <<<"$lines"
done
STUB
chmod +x "$work/bin/dpkg" "$work/bin/dpkg-query" "$work/bin/id"

failures=0
# case|table lines (;-separated)|missing packages expected (space-separated)
cases=(
  "three architectures|pkg-config amd64 install ok installed;pkg-config armhf install ok installed;pkg-config arm64 install ok installed|"
  "foreign architectures only|pkg-config armhf install ok installed;pkg-config arm64 install ok installed|pkg-config"
  "removed here, kept elsewhere|pkg-config amd64 deinstall ok config-files;pkg-config armhf install ok installed|pkg-config"
  "architecture all|googletest all install ok installed|"
  "named architecture missing|libglib2.0-dev amd64 install ok installed;libglib2.0-dev arm64 install ok installed|libglib2.0-dev:armhf"
  "named architecture there|libglib2.0-dev armhf install ok installed;libglib2.0-dev arm64 install ok installed|libglib2.0-dev:amd64"
)
for entry in "${cases[@]}"; do
  IFS='|' read -r name table expected <<<"$entry"
  tr ';' '\n' <<<"$table" >"$work/table"
  # The packages named on the install line it prints.
  actual=$(PATH=$work/bin:$PATH DPKG_TABLE=$work/table "$source_dir/scripts/deps.sh" build test 2>&1 |
           sed -n 's/^ *sudo apt-get install //p' | tr ' ' '\n' | sort -u | tr '\n' ' ')
  if [ "$(echo $actual)" != "$expected" ]; then
    echo "FAIL: $name: missing '$(echo $actual)', expected '$expected'"
    failures=$((failures + 1))
  fi
done
[ $failures -eq 0 ] && echo "deps.sh reads every package's status per architecture"
exit $((failures > 0))
