#!/bin/bash
# SPDX-License-Identifier: MIT
# Runs a command as root in a throwaway copy of this machine: a mount
# namespace of its own whose root is an overlay on the machine's root file
# system, with every write to it kept in a folder that is removed at the
# end. So the command may install and remove packages, add dpkg
# architectures and rewrite /etc, and the machine is left as it was.
# /proc, /sys and /dev are the machine's; each --bind DIR is the machine's
# own folder at the same path, written through (a build folder, the source
# tree, $TMPDIR).
#
# usage: tests/scratch_root.sh [--bind DIR]... -- COMMAND [ARG...]
#        tests/scratch_root.sh --check
# --check exits 0 where a scratch root can be made here, and otherwise
# prints why not and exits 1: it needs root, unshare (util-linux) and
# overlayfs over the root file system.
# Inside, KAVO_SCRATCH_ROOT is set to 1. The command's exit status is the
# script's.
set -euo pipefail
usage() {
  echo "usage: $0 [--bind DIR]... -- COMMAND [ARG...]" >&2
  echo "       $0 --check" >&2
  exit 2
}
binds=()
check=0
while [ $# -gt 0 ]; do
  case $1 in
    --bind) [ $# -ge 2 ] || usage; binds+=("$(realpath "$2")"); shift 2 ;;
    --check) check=1; shift ;;
    --) shift; break ;;
    *) usage ;;
  esac
done
[ $check -eq 1 ] || [ $# -gt 0 ] || usage

why_not() {
  [ "$(id -u)" -eq 0 ] || { echo "no root"; return; }
  command -v unshare >/dev/null || { echo "no unshare (util-linux)"; return; }
  grep -qw overlay /proc/filesystems 2>/dev/null || modprobe overlay 2>/dev/null ||
    grep -qw overlay /proc/filesystems 2>/dev/null || { echo "no overlayfs in the kernel"; return; }
  # A chroot whose root is no mount point cannot keep its mounts private.
  unshare --mount --propagation private true 2>/dev/null ||
    { echo "no mount namespace with private mounts ($(unshare --mount --propagation private true 2>&1))"; return; }
}
reason=$(why_not)
if [ $check -eq 1 ] || [ -n "$reason" ]; then
  [ -z "$reason" ] && exit 0
  echo "no scratch root here: $reason" >&2
  exit 1
fi

# The layers live on a tmpfs: overlayfs refuses an upper folder inside
# the lower layer's own file system tree.
scratch=$(mktemp -d "${TMPDIR:-/tmp}/kavo-scratch-root.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
inside() {
  local scratch=$1; shift
  local count=$1; shift
  local binds=("${@:1:$count}")
  shift "$count"
  local merged=$scratch/merged dir
  set -euo pipefail
  mkdir -p "$scratch/layers" "$merged"
  mount -t tmpfs -o mode=0755 kavo-scratch "$scratch/layers"
  mkdir "$scratch/layers/upper" "$scratch/layers/work"
  mount -t overlay kavo-scratch-root \
    -o "lowerdir=/,upperdir=$scratch/layers/upper,workdir=$scratch/layers/work" "$merged"
  for dir in /proc /sys /dev; do
    mount --rbind "$dir" "$merged$dir"
  done
  for dir in "${binds[@]}"; do
    mkdir -p "$merged$dir"
    mount --rbind "$dir" "$merged$dir"
  done
  cd /
  KAVO_SCRATCH_ROOT=1 exec chroot "$merged" /usr/bin/env --chdir="$OLDPWD_INSIDE" "$@"
}
# The namespace, and every mount in it, ends with the command.
OLDPWD_INSIDE=$PWD unshare --mount --propagation private \
  bash -c "$(declare -f inside); inside \"\$@\"" inside "$scratch" "${#binds[@]}" "${binds[@]}" "$@"
