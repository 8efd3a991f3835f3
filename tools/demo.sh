#!/usr/bin/env bash
# The demo: the whole product on a simulated network, from a fresh machine
# in one command.
#
#   tools/demo.sh [--port N]                    the whole product
#   tools/demo.sh --vigilo [--printer NAME] [--port N]
#                                               the status window of one printer
#
# It installs the Debian packages that are missing, builds the programs
# (build/windows), prepares the demo's own Wine prefix (build/demo/prefix),
# installs the product in it and starts the simulated printers.
#
# The whole product: the map platform gets a demo map (three submaps: the
# maker's printers of each kind, one behind the maker's external network
# interface, one reached by IPX through the gateway's route, other makers'
# printers, hosts, an address where nothing answers); net-snmp's snmptrapd
# plays the management station. The platform opens the map and starts
# Mapwick, which finds the printers, gives them their symbols and polls them
# (every minute) to colour them; then an alert appears on a printer, which
# sends its alert trap, the alert reaches the event browser, and "Detail"
# opens Vigilo on that printer.
#
# With DISPLAY set the windows open there and stay yours: the demo ends
# when you close the map window (or Vigilo's, with --vigilo). Without one it
# runs on a virtual display of its own, saves screenshots in build/demo
# (map-before.png, map-after.png, events.png, vigilo.png), prints the map's
# state, the event browser and Vigilo's contents, and ends. Either way it
# stops everything it started.
#
# Printers (--printer): the names of tests/data/printers/printers.list
# (laser, inkjet, impact, xeth, emulate, othermaker, mixedcase, host,
# twodev) and "silent", an address where nothing answers.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
mode=product
printer=laser
port=${LUMET_DEMO_PORT:-16171}

usage() { sed -n '2,32p' "$0" | sed 's/^# \{0,1\}//'; }
while [ $# -gt 0 ]; do
  case $1 in
    --vigilo) mode=vigilo; shift ;;
    --printer) printer=${2:?--printer needs a name}; mode=vigilo; shift 2 ;;
    --port) port=${2:?--port needs a number}; shift 2 ;;
    -h|--help) usage; exit 0 ;;
    *) echo "demo: unknown option $1 (tools/demo.sh --help)" >&2; exit 2 ;;
  esac
done

list=$root/tests/data/printers/printers.list
if [ "$mode" = vigilo ]; then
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
fi

"$root/tools/install-deps.sh"

build=${LUMET_BUILD_DIR:-$root/build}/windows
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S "$root" -B "$build" -G Ninja -DLUMET_WERROR=ON \
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" >/dev/null
fi
echo "demo: building the programs"
cmake --build "$build" --target Vigilo Mapwick ovw ovwctl ovw_client ovsnmp kestrel lumet-setup windump >/dev/null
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
# shellcheck source=lib-product.sh
. "$root/tools/lib-product.sh"

cleanup() {
  set +e
  [ "$mode" = product ] && product_stop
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
started=$(date +%s%N)
at() { printf '[%6.1f s]' "$(((($(date +%s%N) - started) / 1000000)))e-3"; }
say() { echo "demo: $(at) $*"; }

# Vigilo's window contents as a person reads them (windump's tree on stdin).
print_vigilo() {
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
    }'
}

# Filled: no request runs any more (Refresh is enabled again) and the alerts
# have come (a printer without alerts gets two seconds more); false when
# the window's program ended first. Leaves the window's tree in $tree.
wait_vigilo_filled() {  # PID
  local idle_polls=0 alerts
  for _ in $(seq 120); do
    if [ -n "${1:-}" ] && ! kill -0 "$1" 2>/dev/null; then
      return 1
    fi
    tree=$(product_vigilo_tree || true)
    if grep -q 'Button id=1043 "Refresh" visible enabled' <<<"$tree"; then
      alerts=$(awk '/id=1054/ { on = 1; next } on && /^  0x/ { on = 0 } on && /row /' <<<"$tree" | wc -l)
      idle_polls=$((idle_polls + 1))
      if [ "$alerts" -gt 0 ] || [ "$idle_polls" -gt 8 ]; then
        return 0
      fi
    fi
    sleep 0.25
  done
  echo "demo: the window did not fill within 30 s; showing it as it is" >&2
  return 0
}

if [ "$mode" = vigilo ]; then
  run "$bin/lumet-setup.exe" '/dir:C:\Lumet' </dev/null | tr -d '\r'
  "$root/tools/printer-sim.sh" start --state "$state/printers" --port "$port"
  say "opening Vigilo on the $printer printer ($address)"
  LUMET_SNMP_PORT=$port run "$bin/Vigilo.exe" /C vestry /H 1 "$address" </dev/null >>"$log" 2>&1 &
  vigilo=$!
  if ! wait_vigilo_filled "$vigilo"; then
    echo "demo: Vigilo ended before its window was filled; see $log" >&2
    exit 1
  fi
  say "the window is filled (the inspector polls every 250 ms)"
  if product_shot "Printer Details" "$state/vigilo-$printer.png"; then
    echo "demo: screenshot $state/vigilo-$printer.png"
  fi
  print_vigilo <<<"$tree"
  if [ "$shown" = yes ]; then
    echo "demo: close the window to end the demo"
    wait "$vigilo" || true
  fi
  echo "demo: stopping what it started"
  exit 0
fi

# --- The whole product ------------------------------------------------------
product_init
say "installing the product and the map platform in $WINEPREFIX"
product_install
product_make_map product_demo_nodes
say "demo map \"$product_map\": $(grep -c '^symbol ' "$product_store") nodes on $(grep -c '^submap ' "$product_store") submaps"
product_start_printers
product_start_station
say "management station: snmptrapd at $product_station:$port (log $product_traps)"
say "starting the map platform, which starts Mapwick"
product_start_platform

# The map window as the search begins (its progress window over it).
if product_wait 30 product_traced "CThreadSearch::searchObjects()"; then
  sleep 1
  product_shot "Map - $product_map" "$state/map-before.png" && say "screenshot $state/map-before.png"
fi
product_wait 120 product_traced "CMapwickApp::SaveDoc(), end" || { echo "demo: the search did not end; see $product_trace" >&2; exit 1; }
say "discovery done: $(product_store_text | grep -c '^symbol .*type "Device:') printer symbols"

# The first cycle ran as the map opened, before anything was registered;
# the next, a minute later, colours the symbols.
say "waiting for the next polling cycle (every minute)"
product_wait 150 eval '[ "$(product_cycles)" -ge 2 ]' || { echo "demo: no polling cycle; see $product_trace" >&2; exit 1; }
say "polled: the symbols have their colours"

say "an alert appears on impact-stores (127.0.0.13), which sends its alert trap"
product_raise_alert 13 21 "Paper jam in the front tractor"
if product_wait 30 eval 'product_events | grep -q "impact-stores:"'; then
  say "the alert is in the event browser"
else
  echo "demo: the alert did not reach the event browser; see $product_trace" >&2
fi
product_shot "Map - $product_map" "$state/map-after.png" && say "screenshot $state/map-after.png"
product_shot "Event Browser" "$state/events.png" && say "screenshot $state/events.png"

say "\"Detail\" on impact-stores"
product_ctl action Detail "$product_node_impact_stores" >/dev/null
if product_wait 30 eval 'product_vigilo_tree >/dev/null' && wait_vigilo_filled; then
  say "Vigilo shows the printer"
  product_shot "Printer Details" "$state/vigilo.png" && say "screenshot $state/vigilo.png"
else
  echo "demo: Vigilo did not appear; see $product_trace" >&2
fi

echo
echo "Map \"$product_map\" (symbol, type, status: 1 undetermined, 2 normal, 3 warning, 4 critical):"
product_ctl dump | awk '{ printf "  %-16s %-18s %s\n", $8, $10, $12 }'
echo "Event browser:"
product_events | sed 's/^/  /'
echo "Management station (snmptrapd): $(grep -c "59047936" "$product_traps" || true) events received"
echo "Vigilo on impact-stores:"
print_vigilo <<<"$tree"
echo
if [ "$shown" = yes ]; then
  echo "demo: the windows are yours: close the map window to end the demo"
  while product_alive "$product_platform"; do sleep 1; done
fi
echo "demo: stopping what it started"
