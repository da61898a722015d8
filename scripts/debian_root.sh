#!/bin/bash
# SPDX-License-Identifier: MIT
# Runs one of the two commands, scripts/build.sh or scripts/test.sh, as CI
# would: as root in a fresh minimal Debian root (mmdebstrap, variant
# minbase) that holds nothing but a clean clone of the committed main, then
# reports the wall time and the exit status.
#
# usage: scripts/debian_root.sh RELEASE [build|test|-- COMMAND...]
#   RELEASE  12 or bookworm, 13 or trixie
#   build    scripts/build.sh (the default); test: scripts/test.sh
#   -- COMMAND...  any other command, run from the clone's top folder
#
# The fresh base system is made once per release and kept as a tarball
# (KAVO_ROOT_CACHE, default /var/cache/kavo-roots); later runs unpack it
# again instead of downloading it. Each run unpacks into a new folder under
# KAVO_ROOT_WORK (default /var/tmp), which is unmounted and removed at the
# end, whatever happened; KAVO_KEEP_ROOT=1 keeps it for a look afterwards.
# KAVO_BRANCH picks another branch than main.
# Needs root: mounting and chroot.
set -euo pipefail

usage() {
  echo "usage: $0 12|bookworm|13|trixie [build|test|-- COMMAND...]" >&2
  exit 2
}
[ $# -ge 1 ] || usage
case $1 in
  12|bookworm) suite=bookworm ;;
  13|trixie)   suite=trixie ;;
  *) usage ;;
esac
shift
command=(scripts/build.sh)
if [ $# -gt 0 ]; then
  case $1 in
    build) command=(scripts/build.sh) ;;
    test)  command=(scripts/test.sh) ;;
    --)    shift; [ $# -gt 0 ] || usage; command=("$@") ;;
    *)     usage ;;
  esac
fi
if [ "$(id -u)" -ne 0 ]; then
  echo "debian_root.sh: needs root (mount, chroot)" >&2
  exit 1
fi

repository=$(git -C "$(dirname "$0")/.." rev-parse --show-toplevel)
branch=${KAVO_BRANCH:-main}
cache=${KAVO_ROOT_CACHE:-/var/cache/kavo-roots}
mirror=http://deb.debian.org/debian
tarball=$cache/$suite-minbase.tar

if ! command -v mmdebstrap >/dev/null; then
  echo "--- installing mmdebstrap"
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends mmdebstrap >/dev/null ||
    { apt-get update -qq && DEBIAN_FRONTEND=noninteractive \
        apt-get install -y -qq --no-install-recommends mmdebstrap >/dev/null; }
fi

if [ ! -s "$tarball" ]; then
  echo "--- making the $suite base system (mmdebstrap, minbase) into $tarball"
  mkdir -p "$cache"
  # The release's own updates and security suites, as a new machine has
  # them. Release files are not held to their dates: this machine's clock
  # need not agree with the archive's.
  mmdebstrap --variant=minbase --mode=root --format=tar \
    --aptopt='Acquire::Check-Valid-Until "false"' --aptopt='Acquire::Check-Date "false"' \
    "$suite" "$tarball.part" \
    "deb $mirror $suite main" "deb $mirror $suite-updates main" \
    "deb http://deb.debian.org/debian-security $suite-security main"
  mv "$tarball.part" "$tarball"
fi

mkdir -p "${KAVO_ROOT_WORK:-/var/tmp}"
root=$(mktemp -d "${KAVO_ROOT_WORK:-/var/tmp}/kavo-$suite.XXXXXX")
mounted=()

# Ends what still runs inside the root (a test's leftover process would
# hold its mounts), unmounts in reverse order and removes the root; a
# mount that stays makes the removal stop rather than reach through it.
cleanup() {
  local status=$? pid link target
  for pid in $(ls /proc | grep -E '^[0-9]+$'); do
    link=$(readlink "/proc/$pid/root" 2>/dev/null) || continue
    case $link in "$root"|"$root"/*) kill -9 "$pid" 2>/dev/null || true ;; esac
  done
  for ((i = ${#mounted[@]} - 1; i >= 0; i--)); do
    target=${mounted[i]}
    umount "$target" 2>/dev/null || umount -l "$target" 2>/dev/null ||
      echo "debian_root.sh: could not unmount $target" >&2
  done
  if grep -q " $root/" /proc/mounts; then
    echo "debian_root.sh: mounts remain under $root; not removing it" >&2
  elif [ "${KAVO_KEEP_ROOT:-0}" = 1 ]; then
    echo "--- root kept in $root"
  else
    rm -rf --one-file-system "$root"
  fi
  exit "$status"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

# A root of its own, as a machine's is: what needs a mount point at / (a
# mount namespace with private propagation) finds one.
mount --bind "$root" "$root"
mounted+=("$root")
echo "--- unpacking $tarball into $root"
tar -C "$root" --numeric-owner -xpf "$tarball"
# Name resolution for apt inside the root: the host's.
rm -f "$root/etc/resolv.conf"
cp /etc/resolv.conf "$root/etc/resolv.conf"

commit=$(git -C "$repository" rev-parse "$branch")
echo "--- cloning $branch ($commit) of $repository"
git clone -q --branch "$branch" "$repository" "$root/root/libkavo_string"

bind_mount() {
  local type=$1 source=$2 target=$root$3
  shift 3
  mkdir -p "$target"
  if [ "$type" = bind ]; then
    mount --bind "$source" "$target" "$@"
  else
    mount -t "$type" "$source" "$target" "$@"
  fi
  mounted+=("$target")
}
bind_mount proc proc /proc
bind_mount sysfs sysfs /sys -o ro
bind_mount bind /dev /dev
bind_mount bind /dev/pts /dev/pts
bind_mount tmpfs shm /dev/shm -o mode=1777

echo "--- Debian $suite: ${command[*]}"
start=$(date +%s)
status=0
chroot "$root" /usr/bin/env -i \
  PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin HOME=/root \
  CI="${CI:-true}" /bin/bash -c 'cd /root/libkavo_string && exec "$@"' bash "${command[@]}" </dev/null ||
  status=$?
elapsed=$(($(date +%s) - start))
printf -- '--- Debian %s, %s at %s: exit status %d, wall time %d min %02d s\n' \
  "$suite" "${command[*]}" "${commit:0:12}" "$status" $((elapsed / 60)) $((elapsed % 60))
exit "$status"
