#!/usr/bin/env bash
# The demo: the status window (Vigilo) of a simulated printer, from a fresh
# machine in one command.
#
#   tools/demo.sh [--printer NAME] [--port N]
#
# It installs the Debian packages that are missing, builds the programs
# (build/windows), prepares the demo's own Wine prefix (build/demo/prefix)
# and runs the product's installation step in it, starts the simulated
# printers (tools/printer-sim.sh) and opens Vigilo on the chosen printer.
#
# With DISPLAY set the window opens there and the demo ends when you close
# it. Without one it runs on a virtual display of its own, saves a
# screenshot of the window once it is filled (build/demo/vigilo-NAME.png),
# prints its path and the window's details and alerts, and ends. Either way
# it stops everything it started.
#
# Printers (--printer): the names of tests/data/printers/printers.list
# (laser, inkjet, impact, xeth, emulate, othermaker, mixedcase, host,
# twodev) and "silent", an address where nothing answers.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
printer=laser
port=${LUMET_DEMO_PORT:-16171}

usage() { sed -n '2,21p' "$0" | sed 's/^# \{0,1\}//'; }
while [ $# -gt 0 ]; do
  case $1 in
    --printer) printer=${2:?--printer needs a name}; shift 2 ;;
    --port) port=${2:?--port needs a number}; shift 2 ;;
    -h|--help) usage; exit 0 ;;
    *) echo "demo: unknown option $1 (tools/demo.sh --help)" >&2; exit 2 ;;
  esac
done

list=$root/tests/data/printers/printers.list
if [ "$printer" = silent ]; then
  host=99
else
  host=$(awk -v file="$printer.snmprec" '$1 !~ /^#/ && $2 == file { print $1 }' "$list")
  if [ -z "$host" ]; then
    echo "demo: no simulated printer \"$printer\"; choose one of:" >&2
    awk '$1 !~ /^#/ && NF >= 2 { sub(/\.snmprec$/, "", $2); printf "  %s", $2 }' "$list" >&2
    echo "  silent" >&2
    exit 2
  fi
fi
address=127.0.0.$host

"$root/tools/install-deps.sh"

build=${LUMET_BUILD_DIR:-$root/build}/windows
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S "$root" -B "$build" -G Ninja -DLUMET_WERROR=ON \
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" >/dev/null
fi
echo "demo: building Vigilo"
cmake --build "$build" --target Vigilo lumet-setup windump >/dev/null
bin=$build/bin

state=$root/build/demo
mkdir -p "$state"
log=$state/demo.log
: >"$log"
export WINEPREFIX=$state/prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
# shellcheck source=lib-process.sh
. "$root/tools/lib-process.sh"
# shellcheck source=lib-wine.sh
. "$root/tools/lib-wine.sh"

cleanup() {
  set +e
  stop_wine "$log"
  "$root/tools/printer-sim.sh" stop --state "$state/printers" >/dev/null 2>&1
  stop_xvfb "$state"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# A display the person sees, or our own.
stop_wine "$log"
stop_xvfb "$state"
if [ -n "${DISPLAY:-}" ] && xdpyinfo >/dev/null 2>&1; then
  display=$DISPLAY
  shown=yes
  prepare_prefix "$display" "$log"
else
  start_xvfb "$state" "$log"
  display=:$(cat "$state/display")
  shown=no
  prepare_prefix "$display" "$log" unmanaged
fi
export DISPLAY=$display
run() { "${wine_cmd[@]}" "$@"; }

run "$bin/lumet-setup.exe" '/dir:C:\Lumet' </dev/null | tr -d '\r'
"$root/tools/printer-sim.sh" start --state "$state/printers" --port "$port"

dump() { run "$bin/windump.exe" --title "Printer Details" "$@" 2>/dev/null | tr -d '\r'; }

echo "demo: opening Vigilo on the $printer printer ($address)"
start=$(date +%s%N)
LUMET_SNMP_PORT=$port run "$bin/Vigilo.exe" /C vestry /H 1 "$address" </dev/null >>"$log" 2>&1 &
vigilo=$!

# Filled: no request runs any more (Refresh is enabled again) and the
# alerts have come (a printer without alerts gets two seconds more).
filled=no
idle_polls=0
for _ in $(seq 120); do
  if ! kill -0 "$vigilo" 2>/dev/null; then
    echo "demo: Vigilo ended before its window was filled; see $log" >&2
    exit 1
  fi
  tree=$(dump || true)
  if grep -q 'Button id=1043 "Refresh" visible enabled' <<<"$tree"; then
    alerts=$(awk '/id=1054/ { on = 1; next } on && /^  0x/ { on = 0 } on && /row /' <<<"$tree" | wc -l)
    idle_polls=$((idle_polls + 1))
    if [ "$alerts" -gt 0 ] || [ "$idle_polls" -gt 8 ]; then
      filled=yes
      break
    fi
  fi
  sleep 0.25
done
elapsed=$((($(date +%s%N) - start) / 1000000))
[ "$filled" = yes ] || echo "demo: the window did not fill within 30 s; showing it as it is" >&2
echo "demo: window filled ${elapsed} ms after the start (the inspector polls every 250 ms)"

shot=$state/vigilo-$printer
dump --shot "Z:$shot.bmp" >/dev/null || true
if [ -s "$shot.bmp" ] && convert "$shot.bmp" "$shot.png" 2>>"$log"; then
  rm -f "$shot.bmp"
  echo "demo: screenshot $shot.png"
fi

# The window's contents as a person reads them.
awk '
  /id=1000/ { list = "details"; print "Details:"; next }
  /id=1054/ { list = "alerts"; print "Alerts:"; next }
  /^  0x/ { list = "" }
  list != "" && /row / {
    sub(/^ *row [0-9]+ \[data=-?[0-9]+\]( selected)?: /, "")
    n = split($0, parts, /" \| "/)
    for (i = 1; i <= n; i++) gsub(/^"|"$/, "", parts[i])
    if (list == "details") printf "  %-22s %s\n", parts[1] ":", parts[2]
    else printf "  %s\n", parts[1]
  }' <<<"$tree"

if [ "$shown" = yes ]; then
  echo "demo: close the window to end the demo"
  wait "$vigilo" || true
fi
echo "demo: stopping what it started"
