#!/usr/bin/env bash
# Runs the kernel tests (build/tests/kernel_tests) inside a QEMU virtual machine booting Debian's
# standard kernel, so uhid, uinput, evdev and hidraw are the real ones.
#
#   scripts/kernel-test.sh [BUILD_DIR] [gtest arguments...]
#
# Exit 0 when every test passed, 1 when one failed, 77 (reported as skipped by CTest) with the
# reason when no virtual machine can run here. The kernel and busybox packages are fetched once
# with `apt-get download` and kept under BUILD_DIR/kernel-vm/.
# MOLVANE_KERNEL_ACCEL=tcg forces software emulation even where /dev/kvm is usable.
set -euo pipefail

src="$(cd "$(dirname "$0")/.." && pwd)"
build="$(cd "${1:-$src/build}" && pwd)"
shift || true
work="$build/kernel-vm"
tests="$build/tests/kernel_tests"
expected_failures="$src/tests/kernel/expected-failures.txt"
modules=(uhid uinput evdev hidraw hid-generic)

skip() {
  echo "SKIPPED: $*"
  exit 77
}

for tool in qemu-system-x86_64 cpio dpkg-deb apt-get ldd; do
  command -v "$tool" >/dev/null ||
    skip "$tool is not installed (scripts/deps.sh installs qemu-system-x86 and cpio on Debian)"
done
[ -x "$tests" ] || {
  echo "kernel-test: $tests is not built (cmake --build $build --target kernel_tests)"
  exit 1
}
mkdir -p "$work/debs"

# apt-get download, once more after refreshing the package lists when they are missing or stale.
download() {
  (cd "$work/debs" && apt-get download -q "$@" >/dev/null 2>"$work/apt.log") && return 0
  if [ "$(id -u)" -eq 0 ]; then
    apt-get update -qq >/dev/null 2>>"$work/apt.log" || true
    (cd "$work/debs" && apt-get download -q "$@" >/dev/null 2>>"$work/apt.log") && return 0
  fi
  return 1
}

# The kernel: the image package the linux-image-amd64 meta package names.
kernel_deb="$(ls "$work"/debs/linux-image-[0-9]*-amd64_*.deb 2>/dev/null | head -n1 || true)"
if [ -z "$kernel_deb" ]; then
  download linux-image-amd64 || skip "cannot download linux-image-amd64 ($(tail -n1 "$work/apt.log"))"
  image="$(dpkg-deb -f "$work"/debs/linux-image-amd64_*.deb Depends | sed -n 's/^\(linux-image-[^ ,]*\).*/\1/p')"
  [ -n "$image" ] || skip "linux-image-amd64 names no kernel image package"
  download "$image" || skip "cannot download $image ($(tail -n1 "$work/apt.log"))"
  kernel_deb="$(ls "$work"/debs/"$image"_*.deb | head -n1)"
fi
busybox_deb="$(ls "$work"/debs/busybox-static_*.deb 2>/dev/null | head -n1 || true)"
if [ -z "$busybox_deb" ]; then
  download busybox-static || skip "cannot download busybox-static ($(tail -n1 "$work/apt.log"))"
  busybox_deb="$(ls "$work"/debs/busybox-static_*.deb | head -n1)"
fi

# Unpacked once per package file; of the kernel only the image and the HID and input drivers.
unpack() { # deb dir [paths...]
  local deb="$1" dir="$2"
  shift 2
  if [ ! -e "$dir/.unpacked" ]; then
    rm -rf "$dir" && mkdir -p "$dir" &&
      dpkg-deb --fsys-tarfile "$deb" | tar -x -C "$dir" --wildcards "$@" && touch "$dir/.unpacked"
  fi
}
unpack "$kernel_deb" "$work/kernel" './boot/vmlinuz-*' './lib/modules/*/kernel/drivers/hid/*' \
  './lib/modules/*/kernel/drivers/input/*'
unpack "$busybox_deb" "$work/busybox" './bin/busybox'
vmlinuz="$(ls "$work"/kernel/boot/vmlinuz-* | head -n1)"
moddir="$(ls -d "$work"/kernel/lib/modules/* | head -n1)"

# The initramfs: busybox, the modules with what they depend on (in load order), the test program
# and every shared library it needs.
root="$work/root"
rm -rf "$root"
mkdir -p "$root"/{bin,dev,proc,sys,tmp,run,modules,tests}
cp "$work/busybox/bin/busybox" "$root/bin/busybox"

declare -A loaded=()
order=()
add_module() {
  local name="${1//-/_}" file dep
  [ -n "${loaded[$name]:-}" ] && return 0
  loaded[$name]=1
  file="$(find "$moddir/kernel" \( -name "$name.ko*" -o -name "${name//_/-}.ko*" \) | head -n1)"
  # No file: built in (hidraw is part of hid.ko), nothing to load.
  [ -n "$file" ] || return 0
  for dep in $(tr '\0' '\n' <"$file" | sed -n 's/^depends=//p' | tr ',' ' '); do
    add_module "$dep"
  done
  case "$file" in
  *.ko.xz) xz -dc "$file" >"$root/modules/$name.ko" ;;
  *.ko.zst) zstd -qdc "$file" >"$root/modules/$name.ko" ;;
  *) cp "$file" "$root/modules/$name.ko" ;;
  esac
  order+=("$name")
}
for m in "${modules[@]}"; do add_module "$m"; done
printf '%s\n' "${order[@]}" >"$root/modules/order"

strip --strip-debug -o "$root/tests/kernel_tests" "$tests" 2>/dev/null || cp "$tests" "$root/tests/kernel_tests"
for lib in $(ldd "$tests" | awk '/=> \// { print $3 } /^[[:space:]]*\/[^ ]*ld-linux/ { print $1 }'); do
  mkdir -p "$root$(dirname "$lib")"
  cp -L "$lib" "$root$lib"
done
# Tests known to fail on today's code run on their own; their failure does not fail the run.
xfail=""
if [ -f "$expected_failures" ]; then
  xfail="$(grep -v '^[[:space:]]*\(#\|$\)' "$expected_failures" | tr -d ' ' | paste -sd: - || true)"
fi
gtest_args="$*"

cat >"$root/init" <<EOF
#!/bin/busybox sh
/bin/busybox --install -s /bin
mount -t proc proc /proc
mount -t sysfs sys /sys
mount -t devtmpfs dev /dev
mount -t tmpfs tmp /tmp
mount -t tmpfs run /run
for m in \$(cat /modules/order); do insmod /modules/\$m.ko || echo "kernel-test: cannot load \$m"; done
echo "kernel-test: booted \$(uname -r) in \$(cut -d' ' -f1 /proc/uptime) s, modules: \$(cat /modules/order | tr '\n' ' ')"
grep -q molvane.probe=1 /proc/cmdline && poweroff -f
cd /tests
export HOME=/tmp TMPDIR=/tmp
rc=0
timeout 150 ./kernel_tests --gtest_color=no --gtest_filter="-$xfail" $gtest_args || rc=1
for t in \$(echo "$xfail" | tr ':' ' '); do
  if timeout 60 ./kernel_tests --gtest_color=no --gtest_filter="\$t" >/tmp/xfail.log 2>&1; then
    echo "kernel-test: \$t now PASSES: take it off tests/kernel/expected-failures.txt"
  else
    echo "kernel-test: \$t failed as expected (listed in tests/kernel/expected-failures.txt)"
    grep -A4 'Failure\$' /tmp/xfail.log | head -n 12 | sed 's/^/    /'
  fi
done
echo "kernel-test: tests done \$(cut -d' ' -f1 /proc/uptime) s after boot"
echo "MOLVANE-KERNEL-EXIT \$rc"
poweroff -f
EOF
chmod +x "$root/init"
(cd "$root" && find . | cpio -o -H newc --quiet) >"$work/initramfs.cpio"

# KVM where it works: a host can offer /dev/kvm and still hang a guest (nested virtualisation), so
# a short boot that stops right after init decides, once per build folder.
boot() { # limit accel... ; the console goes to $work/console.log
  local limit="$1"
  shift
  timeout "$limit" qemu-system-x86_64 -nographic -m 1G -smp 2 -no-reboot -net none "$@" \
    -kernel "$vmlinuz" -initrd "$work/initramfs.cpio" \
    -append "console=ttyS0 panic=-1 no_timer_check quiet loglevel=3 $kernel_args" </dev/null >"$work/console.raw" 2>"$work/qemu.err"
  local rc=$?
  tr -d '\r' <"$work/console.raw" >"$work/console.log"
  return $rc
}
accel=(-accel tcg -cpu max)
if [ "${MOLVANE_KERNEL_ACCEL:-}" != tcg ] && [ -r /dev/kvm ] && [ -w /dev/kvm ]; then
  if [ ! -e "$work/kvm-checked" ]; then
    kernel_args="molvane.probe=1"
    if boot 20 -accel kvm -cpu host && grep -q 'kernel-test: booted' "$work/console.log"; then
      echo usable >"$work/kvm-checked"
    else
      echo "hangs or fails" >"$work/kvm-checked"
    fi
  fi
  if [ "$(cat "$work/kvm-checked")" = usable ]; then
    accel=(-accel kvm -cpu host)
  else
    echo "kernel-test: /dev/kvm is there but a guest $(cat "$work/kvm-checked") on it; using TCG"
  fi
fi
echo "kernel-test: booting $(basename "$vmlinuz") with ${accel[1]}"
start=$(date +%s)
kernel_args=""
set +e
boot 240 "${accel[@]}"
qemu_rc=$?
if [ "$qemu_rc" -eq 0 ] && ! grep -q 'kernel-test: booted' "$work/console.log"; then
  # The kernel died before init (a slow emulated boot can fail the early timer checks): once more.
  echo "kernel-test: the kernel did not reach init; booting once more"
  tail -n5 "$work/console.log"
  boot 240 "${accel[@]}"
  qemu_rc=$?
fi
set -e
cat "$work/console.log"
echo "kernel-test: virtual machine ran $(($(date +%s) - start)) s"
grep '^kernel-latency:' "$work/console.log" || true

result="$(sed -n 's/.*MOLVANE-KERNEL-EXIT \([0-9]*\)$/\1/p' "$work/console.log" | tail -n1)"
if [ -z "$result" ]; then
  if [ "$qemu_rc" -ne 0 ] && [ "$qemu_rc" -ne 124 ] && ! grep -q 'kernel-test: booted' "$work/console.log"; then
    skip "QEMU cannot run here (exit $qemu_rc): $(tail -n3 "$work/qemu.err" | tr '\n' ' ')"
  fi
  echo "kernel-test: the virtual machine gave no result (QEMU exit $qemu_rc)"
  cat "$work/qemu.err"
  exit 1
fi
exit "$result"
