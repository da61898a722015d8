#!/bin/bash
# SPDX-License-Identifier: MIT
# The booted armhf lane: boots a Debian armhf system under qemu-system-arm
# (-M virt, Cortex-A7, no KVM) and runs an armhf build's test programs on
# it, with a real kernel, init and journal; see usage() and
# docs/cross-development.md.
set -euo pipefail
# sort and join read the package lists in one collation.
export LC_ALL=C
source_dir=$(cd "$(dirname "$0")/.." && pwd)

usage() {
  cat <<EOF
usage: scripts/device_test.sh [--help] BUILD_DIR
  Boots a Debian armhf system under qemu-system-arm -M virt -cpu cortex-a7
  and runs the test programs of BUILD_DIR, an armhf build with its tests
  (cmake --preset armhf -DKAVO_BUILD_TESTS=ON; cmake --build --preset armhf),
  in it: ctest -LE script through a 9p share of the build folder at its own
  path; then the library's log lines as the journal holds them, the kernel's
  alignment fixups and traps, and the engine the library picks against the
  booted CPU's features. Prints one summary line; exits 0 when all passed,
  1 on a failure, a guest that does not come up or a time-out, 77 (skipped)
  where it cannot run here: not root, or qemu-arm not registered with
  binfmt_misc (scripts/deps.sh test installs and registers it).
  The results and logs: BUILD_DIR/device-test/.
  The root (a Debian armhf system made by mmdebstrap from Debian's archive,
  of this machine's release; about 2 minutes to make) is cached in
  \$KAVO_DEVICE_ROOT_CACHE, /var/cache/kavo-device-roots unless set, keyed by
  its recipe and the versions of the packages it holds: a changed recipe or
  a newer version in the archive makes a new one, and the lane says which.
  Older roots there are removed. Nothing else is written outside BUILD_DIR
  but in \$TMPDIR (/tmp unless set): the root while it is made, and the
  guest's writes to its disk, which are thrown away.
  KAVO_DEVICE_BOOT_TIMEOUT seconds the guest may take to come up and start
                           its job, 60 unless set
  KAVO_DEVICE_TIMEOUT      seconds the booted guest may take in all, 150
                           unless set
  KAVO_DEVICE_KERNEL_ARGS  more of the guest kernel's command line: with
                           "systemd.show_status=1 loglevel=7", the console
                           log (BUILD_DIR/device-test/console.log) shows the boot
EOF
}

case ${1:-} in
  --help|-h) usage; exit 0 ;;
  ''|-*) usage >&2; exit 2 ;;
esac
[ $# -eq 1 ] || { usage >&2; exit 2; }
[ -f "$1/CMakeCache.txt" ] || { echo "device_test.sh: $1 is not a configured build folder" >&2; exit 2; }
build_dir=$(cd "$1" && pwd)
results=$build_dir/device-test
cache=${KAVO_DEVICE_ROOT_CACHE:-/var/cache/kavo-device-roots}
timeout_seconds=${KAVO_DEVICE_TIMEOUT:-150}
boot_seconds=${KAVO_DEVICE_BOOT_TIMEOUT:-60}
export TMPDIR=${TMPDIR:-/tmp}

skip() {
  echo "device test: skipped: $1"
  exit 77
}
fail() {
  echo "device test: FAILED: $1"
  exit 1
}

cache_value() {
  sed -n "s/^$1:[A-Z]*=//p" "$build_dir/CMakeCache.txt"
}
[ "$(basename "$(cache_value CMAKE_TOOLCHAIN_FILE)")" = arm-linux-gnueabihf.cmake ] ||
  { echo "device_test.sh: $build_dir is not an armhf build" >&2; exit 2; }
{ [ -x "$build_dir/tests/engine_info" ] && [ -x "$build_dir/tests/device_log_probe" ]; } ||
  { echo "device_test.sh: $build_dir has no test programs: build it with -DKAVO_BUILD_TESTS=ON" >&2; exit 2; }
build_source=$(cache_value CMAKE_HOME_DIRECTORY)

# The root is made and its disk image written as root; its maintainer
# scripts run as armhf programs, through the host's binfmt_misc.
[ "$(id -u)" -eq 0 ] || skip "making the armhf root needs root"
[ -d /proc/sys/fs/binfmt_misc ] || skip "this kernel has no binfmt_misc"
{ [ -r /proc/sys/fs/binfmt_misc/qemu-arm ] && head -n 1 /proc/sys/fs/binfmt_misc/qemu-arm | grep -qx enabled; } ||
  skip "qemu-arm is not registered with binfmt_misc (scripts/deps.sh test registers it)"
for program in qemu-system-arm mmdebstrap mke2fs apt-get; do
  command -v "$program" >/dev/null || skip "no $program (scripts/deps.sh test installs it)"
done

# The root's release is the host's: the cross compilers link against the
# host's armhf C library and C++ runtime, which the root must match.
# shellcheck source=/dev/null
suite=$(. /etc/os-release && echo "${VERSION_CODENAME:-}")
[ -n "$suite" ] || fail "no release codename in /etc/os-release"

# What the guest boots. The versions of every package the root holds are
# held to the archive's at each run (archive_versions).
root_packages=systemd-sysv,udev,kmod,procps,linux-image-armmp,cmake
# The initrd holds only what mounting the disk and the shares takes: with
# Debian's MODULES=most, mkinitramfs under qemu-user takes 12 minutes.
initrd_modules="virtio_mmio virtio_blk ext4 9p 9pnet_virtio"

# The recipe of the root: written before the kernel is installed
# (essential hook), so that its one initrd is already the small one, and
# after everything (customize hook).
essential_hook() {
  local root=$1
  mkdir -p "$root/etc/initramfs-tools/conf.d" "$root/etc/initramfs-tools/hooks"
  printf 'MODULES=list\nCOMPRESS=gzip\n' >"$root/etc/initramfs-tools/conf.d/kavo-device"
  {
    echo '#!/bin/sh'
    # shellcheck disable=SC2016
    echo '[ "$1" = prereqs ] && exit 0'
    echo '. /usr/share/initramfs-tools/hook-functions'
    for module in $initrd_modules; do
      echo "manual_add_modules $module"
      echo "force_load $module"
    done
  } >"$root/etc/initramfs-tools/hooks/kavo-device"
  chmod 755 "$root/etc/initramfs-tools/hooks/kavo-device"
}

customize_hook() {
  local root=$1
  echo kavo-device >"$root/etc/hostname"
  echo '/dev/vda / ext4 defaults,noatime 0 0' >"$root/etc/fstab"
  # The guest's work: the job folder the host shares, the shares it names
  # mounted at the host's own paths, then the job's own script from the
  # source tree; its status and a marker that the guest came up are left
  # in the job folder.
  cat >"$root/usr/local/sbin/kavo-device-run" <<'RUN'
#!/bin/sh
job=/run/kavo-job
mkdir -p "$job"
options=trans=virtio,version=9p2000.L,msize=512000
mount -t 9p -o "$options" kavo-job "$job" || exit 1
. "$job/job.env"
for share in $KAVO_SHARES; do
  tag=${share%%=*} path=${share#*=}
  mkdir -p "$path" && mount -t 9p -o "$options" "$tag" "$path" || { echo 125 >"$job/status"; exit 1; }
done
date +%s >"$job/up"
status=0
/bin/sh "$KAVO_GUEST_SCRIPT" "$job" >"$job/guest.log" 2>&1 || status=$?
echo "$status" >"$job/status"
sync
RUN
  chmod 755 "$root/usr/local/sbin/kavo-device-run"
  cat >"$root/etc/systemd/system/kavo-device-run.service" <<'UNIT'
[Unit]
Description=The device lane's job
After=local-fs.target systemd-journald.service
SuccessAction=poweroff-immediate
FailureAction=poweroff-immediate
[Service]
Type=oneshot
ExecStart=/usr/local/sbin/kavo-device-run
StandardOutput=journal+console
StandardError=journal+console
[Install]
WantedBy=multi-user.target
UNIT
  mkdir -p "$root/etc/systemd/system/multi-user.target.wants"
  ln -sf /etc/systemd/system/kavo-device-run.service \
    "$root/etc/systemd/system/multi-user.target.wants/kavo-device-run.service"
  # Nothing else that a boot would start and the job does not need.
  local unit
  for unit in getty@tty1.service serial-getty@ttyAMA0.service apt-daily.timer apt-daily-upgrade.timer \
              e2scrub_all.timer e2scrub_reap.service fstrim.timer systemd-timesyncd.service \
              dpkg-db-backup.timer; do
    ln -sf /dev/null "$root/etc/systemd/system/$unit"
  done
  rm -rf "$root"/var/cache/apt/archives/*.deb "$root"/var/lib/apt/lists/*_Packages*
}

# The recipe as text: what makes the root, whatever the lane's other code.
recipe() {
  echo "suite=$suite packages=$root_packages modules=$initrd_modules"
  declare -f essential_hook customize_hook
}
recipe_key=$(recipe | sha256sum | cut -c1-16)
root_dir=$cache/$suite-armhf-$recipe_key

# The versions Debian's archive offers now of the packages a root holds,
# "name version" a line, from apt lists of armhf kept in the cache: a look
# at the archive's indices, not a download of packages. Empty when the
# archive cannot be read.
archive_versions() {
  local apt_dir=$cache/apt-$suite
  mkdir -p "$apt_dir/lists/partial" "$apt_dir/archives/partial"
  [ -f "$apt_dir/sources.list" ] ||
    printf 'deb [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] http://deb.debian.org/%s %s main\n' \
      debian "$suite" debian "$suite-updates" debian-security "$suite-security" >"$apt_dir/sources.list"
  : >"$apt_dir/status"
  local apt_options=(-o APT::Architecture=armhf -o APT::Architectures=armhf
                     -o Dir::Etc::SourceList="$apt_dir/sources.list" -o Dir::Etc::SourceParts=/nonexistent
                     -o Dir::State::Lists="$apt_dir/lists" -o Dir::State::Status="$apt_dir/status"
                     -o Dir::Cache="$apt_dir" -o Dir::Cache::Archives="$apt_dir/archives"
                     -o Debug::NoLocking=1)
  apt-get "${apt_options[@]}" -qq update >/dev/null 2>&1 || return 0
  # shellcheck disable=SC2046
  apt-cache "${apt_options[@]}" policy $(cut -d' ' -f1 "$1") 2>/dev/null |
    awk '/^[^ ]/ { name = $1; sub(/:$/, "", name) } $1 == "Candidate:" { print name, $2 }'
}

# Closes every descriptor above standard error in the calling (sub)shell.
close_inherited_descriptors() {
  local fd
  for fd in $(ls /proc/$BASHPID/fd); do
    [ "$fd" -le 2 ] || eval "exec $fd>&-"
  done
}

make_root() {
  local work
  work=$(mktemp -d "$TMPDIR/kavo-device-root.XXXXXX")
  # A root left half-made by an interrupted run is never taken.
  trap 'rm -rf "$work"' EXIT
  echo "device test: making the armhf root ($suite, $1) in $root_dir"
  local start=$SECONDS
  # Each hook a bash script of its own, called with the root's path.
  local hook
  for hook in essential_hook customize_hook; do
    { echo '#!/bin/bash'; echo 'set -eu'; echo "initrd_modules='$initrd_modules'"
      declare -f "$hook"; echo "$hook \"\$1\""; } >"$work/$hook"
    chmod 755 "$work/$hook"
  done
  # Without the descriptors this script was handed (the test command's
  # console and locks): mmdebstrap passes apt the next free one, and apt's
  # hook, a /bin/sh line, names it; dash takes no descriptor above 9.
  (close_inherited_descriptors
   exec mmdebstrap --variant=apt --architectures=armhf --include="$root_packages" \
    --essential-hook="$work/essential_hook" --customize-hook="$work/customize_hook" \
    "$suite" "$work/root") >"$work/mmdebstrap.log" 2>&1 ||
    { tail -n 40 "$work/mmdebstrap.log"; fail "mmdebstrap could not make the root (above)"; }
  dpkg-query --admindir="$work/root/var/lib/dpkg" -W -f='${Package} ${Version}\n' | sort >"$work/packages"
  cp "$work"/root/boot/vmlinuz-* "$work/vmlinuz"
  cp "$work"/root/boot/initrd.img-* "$work/initrd.img"
  local size_mb
  size_mb=$(( $(du -sm "$work/root" | cut -f1) + 256 ))
  mke2fs -q -t ext4 -L kavo-device -d "$work/root" "$work/root.img" "${size_mb}M" >/dev/null
  rm -rf "$work/root"
  recipe >"$work/recipe"
  rm -rf "$root_dir"
  mkdir -p "$cache"
  mv "$work" "$root_dir"
  chmod 755 "$root_dir"
  trap - EXIT
  # One root a release: the ones of older recipes go.
  local old
  for old in "$cache/$suite-armhf-"*; do
    [ "$old" = "$root_dir" ] || rm -rf "$old"
  done
  echo "device test: root made in $((SECONDS - start)) s"
}

# One run at a time looks at the cache and makes a root; the guests boot
# from it side by side, each writing to a snapshot of its own.
mkdir -p "$cache"
exec 9>"$cache/.lock"
flock 9
if [ ! -f "$root_dir/root.img" ]; then
  if compgen -G "$cache/$suite-armhf-*/root.img" >/dev/null; then
    make_root "its recipe changed"
  else
    make_root "none cached"
  fi
else
  offered=$(archive_versions "$root_dir/packages")
  if [ -z "$offered" ]; then
    echo "device test: the archive could not be read; the cached root is taken as it is"
  else
    changed=$(join -j1 <(sort "$root_dir/packages") <(sort <<<"$offered") | awk '$2 != $3 { print $1 " " $2 " -> " $3 }')
    if [ -n "$changed" ]; then
      make_root "newer packages: $(head -n 3 <<<"$changed" | paste -sd ',' | sed 's/,/, /g')$([ "$(wc -l <<<"$changed")" -gt 3 ] && echo ', ...')"
    fi
  fi
fi

flock -u 9
exec 9>&-

# The job: a folder of its own shared with the guest, the guest's script
# and what it brings back there; then copied to the build folder.
job=$(mktemp -d "$TMPDIR/kavo-device-job.XXXXXX")
trap 'rm -rf "$job"' EXIT
# The source tree and the build folder at their own paths: the build's
# rpaths, CTestTestfile's commands and the tests' LOCPATH name them.
shares=()
add_share() {
  local path=$1 existing
  for existing in "${shares[@]}"; do
    case $path/ in "$existing"/*) return ;; esac
  done
  shares+=("$path")
}
add_share "$build_source"
add_share "$source_dir"
add_share "$build_dir"
share_list='' qemu_shares=()
for index in "${!shares[@]}"; do
  share_list+=" kavo-share$index=${shares[$index]}"
  qemu_shares+=(-fsdev "local,id=share$index,path=${shares[$index]},security_model=none"
                -device "virtio-9p-device,fsdev=share$index,mount_tag=kavo-share$index")
done
cat >"$job/job.env" <<EOF
KAVO_SHARES="${share_list# }"
KAVO_GUEST_SCRIPT="$source_dir/tests/device_guest.sh"
KAVO_BUILD_DIR="$build_dir"
EOF

console=$job/console.log
# systemd starts the job and what it needs (sysinit.target: the journal,
# the disk), not a multi-user boot. udev's coldplug is left out: the
# initrd has loaded the virtio, ext4 and 9p modules, which is all the job
# uses, and the coldplug is the longest step of the boot.
kernel_args="console=ttyAMA0 root=/dev/vda rw fsck.mode=skip panic=-1 quiet loglevel=4
 systemd.unit=kavo-device-run.service systemd.mask=systemd-udev-trigger.service"
kernel_args=${kernel_args//$'\n'/}
started=$SECONDS
status=0
# Two bounds: the guest's job must start within boot_seconds (a boot
# takes 20-35 s here), and the guest must be gone within timeout_seconds.
timeout --kill-after=5 "$timeout_seconds" \
  qemu-system-arm -M virt -cpu cortex-a7 -smp 2 -m 512M -no-reboot \
    -kernel "$root_dir/vmlinuz" -initrd "$root_dir/initrd.img" \
    -append "$kernel_args ${KAVO_DEVICE_KERNEL_ARGS:-}" \
    -drive "file=$root_dir/root.img,format=raw,if=none,id=root,snapshot=on" \
    -device virtio-blk-device,drive=root \
    -fsdev "local,id=job,path=$job,security_model=none" -device virtio-9p-device,fsdev=job,mount_tag=kavo-job \
    "${qemu_shares[@]}" \
    -nic none -serial "file:$console" -monitor none -display none </dev/null >"$job/qemu.log" 2>&1 &
qemu=$!
trap 'kill $qemu 2>/dev/null || true; rm -rf "$job"' EXIT
while [ ! -f "$job/up" ] && kill -0 $qemu 2>/dev/null; do
  if [ $((SECONDS - started)) -ge "$boot_seconds" ]; then
    kill $qemu
    break
  fi
  sleep 1
done
wait $qemu || status=$?
seconds=$((SECONDS - started))

rm -rf "$results"
mkdir -p "$results"
cp -r "$job"/. "$results"/
[ -f "$job/up" ] || [ $seconds -lt "$boot_seconds" ] ||
  fail "the guest did not come up within $boot_seconds s (console: $results/console.log)"
if [ $status -eq 124 ] || [ $status -eq 137 ]; then
  fail "timed out after $timeout_seconds s (guest's log: $results/guest.log)"
fi
[ $status -eq 0 ] || fail "qemu-system-arm exited with $status ($results/qemu.log)"
[ -f "$job/up" ] || fail "the guest did not come up (console: $results/console.log)"
[ -f "$job/status" ] || fail "the guest stopped before its job ended ($results/guest.log)"
[ -f "$job/summary" ] || fail "the guest's job left no summary ($results/guest.log)"
summary=$(cat "$job/summary")
# The journal's lines, read in the guest, held to what the library writes.
journal_status=0
journal_report=$("$source_dir/tests/device_journal_check.py" "$job" 2>&1) || journal_status=$?
printf '%s\n' "$journal_report" >"$results/journal-check.txt"
guest_status=$(cat "$job/status")
if [ "$guest_status" -ne 0 ] || [ $journal_status -ne 0 ]; then
  [ "$guest_status" -eq 0 ] || sed -n '/^FAIL/p' "$job/guest.log"
  [ $journal_status -eq 0 ] || printf '%s\n' "$journal_report" | grep -v '^ok'
  fail "$summary; $(tail -n 1 <<<"$journal_report") ($seconds s in the guest; $results)"
fi
echo "device test: passed: $summary; $(tail -n 1 <<<"$journal_report") ($seconds s in the guest)"
