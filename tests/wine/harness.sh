#!/usr/bin/env bash
# Wine test harness: a private prefix and Xvfb display for one build folder.
#
#   harness.sh start STATE   create STATE/prefix (first time, non-interactive),
#                            start Xvfb and a persistent wineserver
#   harness.sh stop STATE    stop that wineserver (by prefix) and that Xvfb (by pid)
#
# Everything started here gets /dev/null for stdin and a log file for output:
# ctest waits for a test's output pipes to close, so nothing may inherit them.
set -euo pipefail
cmd=${1:?usage: harness.sh start|stop STATE}
state=${2:?usage: harness.sh start|stop STATE}
mkdir -p "$state"
state=$(cd "$state" && pwd)
log=$state/harness.log
export WINEPREFIX=$state/prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY

# shellcheck source=../../tools/lib-process.sh
. "$(dirname "$0")/../../tools/lib-process.sh"
# shellcheck source=../../tools/lib-wine.sh
. "$(dirname "$0")/../../tools/lib-wine.sh"

case $cmd in
start)
  # A previous run that was interrupted may have left its pair behind.
  stop_wine "$log"
  stop_xvfb "$state"
  : >"$log"
  start_xvfb "$state" "$log" || { echo "harness: no display" >&2; exit 1; }
  # There is no window manager on the Xvfb display.
  if ! prepare_prefix ":$(cat "$state/display")" "$log" unmanaged; then
    echo "harness: the prefix is not ready; see $log" >&2
    stop_wine "$log"
    stop_xvfb "$state"
    exit 1
  fi
  echo "harness: display :$(cat "$state/display"), prefix $WINEPREFIX"
  ;;
stop)
  stop_wine "$log"
  stop_xvfb "$state"
  echo "harness: stopped"
  ;;
*)
  echo "usage: harness.sh start|stop STATE" >&2
  exit 2
  ;;
esac
