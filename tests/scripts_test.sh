#!/bin/bash
# SPDX-License-Identifier: MIT
# The README's two commands, scripts/build.sh and scripts/test.sh, read
# their arguments before they do anything: --help (and -h) prints the usage
# on stdout and exits 0; an argument they do not know, or one too many,
# prints the usage on stderr and exits 2. Either way nothing is installed
# or built: the scripts run from a copy of scripts/, with every program
# that installs or builds replaced by one that records its call and fails.
# usage: scripts_test.sh SOURCE_DIR
set -uo pipefail
source_dir=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

mkdir -p "$work/tree" "$work/bin"
cp -a "$source_dir/scripts" "$work/tree/"
for program in apt-get apt-cache dpkg dpkg-query dpkg-buildpackage cmake ctest ninja make git \
               gcc g++ clang qemu-arm qemu-aarch64 sudo mmdebstrap; do
  printf '#!/bin/sh\necho "%s $*" >>"%s"\nexit 1\n' "$program" "$work/calls" >"$work/bin/$program"
  chmod +x "$work/bin/$program"
done

# script|arguments|exit status|where the usage goes
cases=(
  "build.sh|--help|0|stdout"
  "build.sh|-h|0|stdout"
  "build.sh|--quick|2|stderr"
  "build.sh|--help extra|2|stderr"
  "test.sh|--help|0|stdout"
  "test.sh|-h|0|stdout"
  "test.sh|--quik|2|stderr"
  "test.sh|--quick --quick|2|stderr"
)
for case in "${cases[@]}"; do
  IFS='|' read -r script arguments expected channel <<<"$case"
  rm -f "$work/calls"
  status=0
  # shellcheck disable=SC2086
  PATH=$work/bin:$PATH "$work/tree/scripts/$script" $arguments >"$work/stdout" 2>"$work/stderr" || status=$?
  what="scripts/$script $arguments"
  [ "$status" = "$expected" ] || fail "$what exits $status, not $expected"
  grep -q "^usage: scripts/$script" "$work/$channel" || fail "$what prints no usage on $channel"
  [ "$channel" = stdout ] && [ -s "$work/stderr" ] && fail "$what writes to stderr: $(head -3 "$work/stderr")"
  [ -e "$work/calls" ] && fail "$what ran: $(head -3 "$work/calls" | tr '\n' ';')"
done
[ $failures -eq 0 ] && echo "scripts' arguments ok"
exit $((failures > 0))
