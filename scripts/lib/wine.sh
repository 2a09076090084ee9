# shellcheck shell=bash
# The private Wine prefix in which the Windows tests run: quiet, on a private
# virtual display (the native window needs one), and kept under the cross
# build folder, never in the home folder.

# rm460_wine_start BUILD_DIR: starts a private Xvfb (a free display number
# chosen by the server itself), makes the prefix on first use, then starts a
# persistent server and Wine's background services with their output
# detached (otherwise they hold ctest's output pipes open until time-out).
rm460_wine_start() {
  export WINEPREFIX="$RM460_ROOT/$1/wineprefix"
  export WINEDEBUG=-all
  export WINEDLLOVERRIDES="mscoree,mshtml="
  unset WAYLAND_DISPLAY
  mkdir -p "$RM460_ROOT/$1"
  rm460_wine_display "$RM460_ROOT/$1"
  if [ ! -f "$WINEPREFIX/system.reg" ]; then
    echo "Making the Wine prefix $WINEPREFIX (once)"
    mkdir -p "$WINEPREFIX"
    timeout 300 wineboot -i >"$RM460_ROOT/$1/wineboot.log" 2>&1
    timeout 120 wineserver -w
  fi
  # The server writes its object list when it is stopped: into the log.
  wineserver -p >"$RM460_ROOT/$1/wineserver.log" 2>&1 </dev/null
  # Windows live on a virtual desktop of Wine's own, drawn with their title
  # bars: without a window manager on the display, hiding a top-level X
  # window would wait two seconds each time for a reply that never comes.
  # Set once per prefix; the server starts again to take it up.
  if ! grep -q '"Desktop"="Default"' "$WINEPREFIX/user.reg" 2>/dev/null; then
    timeout 120 wine reg add 'HKCU\Software\Wine\Explorer' /v Desktop /d Default /f \
      >/dev/null 2>&1 </dev/null
    timeout 120 wine reg add 'HKCU\Software\Wine\Explorer\Desktops' /v Default /d 1600x900 /f \
      >/dev/null 2>&1 </dev/null
    wineserver -k 2>/dev/null || true
    wineserver -w 2>/dev/null || true
    wineserver -p >>"$RM460_ROOT/$1/wineserver.log" 2>&1 </dev/null
  fi
  timeout 120 wine cmd /c exit >/dev/null 2>&1 </dev/null
}

# rm460_wine_display DIR: a private Xvfb for Wine's windows; its process id
# goes to DIR/xvfb.pid and DISPLAY is exported.
rm460_wine_display() {
  local dir="$1" fifo display
  fifo="$(mktemp -u "$dir/xvfb-display.XXXXXX")"
  mkfifo "$fifo"
  Xvfb -displayfd 3 -screen 0 1600x900x24 -nolisten tcp 3>"$fifo" >/dev/null 2>&1 &
  echo $! >"$dir/xvfb.pid"
  read -r -t 30 display <"$fifo" || true
  rm -f "$fifo"
  if [ -z "$display" ]; then
    echo "Xvfb did not start" >&2
    return 1
  fi
  export DISPLAY=":$display"
  RM460_WINE_XVFB_PID="$(cat "$dir/xvfb.pid")"
}

# Stops the server and every Wine process of the prefix, then the display.
rm460_wine_stop() {
  if [ -n "${WINEPREFIX:-}" ]; then
    wineserver -k 2>/dev/null || true
    # Until it is gone: a server started next must not meet the old one.
    wineserver -w 2>/dev/null || true
  fi
  if [ -n "${RM460_WINE_XVFB_PID:-}" ]; then
    kill "$RM460_WINE_XVFB_PID" 2>/dev/null || true
    RM460_WINE_XVFB_PID=""
  fi
}
