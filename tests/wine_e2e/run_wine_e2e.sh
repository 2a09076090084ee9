#!/usr/bin/env bash
# The Windows console end to end under Wine: the Linux simulator serves COM1
# of the Wine prefix, the console runs from a folder of its own, and the
# driver acts as the operator (driver.cpp says what it checks). Afterwards:
# the console's exit code is 0, and log.txt beside it holds the whole
# session with CR LF line ends.
#
#   run_wine_e2e.sh WINDOWS_BUILD LINUX_BUILD [SCREENSHOT.png]
#
# Needs the prefix and the display of rm460_wine_start (scripts/lib/wine.sh).
set -euo pipefail
win="$(cd "$1" && pwd)"
linux="$(cd "$2" && pwd)"
screenshot="${3:-}"
: "${WINEPREFIX:?start Wine with rm460_wine_start first}"

work="$win/wine-e2e"
rm -rf "$work"
mkdir -p "$work/app" "$work/prefix"
cp "$win/rm460-console.exe" "$work/app/"
export RM460_PREFIX="$work/prefix"
# Drive D: of the prefix, for the status record file.
mkdir -p "$work/drive_d"
ln -sfn "$work/drive_d" "$WINEPREFIX/dosdevices/d:"

fail() {
  echo "wine e2e: $*" >&2
  exit 1
}

# DIP switches 1 and 10 ON; a bill takes 3.5 s, longer than the console's
# three-second timeout of single bills.
"$linux/rm460-sim" --device "$WINEPREFIX/dosdevices/com1" --dip 1000000001 --bill-ms 3500 \
  >"$work/sim.log" 2>&1 &
sim=$!
stop_sim() {
  kill "$sim" 2>/dev/null || true
  wait "$sim" 2>/dev/null || true
}
trap 'stop_sim; rm -f "$WINEPREFIX/dosdevices/d:"' EXIT
for _ in $(seq 100); do
  grep -q '^link ' "$work/sim.log" && break
  kill -0 "$sim" 2>/dev/null || fail "the simulator did not start: $(cat "$work/sim.log")"
  sleep 0.1
done
grep -q '^link ' "$work/sim.log" || fail "the simulator did not link COM1"

wine "$work/app/rm460-console.exe" >"$work/console.out" 2>&1 </dev/null &
console=$!

driver_args=()
[ -n "$screenshot" ] && driver_args=(--screenshot "Z:$work/window.bmp")
driver_rc=0
timeout 180 wine "$win/tests/rm460_wine_e2e_driver.exe" "${driver_args[@]}" </dev/null ||
  driver_rc=$?

console_rc=0
timeout 30 tail --pid="$console" -f /dev/null || kill "$console" 2>/dev/null || true
wait "$console" || console_rc=$?
stop_sim
rm -f "$WINEPREFIX/dosdevices/d:"
trap - EXIT

echo "--- what the simulator saw ---"
sed -n '1,40p' "$work/sim.log"
[ "$driver_rc" -eq 0 ] || fail "the driver found $driver_rc failed check(s)"
[ "$console_rc" -eq 0 ] || fail "the console ended with exit code $console_rc"
echo "ok: the console ended with exit code 0"

# The traffic log beside the executable: the banner, every frame the driver
# caused, CR LF line ends, and nothing cut off.
log="$work/app/log.txt"
[ -f "$log" ] || fail "no log.txt beside the executable"
lines="$(tr -d '\r' <"$log")"
check_log() {
  grep -qxF -- "$1" <<<"$lines" || fail "log.txt lacks the line: $1"
}
[ "$(head -n 1 "$log")" = $'===================\r' ] || fail "log.txt does not begin with the banner"
check_log "Tx : 02 30 30 53 30 30 30 30 75 03 "
check_log "Rx : 02 30 30 73 72 30 30 30 D7 03 "
check_log "Tx : 02 30 30 42 30 30 30 32 66 03 "
check_log "Tx : 02 30 30 42 30 30 30 31 65 03 "
[ "$(grep -c '^Rx : 02 30 30 62 ' <<<"$lines")" -ge 2 ] || fail "log.txt lacks the count replies"
[ "$(tail -c 2 "$log" | od -An -c | tr -d ' ')" = '\r\n' ] || fail "log.txt ends in a cut line"
[ "$(grep -c $'[^\r]$' "$log" || true)" -eq 0 ] || fail "log.txt has lines without CR LF"
echo "ok: log.txt beside the executable holds the whole session ($(wc -l <"$log") lines)"

# The status replies went to the record file on drive D:.
record="$work/drive_d/RM460_Record.txt"
[ -f "$record" ] && grep -q $'^Rx:[0-9]*\r$' "$record" || fail "no status line in D:\\RM460_Record.txt"
echo "ok: the status reply is recorded in D:\\RM460_Record.txt"

if [ -n "$screenshot" ]; then
  convert "$work/window.bmp" "$screenshot"
  echo "screenshot: $screenshot"
fi
