#!/bin/bash
# SPDX-License-Identifier: MIT
# The README's two commands, scripts/build.sh and scripts/test.sh, and the
# booted lane, scripts/device_test.sh, read their arguments before they do
# anything: --help (and -h) prints the usage
# on stdout and exits 0; an argument they do not know, or one too many,
# prints the usage on stderr and exits 2. Either way nothing is installed
# or built: the scripts run from a copy of scripts/, with every program
# that installs or builds replaced by one that records its call and fails.
# And scripts/deps.sh says each foreign dpkg architecture it adds, and a
# script test without a prerequisite names the package that brings it.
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
  "device_test.sh|--help|0|stdout"
  "device_test.sh|-h|0|stdout"
  "device_test.sh||2|stderr"
  "device_test.sh|--quick|2|stderr"
  "device_test.sh|build/armhf extra|2|stderr"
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

# What they install goes through scripts/deps.sh, which as root adds the
# foreign dpkg architectures the missing packages need, and says so for
# each, naming the packages; one already there is neither added nor said.
# Here it runs as root on an amd64 machine that has no package installed,
# with dpkg and apt-get replaced by ones that record their calls.
mkdir "$work/root-bin"
printf '#!/bin/sh\necho 0\n' >"$work/root-bin/id"
printf '#!/bin/sh\nexit 1\n' >"$work/root-bin/dpkg-query"
printf '#!/bin/sh\necho "apt-get $*" >>"%s"\n' "$work/calls" >"$work/root-bin/apt-get"
cat >"$work/root-bin/dpkg" <<STUB
#!/bin/sh
case \$1 in
  --print-architecture) echo amd64 ;;
  --print-foreign-architectures) cat "$work/foreign" ;;
  *) echo "dpkg \$*" >>"$work/calls" ;;
esac
STUB
chmod +x "$work/root-bin/"*
# job|foreign architectures already there|architectures to add, with the packages that need them
deps_cases=(
  "build||arm64:libc6-dev:arm64 armhf:libc6-dev:armhf"
  "build|armhf|arm64:libc6-dev:arm64"
  "build|armhf arm64|"
  "quick||"
)
for case in "${deps_cases[@]}"; do
  IFS='|' read -r job foreign expected <<<"$case"
  rm -f "$work/calls"
  printf '%s\n' $foreign >"$work/foreign"
  what="scripts/deps.sh $job as root, with '$foreign' there"
  output=$(PATH=$work/root-bin:$PATH "$source_dir/scripts/deps.sh" $job 2>&1) ||
    fail "$what fails: $(tail -3 <<<"$output")"
  said=$(sed -n 's/^deps.sh: adding \([^ ]*\) as a dpkg architecture (dpkg --add-architecture \1), for \([^;]*\);.*dpkg --remove-architecture \1$/\1:\2/p' \
           <<<"$output" | sort | paste -sd ' ')
  added=$(sed -n 's/^dpkg --add-architecture //p' "$work/calls" 2>/dev/null | sort | paste -sd ' ')
  [ "$said" = "$expected" ] || fail "$what says it adds '$said', expected '$expected'"
  [ "$added" = "$(sed 's/:[^ ]*//g' <<<"$expected")" ] || fail "$what adds '$added'"
done
# A test whose prerequisite is missing fails before it starts, naming the
# Debian package: here on a PATH of every program the machine has but that
# one.
mkdir "$work/programs"
IFS=: read -r -a path_dirs <<<"$PATH"
for dir in "${path_dirs[@]}"; do
  for program in "$dir"/*; do
    # The first of a name on PATH, as the shell finds it.
    [ -x "$program" ] && [ ! -e "$work/programs/${program##*/}" ] && ln -s "$program" "$work/programs/"
  done
done
# test|arguments|the program taken away|its package
prerequisite_cases=(
  "release_test.sh|$source_dir|dh|debhelper"
  "release_test.sh|$source_dir|uscan|devscripts"
  "reproducible_test.sh|$source_dir amd64|dpkg-buildpackage|dpkg-dev"
  "packaging_test.sh|$source_dir $work/build amd64|lintian|lintian"
  "device_build_test.sh|$source_dir $work/build|rsync|rsync"
)
for case in "${prerequisite_cases[@]}"; do
  IFS='|' read -r test arguments program package <<<"$case"
  rm -f "$work/programs/$program"
  status=0
  # shellcheck disable=SC2086
  output=$(PATH=$work/programs "$source_dir/tests/$test" $arguments 2>&1) || status=$?
  [ -e "$work/build" ] && fail "$test without $program built something"
  what="tests/$test without $program"
  [ $status -eq 1 ] || fail "$what exits $status"
  grep -q "needs $program, from the Debian package $package, which scripts/deps.sh" <<<"$output" ||
    fail "$what says: $(head -n 3 <<<"$output")"
  [ "$(wc -l <<<"$output")" -le 2 ] || fail "$what goes on: $(sed -n 3p <<<"$output")"
  ln -s "$(command -v "$program")" "$work/programs/"
done
[ $failures -eq 0 ] && echo "scripts' arguments ok; deps.sh says which architectures it adds; tests name what they lack"
exit $((failures > 0))
