#!/usr/bin/env bash
# End to end: the demo's scenario (tools/lib-product.sh) in a Wine prefix and
# on a display of its own, with what a person would check at each step: the
# map store's symbol types and statuses, Mapwick's map info file, the event
# browser, the management station's log, and Vigilo's window.
#
#   product_test.sh BUILD_DIR PORT
#
# BUILD_DIR is the Windows build folder; PORT a UDP port of the test's own.
# Prints one line per check; exit status 1 when one failed.
set -uo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "${1:?usage: product_test.sh BUILD_DIR PORT}" && pwd)
port=${2:?usage: product_test.sh BUILD_DIR PORT}
bin=$build/bin
state=$build/e2e
mkdir -p "$state"
rm -rf "$state/station" "$state/printers"
# shellcheck source=../../tools/lib-process.sh
. "$root/tools/lib-process.sh"
# shellcheck source=../../tools/lib-wine.sh
. "$root/tools/lib-wine.sh"
# shellcheck source=../../tools/lib-product.sh
. "$root/tools/lib-product.sh"
product_env

trap product_teardown EXIT
trap 'exit 130' INT TERM

failures=0
check() {  # WHAT COMMAND...: one check, its verdict printed
  local what=$1
  shift
  if "$@"; then
    echo "ok   $what"
  else
    echo "FAIL $what"
    failures=$((failures + 1))
  fi
}
require() {  # WHAT COMMAND...: a step the rest needs
  check "$@" || { echo "the scenario cannot go on; Mapwick's trace: $product_trace" >&2; exit 1; }
}
same() {  # EXPECTED ACTUAL
  [ "$1" = "$2" ] && return 0
  diff -u --label expected --label actual <(echo "$1") <(echo "$2") | sed 's/^/  /' >&2
  return 1
}

require "a virtual display and the test's Wine prefix" product_headless_start

product_init
product_install
product_make_map product_demo_nodes
require "the demo map is made" test -s "$product_store"
require "the simulated printers answer" product_start_printers
require "the station's snmptrapd runs" product_start_station
product_start_platform

# --- Discovery ----------------------------------------------------------------
require "Mapwick searches the map and saves what it found" \
  product_wait 90 product_traced "CMapwickApp::SaveDoc(), end"

# label type status of every symbol in the map store (the platform's file).
store_symbols() {
  product_store_text | sed -n 's/^symbol .* label "\([^"]*\)" .* status \([0-9]*\) type "\([^"]*\)".*/\1 \3 \2/p' | sort
}
types() { store_symbols | awk '{ print $1, $2 }'; }
check "symbol types: the maker's printers by marking technology, everything else unchanged" same "$(
  cat <<'EOF'
fileserver Computer:Generic
impact-stores Device:OrvanSidm
inkjet-hq Device:OrvanInk
ipx-branch Device:OrvanPage
laser-hq Device:OrvanPage
laser-other Computer:Generic
mixed-case Computer:Generic
old-plotter Computer:Generic
tandem Device:OrvanPage
xeth-branch Device:OrvanSidm
EOF
)" "$(types)"

# The map info file, read as its format says: version, the map's stamp,
# submap states, devices per object (bit 31: the platform library reached
# it), marking technologies per object and device.
mapinfo() {
  python3 - "$product_mapinfo" <<'PY'
import struct, sys
data = open(sys.argv[1], "rb").read()
pos = 0
def u(fmt):
    global pos
    (v,) = struct.unpack_from("<" + fmt, data, pos)
    pos += struct.calcsize(fmt)
    return v
def pairs():
    n = u("H")
    if n == 0xFFFF:
        n = u("I")
    return [(u("I"), u("I")) for _ in range(n)]
version, stamp = u("I"), u("I")
print("version %d stamp %d" % (version, stamp))
for k, v in pairs():
    print("submap %d state %d" % (k, v))
for k, v in pairs():
    print("object %d devices 0x%08x" % (k, v))
for k, v in pairs():
    print("object %d device %d tech %d" % (k & 0xFFFF, k >> 16, v))
print("rest %d" % (len(data) - pos))
PY
}
stamp=$(product_store_text | sed -n 's/^map "[^"]*" stamp \([0-9]*\).*/\1/p')
check "map info file: the map's stamp, every submap searched, each printer's devices and how it was reached" same "$(
  sort <<EOF
version 1 stamp $stamp
submap 1 state 0
submap 2 state 0
submap 3 state 0
object $product_node_laser_hq devices 0x80000001
object $product_node_inkjet_hq devices 0x80000001
object $product_node_impact_stores devices 0x80000001
object $product_node_tandem devices 0x80000001
object $product_node_xeth_branch devices 0x00000001
object $product_node_ipx_branch devices 0x00000001
EOF
)" "$(mapinfo | grep -v ' tech \|^rest' | sort)"
check "map info file: a marking technology for each printer, nothing after the tables" same "6 rest 0" \
  "$(mapinfo | grep -c ' tech [1-9]') $(mapinfo | grep '^rest')"

# --- Polling ------------------------------------------------------------------
# The cycle at the map's opening came before anything was registered; the
# next one (a minute later) polls the printers.
require "a polling cycle over the registered printers" product_wait 150 eval '[ "$(product_cycles)" -ge 2 ]'
statuses() { store_symbols | awk '{ print $1, $3 }'; }
expected_statuses=$(
  cat <<'EOF'
fileserver 2
impact-stores 2
inkjet-hq 4
ipx-branch 2
laser-hq 3
laser-other 2
mixed-case 2
old-plotter 2
tandem 3
xeth-branch 3
EOF
)
# The poller hands its results to Mapwick's main thread, which sets them.
product_wait 20 eval '[ "$(statuses)" = "$expected_statuses" ]'
check "statuses: warning and critical alerts colour their printers, the rest stay normal" \
  same "$expected_statuses" "$(statuses)"

# The event browser: "DATE TIME severity N NAME: TEXT". The station hands
# the events on one by one.
events_text() { product_events | sed 's/^[0-9-]* [0-9:]* //' | sort; }
product_wait 30 eval '[ "$(product_events | wc -l)" -ge 4 ]'
check "event browser: one line per alerting printer, its alerts joined, with the worst severity" same "$(
  cat <<'EOF'
severity 16 inkjet-hq: Cover is open. Waste ink receptacle almost full.(Black Ink Cartridge)
severity 8 laser-hq: Out of paper.(Tray 2) Almost out of toner.(Cyan Toner Cartridge) An error occurred.
severity 8 tandem: Almost out of paper.(Tray 1)
severity 8 xeth-branch: Almost out of paper.(Tractor)
EOF
)" "$(events_text)"

# The station's log, one notification per line: the plug-in's events with
# their six variables in order.
station_events() {
  grep -o '1\.3\.6\.1\.4\.1\.11\.2\.17\.1\.59047936.*' "$product_traps" |
    sed -E 's/\.1\.3\.6\.1\.4\.1\.11\.2\.17\.2\.([0-9])\.0 = (INTEGER: |STRING: )?/[\1] /g; s/^[^\t]*\t//; s/\t/ /g' | sort
}
check "station log: each event as an SNMPv2 notification with its six variables in order" same "$(
  cat <<'EOF'
[1] 9 [2] "inkjet-hq" [3] "" [4] "Lumet" [4] "ERROR" [4] "Cover is open. Waste ink receptacle almost full.(Black Ink Cartridge)"
[1] 9 [2] "laser-hq" [3] "" [4] "Lumet" [4] "WARNING" [4] "Out of paper.(Tray 2) Almost out of toner.(Cyan Toner Cartridge) An error occurred."
[1] 9 [2] "tandem" [3] "" [4] "Lumet" [4] "WARNING" [4] "Almost out of paper.(Tray 1)"
[1] 9 [2] "xeth-branch" [3] "" [4] "Lumet" [4] "WARNING" [4] "Almost out of paper.(Tractor)"
EOF
)" "$(station_events)"

# --- An alert and its trap ----------------------------------------------------
cycles_before=$(product_cycles)
product_raise_alert 13 21 "Paper jam in the front tractor" >/dev/null
jam="severity 16 impact-stores: Paper jammed at input.(Front Tractor)"
check "the trap brings the new alert to the event browser at once" \
  product_wait 20 eval 'events_text | grep -qxF "$jam"'
check "the trap refreshes the printer's symbol: critical" \
  product_wait 20 product_has_status "$product_node_impact_stores" 4
check "the station received its event" product_wait 10 eval 'station_events | grep -qF "\"impact-stores\""'

# --- Detail -------------------------------------------------------------------
product_ctl action Detail "$product_node_impact_stores" >/dev/null
# Filled: its requests done (Refresh enabled again) and its alert listed.
vigilo_filled() {
  vigilo=$(product_vigilo_tree) &&
    grep -q 'Button id=1043 "Refresh" visible enabled' <<<"$vigilo" &&
    grep -q 'Paper jammed' <<<"$vigilo"
}
check "\"Detail\" opens Vigilo on the printer and it fills" product_wait 40 vigilo_filled
check "Vigilo: the printer's identity and address, and the alert that just came" same "$(
  cat <<'EOF'
"Paper jammed at input.(Front Tractor)"
"Product name" | "ORVAN LQ-2190"
"IP address" | "127.0.0.13"
EOF
)" "$(grep -E 'row [0-9]+ \[data=[0-9]+\]: ("Paper|"Product name"|"IP address")' <<<"${vigilo:-}" | sed 's/^ *row [0-9]* \[data=[0-9]*\]: //')"

# --- The next poll sees the same alert: nothing written again ------------------
check "the next polling cycle runs" product_wait 150 eval '[ "$(product_cycles)" -gt "$cycles_before" ]'
check "the alert the trap brought is not written again by polling" same 1 "$(events_text | grep -cxF "$jam")"
check "the event browser holds five lines in all" same 5 "$(product_events | wc -l)"

# --- The session ends ---------------------------------------------------------
mapwick_pid=$(product_pid 'Mapwick\.exe')
product_ctl end-session >/dev/null
check "the platform and Mapwick end with the session" product_wait 30 eval \
  '! product_alive "$product_platform" && ! product_alive "${mapwick_pid:-0}"'
check "Mapwick closed the map and ended its trace" product_traced "CMapwickApp::OnMapClose(), name: Demo, end"

if [ "$failures" -gt 0 ]; then
  echo "$failures checks failed (state in $state, Mapwick's trace $product_trace)"
  exit 1
fi
echo "all checks passed"
