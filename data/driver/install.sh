#!/bin/sh
# Installs Molvane's udev rules and the uinput module entry for a program built from source; the
# Debian package brings its own. Usage: sudo sh install.sh [--uninstall]
# With DESTDIR set the files go into that staging tree instead, and the running system is left alone.
set -e
here=$(cd "$(dirname "$0")" && pwd)
rules=${DESTDIR-}/etc/udev/rules.d/70-molvane.rules
modules=${DESTDIR-}/etc/modules-load.d/molvane-uinput.conf
case "${1-}" in
    "") action=install ;;
    --uninstall) action=uninstall ;;
    *)
        echo "usage: sudo sh $here/install.sh [--uninstall]" >&2
        exit 2
        ;;
esac
if [ -z "${DESTDIR-}" ] && [ "$(id -u)" -ne 0 ]; then
    echo "Run as root: sudo sh $here/install.sh${1:+ $1}" >&2
    exit 1
fi

if [ "$action" = install ]; then
    # A minimal system may lack either folder; udev and systemd read them once they exist.
    install -D -m 0644 "$here/70-molvane.rules" "$rules"
    install -D -m 0644 "$here/molvane-uinput.conf" "$modules"
    echo "Installed $rules and $modules."
else
    rm -f "$rules" "$modules"
    echo "Removed $rules and $modules."
fi
if [ -n "${DESTDIR-}" ]; then
    exit 0
fi

# Apply the change to the devices present now, this vendor's and uinput only. Without a running udev
# (a container, a chroot) the files are in place for the next start and nothing more can be done.
if command -v udevadm >/dev/null 2>&1 && [ -d /run/udev ]; then
    udevadm control --reload-rules || echo "udevadm could not reload the rules; they apply at the next boot." >&2
    for device in /sys/bus/hid/devices/*:2F5A:*; do
        if [ -e "$device" ]; then udevadm trigger --action=change --parent-match="$device" || true; fi
    done
    if [ -e /sys/devices/virtual/misc/uinput ]; then
        udevadm trigger --action=change /sys/devices/virtual/misc/uinput || true
    fi
else
    echo "udev is not running here: the rules apply when it starts (at the next boot)." >&2
fi

if [ "$action" = uninstall ]; then
    exit 0
fi
if [ ! -e /dev/uinput ] && ! modprobe uinput 2>/dev/null; then
    echo "Could not load the uinput module now (software key remapping needs it); it loads at the next boot." >&2
fi
echo "Done. Start Molvane again to use software key remapping."
