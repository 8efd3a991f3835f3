#!/usr/bin/env bash
# Benchmark (not a test): Mapwick's discovery under Wine, against the
# simulated printers started here on a port of their own.
#
#   tools/bench-search.sh [PRINTERS OTHERS SILENT]     (default 100 80 20)
#
# Prints the time from the moment a submap of that many nodes is published
# to the moment Mapwick has saved what it found, beside the sum of the same
# SNMP exchanges made one after another in the same run (one get per node
# that is no printer, four per printer, a time-out per silent address: 300 ms
# and one retry here), their ratio, and the longest time Mapwick's main
# thread took to answer a message meanwhile.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
port=${LUMET_BENCH_PORT:-16189}
build=${LUMET_BUILD_DIR:-$root/build}/windows
state=$root/build/bench-search

cmake --build "$build" --target search-bench >/dev/null
# shellcheck source=../tests/wine/harness.sh
cleanup() {
  "$root/tools/printer-sim.sh" stop --state "$state/printers" >/dev/null 2>&1 || true
  "$root/tests/wine/harness.sh" stop "$state/wine" >/dev/null 2>&1 || true
}
trap cleanup EXIT
"$root/tests/wine/harness.sh" start "$state/wine" >/dev/null
"$root/tools/printer-sim.sh" start --state "$state/printers" --port "$port" >/dev/null

export WINEPREFIX=$state/wine/prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
DISPLAY=":$(cat "$state/wine/display")"
export DISPLAY LUMET_SNMP_PORT=$port LUMET_SNMP_TIMEOUT_MS=300 LUMET_SNMP_RETRIES=1
wine=wine
[ -x /usr/lib/wine/wine64 ] && wine=/usr/lib/wine/wine64
"$wine" "$build/bin/search-bench.exe" "${1:-100}" "${2:-80}" "${3:-20}" | tr -d '\r'
