#!/bin/sh
# In the Debian guest, with systemd-udevd running: apt installs the package,
# the cable's port and /dev/uinput get what the rules give them, the menu
# entry and the icon are where a desktop looks; apt removes it all again.
#   package.sh ZYM-USB.deb
set -u
deb=$1
failed=0
fail() { echo "FAILED: $*"; failed=1; }
gadget=/sys/kernel/config/usb_gadget/zym

# Every wait has its deadline: $1 tenths of a second for the command after it.
wait_until() {
  n=$1; shift
  while ! "$@" >/dev/null 2>&1; do
    n=$((n - 1))
    [ "$n" -gt 0 ] || return 1
    sleep 0.1
  done
}

# The cable: an FT232R's ids and the product string, on the kernel's dummy_hcd.
plug() {
  if [ ! -d $gadget ]; then
    modprobe dummy_hcd is_high_speed=0 && modprobe libcomposite && modprobe usb_f_serial || return 1
    mkdir $gadget $gadget/strings/0x409 $gadget/configs/c.1 $gadget/functions/gser.0
    echo 0x0403 >$gadget/idVendor
    echo 0x6001 >$gadget/idProduct
    echo 0x0600 >$gadget/bcdDevice  # FT232R
    echo FTDI >$gadget/strings/0x409/manufacturer
    echo "ZYM / USB" >$gadget/strings/0x409/product
    ln -s $gadget/functions/gser.0 $gadget/configs/c.1/
  fi
  ls /sys/class/udc | head -n 1 >$gadget/UDC
  wait_until 300 test -e /dev/ttyUSB0 || { fail "no /dev/ttyUSB0 after plugging the cable"; return 1; }
  udevadm settle --timeout=60
}

unplug() {
  echo >$gadget/UDC
  wait_until 100 test ! -e /dev/ttyUSB0 || fail "/dev/ttyUSB0 stayed after the unplug"
  udevadm settle --timeout=60
}

# What udev holds for a device: its current tags and a property.
tags() { udevadm info --query=property "$1" | sed -n 's/^CURRENT_TAGS=//p'; }
property() { udevadm info --query=property "$1" | sed -n "s/^$2=//p"; }

expect_access() {  # device, yes|no, what
  case "$(tags "$1")" in
    *:uaccess:*) has=yes ;;
    *) has=no ;;
  esac
  [ "$has" = "$2" ] || fail "$3: uaccess on $1 is $has (tags $(tags "$1"))"
}

echo "kernel $(uname -r), $(systemctl --version | head -1)"
systemctl is-active systemd-udevd || fail "systemd-udevd does not run"
plug || exit 1
modprobe uinput
udevadm settle --timeout=60
expect_access /dev/ttyUSB0 no "before the installation"

echo "--- apt install $deb"
start=$(date +%s.%N)
# Everything the package needs is in the root already: the guest has no network.
apt-get install -y -q -o Dpkg::Use-Pty=0 "$deb" || fail "apt could not install $deb"
echo "installed in $(awk "BEGIN { print $(date +%s.%N) - $start }") s"
udevadm settle --timeout=60
udevadm info /dev/ttyUSB0
expect_access /dev/ttyUSB0 yes "installed, the cable plugged in before"
[ "$(property /dev/ttyUSB0 ID_MM_DEVICE_IGNORE)" = 1 ] ||
  fail "no ID_MM_DEVICE_IGNORE on the cable's port"
expect_access /dev/uinput yes "installed"
# A cable plugged in afterwards gets the same.
unplug
plug && expect_access /dev/ttyUSB0 yes "installed, the cable plugged in again" &&
  { [ "$(property /dev/ttyUSB0 ID_MM_DEVICE_IGNORE)" = 1 ] ||
    fail "no ID_MM_DEVICE_IGNORE after plugging in again"; }
grep -qx uinput /usr/lib/modules-load.d/zym-usb.conf || fail "uinput is not loaded at boot"

desktop=/usr/share/applications/io.github.zym_usb.ZymUsb.desktop
icon=/usr/share/icons/hicolor/16x16/apps/zym-usb.png
[ -f $desktop ] || fail "no menu entry $desktop"
[ -f $icon ] || fail "no icon $icon"
exec_line=$(sed -n 's/^Exec=//p' $desktop | cut -d' ' -f1)
command -v "$exec_line" >/dev/null || fail "the menu entry runs $exec_line, which is not there"
[ "$(sed -n 's/^Icon=//p' $desktop)" = zym-usb ] || fail "the menu entry names another icon"
[ "$(sed -n 's/^Name=//p' $desktop)" = "ZYM --> USB" ] || fail "the menu entry's name"
/usr/bin/zym-usb --version || fail "the installed zym-usb does not start"

echo "--- apt remove zym-usb"
apt-get remove -y -q --purge -o Dpkg::Use-Pty=0 zym-usb || fail "apt could not remove zym-usb"
for f in /usr/bin/zym-usb $desktop $icon /usr/lib/udev/rules.d/70-zym-usb.rules \
  /usr/lib/modules-load.d/zym-usb.conf; do
  [ ! -e "$f" ] || fail "$f is still there after the removal"
done
udevadm settle --timeout=60
expect_access /dev/ttyUSB0 no "removed, the cable still plugged in"
[ -z "$(property /dev/ttyUSB0 ID_MM_DEVICE_IGNORE)" ] ||
  fail "ID_MM_DEVICE_IGNORE stays on the port after the removal"
expect_access /dev/uinput no "removed"
unplug
plug && expect_access /dev/ttyUSB0 no "removed, the cable plugged in again"

[ $failed -eq 0 ] && echo "package: passed"
exit $failed
