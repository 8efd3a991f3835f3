# Sourced by the Wine test harness and the demo: a virtual X display, a
# private Wine prefix made ready without questions, and stopping both again.
# Needs lib-process.sh. Callers export WINEPREFIX (and WINEDEBUG,
# WINEDLLOVERRIDES) before calling.

wineserver_bin=$(command -v wineserver || echo /usr/lib/wine/wineserver)
wine_cmd=(wine)
[ -x /usr/lib/wine/wine64 ] && wine_cmd=(/usr/lib/wine/wine64)

# start_xvfb STATE LOG: Xvfb on a free display number (it picks one itself
# and writes it once it accepts connections, so parallel runs never
# collide); the number goes to STATE/display, the pid to STATE/xvfb.pid.
start_xvfb() {
  local state=$1 log=$2
  setsid Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp \
    3>"$state/display.tmp" </dev/null >>"$log" 2>&1 &
  echo $! >"$state/xvfb.pid"
  for _ in $(seq 100); do
    [ -s "$state/display.tmp" ] && break
    sleep 0.1
  done
  if [ ! -s "$state/display.tmp" ]; then
    echo "Xvfb did not start; see $log" >&2
    stop_xvfb "$state"
    return 1
  fi
  tr -d '\n' <"$state/display.tmp" >"$state/display"
  rm -f "$state/display.tmp"
}

stop_xvfb() {
  stop_pidfile "$1/xvfb.pid"
  rm -f "$1/display"
}

# stop_wine LOG: ends every program of $WINEPREFIX and its wineserver.
stop_wine() {
  [ -d "$WINEPREFIX" ] || return 0
  "$wineserver_bin" -k >>"$1" 2>&1 </dev/null || true
  "$wineserver_bin" -w >>"$1" 2>&1 </dev/null || true
}

# prepare_prefix DISPLAY LOG [unmanaged]: a persistent wineserver, the prefix
# made or brought up to date (wineboot), Wine's own fonts in it; with
# "unmanaged", Wine places and decorates every window itself (for a display
# without a window manager, where hiding or destroying a top-level window
# would otherwise wait up to 2 s for a manager that never answers).
prepare_prefix() {
  local display=$1 log=$2 mode=${3:-}
  setsid "$wineserver_bin" -p </dev/null >>"$log" 2>&1 &
  [ -d "$WINEPREFIX" ] || echo "creating Wine prefix $WINEPREFIX" >&2
  if ! DISPLAY=$display "${wine_cmd[@]}" wineboot -u </dev/null >>"$log" 2>&1; then
    echo "wineboot failed; see $log" >&2
    return 1
  fi
  # Wine's own fonts (Debian: fonts-wine) draw the caption buttons (Marlett)
  # and the dialogs' "MS Shell Dlg" (Tahoma); this Wine build does not look
  # in their folder, so the prefix's Fonts folder gets them.
  local fonts="$WINEPREFIX/drive_c/windows/Fonts" font
  for font in /usr/share/wine/fonts/*.ttf; do
    [ -e "$font" ] && [ -d "$fonts" ] && [ ! -e "$fonts/${font##*/}" ] && cp "$font" "$fonts/"
  done
  local managed=Y
  [ "$mode" = unmanaged ] && managed=N
  if ! DISPLAY=$display "${wine_cmd[@]}" reg add 'HKCU\Software\Wine\X11 Driver' \
      /v Managed /d "$managed" /f </dev/null >>"$log" 2>&1; then
    echo "could not set the window management of $WINEPREFIX; see $log" >&2
  fi
}
