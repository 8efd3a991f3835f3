#!/usr/bin/env bash
# Benchmark (not a test): Mapwick's discovery and status polling under
# Wine, against the simulated printers started here on a port of their own.
#
#   tools/bench-mapwick.sh [search [PRINTERS OTHERS SILENT] | poll [PRINTERS SILENT]]
#                          (default: both, search 100 80 20, poll 100 5)
#   tools/bench-mapwick.sh scale [N ...]   (default 200 1000 10000)
#   tools/bench-mapwick.sh calls [COUNT]   what one call to the platform costs
#
# scale: for each N, a map of N nodes, each on its own loopback address
# (127.1.0.1 on), served by tools/snmp-responder.sh (snmpsimd serves about
# 1 ms a request and does not keep up at that count): discovery over the
# maker's printers, other printers and plain hosts, then one polling cycle
# over N of the maker's printers; each with none and with every tenth
# address silent (LUMET_BENCH_SILENT="0" for the first alone). Time-outs there: 50 ms and one retry, so that the silent
# ones cost what they cost without making the run hours long.
#
# search: the time from the moment a submap of that many nodes is published
# to the moment Mapwick has saved what it found, beside the sum of the same
# SNMP exchanges made one after another in the same run (one get per node
# that is no printer, four per printer, a time-out per silent address).
# poll: one polling cycle over that many registered printers (the first
# SILENT of them silent), from its start (OK in the Setup window wakes the
# poller) to its end, beside
# the same alert-table walks and name reads made one after another.
# Each prints the ratio and the longest time Mapwick's main thread took to
# answer a message meanwhile. Time-outs here: 300 ms and one retry.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
port=${LUMET_BENCH_PORT:-16189}
build=${LUMET_BUILD_DIR:-$root/build}/windows-release
state=$root/build/bench-mapwick

# Optimised, as the product ships, in a build folder of its own: the
# figures are the programs', not the debug build's.
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" >/dev/null
fi
cmake --build "$build" --target mapwick-bench >/dev/null
# shellcheck source=lib-bench.sh
. "$root/tools/lib-bench.sh"
bench_start "$state" "$port"
export LUMET_SNMP_TIMEOUT_MS=300 LUMET_SNMP_RETRIES=1
run() { "$wine" "$build/bin/mapwick-bench.exe" "$@" | tr -d '\r'; }
scale() {
  local n silent every
  export LUMET_SNMP_TIMEOUT_MS=50 LUMET_SNMP_RETRIES=1
  local rport=$((port + 31)) list
  rstate=$state/responder
  # The responder goes with the rest, however the script ends.
  trap 'bench_stop; "$root/tools/snmp-responder.sh" stop --state "$rstate" >/dev/null 2>&1 || true' EXIT
  local sizes=("$@")
  [ ${#sizes[@]} -gt 0 ] || sizes=(200 1000 10000)
  list="Z:$(printf '%s' "$rstate/map" | tr / '\\')"
  for n in "${sizes[@]}"; do
    for silent in ${LUMET_BENCH_SILENT:-0 10}; do
      every=(); [ "$silent" = 10 ] && every=(--silent-every 10)
      "$root/tools/snmp-responder.sh" start --state "$rstate" --port "$rport" --first 127.1.0.1 --count "$n" \
        --devices laser,inkjet,othermaker,impact,host,xeth,emulate,twodev,mixedcase "${every[@]}" >/dev/null
      echo "== discovery, $n nodes, $silent % silent"
      LUMET_SNMP_PORT=$rport run search-list "$list" || true
      "$root/tools/snmp-responder.sh" start --state "$rstate" --port "$rport" --first 127.1.0.1 --count "$n" \
        --devices laser,inkjet,impact,xeth,emulate,twodev,mixedcase "${every[@]}" >/dev/null
      echo "== one polling cycle, $n printers, $silent % silent"
      LUMET_SNMP_PORT=$rport run poll-list "$list" || true
    done
  done
  "$root/tools/snmp-responder.sh" stop --state "$rstate" >/dev/null
}

if [ "${1:-}" = scale ]; then
  shift
  scale "$@"
elif [ $# -eq 0 ]; then
  echo "== discovery"; run search
  echo "== polling"; run poll
else
  run "$@"
fi
