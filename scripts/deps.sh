#!/usr/bin/env bash
# Installs the Debian/Ubuntu packages the build and tests need, only those that are missing.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config
  libgtest-dev libgmock-dev libbenchmark-dev
  libsqlite3-dev zlib1g-dev libhidapi-dev libudev-dev libevdev-dev libxkbcommon-dev libxkbcommon-x11-dev xkb-data
  libcurl4-openssl-dev libpulse-dev libsystemd-dev
  libsdl2-dev libcairo2-dev libpango1.0-dev libgif-dev libxcb1-dev
  libpugixml-dev
  libwayland-dev libwayland-bin wayland-protocols
  fonts-dejavu-core fonts-wqy-microhei fonts-open-sans fonts-liberation2
  xvfb xauth xdotool unzip zip python3
  desktop-file-utils appstream lintian debhelper
)
# The kernel tests' virtual machine (scripts/kernel-test.sh), and the headless compositor the wlroots
# focus source is tested against; recommends would bring a desktop's worth.
vm_packages=(qemu-system-x86 cpio sway)

missing_of() {
  for p in "$@"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
      echo "$p"
    fi
  done
}
mapfile -t missing < <(missing_of "${packages[@]}")
mapfile -t missing_vm < <(missing_of "${vm_packages[@]}")
[ ${#missing[@]} -eq 0 ] && [ ${#missing_vm[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]} ${missing_vm[*]}"
sudo=""
if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
$sudo apt-get -o Acquire::Retries=3 update -qq
if [ ${#missing[@]} -gt 0 ]; then
  DEBIAN_FRONTEND=noninteractive $sudo apt-get -o Acquire::Retries=3 install -y -qq "${missing[@]}"
fi
if [ ${#missing_vm[@]} -gt 0 ]; then
  DEBIAN_FRONTEND=noninteractive $sudo apt-get -o Acquire::Retries=3 install -y -qq --no-install-recommends "${missing_vm[@]}"
fi
