#!/usr/bin/env bash
# rm460-console --list-ports on a fake machine, with no display at all:
#   list_ports_test.sh CONSOLE
set -euo pipefail
console="$1"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

dev="$work/dev"
mkdir -p "$dev/serial/by-id" "$work/sys/class/tty/ttyS0" "$work/sys/class/tty/ttyS1" \
  "$work/prefix/dosdevices" "$work/lock"
touch "$dev/ttyS0" "$dev/ttyS1" "$dev/ttyUSB0"
echo 4 >"$work/sys/class/tty/ttyS0/type"
echo 0 >"$work/sys/class/tty/ttyS1/type"
ln -s ../../ttyUSB0 "$dev/serial/by-id/usb-FTDI_FT232R_A12345-if00-port0"
ln -s /nonexistent/pts/9 "$work/prefix/dosdevices/com4"

got="$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM RM460_PREFIX="$work/prefix" \
  RM460_TEST_DEV_ROOT="$dev" RM460_TEST_SYS_ROOT="$work/sys" RM460_TEST_LOCK_DIR="$work/lock" \
  "$console" --list-ports)"
real_dev="$(cd "$dev" && pwd -P)"
expected="COM1   $dev/ttyS0  (UART)
COM2   $dev/serial/by-id/usb-FTDI_FT232R_A12345-if00-port0  (USB, $real_dev/ttyUSB0)
COM4   $work/prefix/dosdevices/com4  (link to nothing present)"
if [ "$got" != "$expected" ]; then
  printf 'expected:\n%s\ngot:\n%s\n' "$expected" "$got" >&2
  exit 1
fi
echo "the port map is listed without a display"
