#!/usr/bin/env bash
# Benchmark (not a test): Mapwick's discovery and status polling under
# Wine, against the simulated printers started here on a port of their own.
#
#   tools/bench-mapwick.sh [search [PRINTERS OTHERS SILENT] | poll [PRINTERS SILENT]]
#                          (default: both, search 100 80 20, poll 100 5)
#   tools/bench-mapwick.sh scale [N ...]   (default 1000 10000)
#   tools/bench-mapwick.sh calls [COUNT]   what one call to the platform costs
#
# scale: for each N, a map of N nodes, each on its own loopback address
# (127.1.0.1 on), served by tools/snmp-responder.sh (snmpsimd serves about
# 1 ms a request and does not keep up at that count): discovery over the
# maker's printers, other printers and plain hosts, then one polling cycle
# over N of the maker's printers; each with none and with every tenth
# address silent (LUMET_BENCH_SILENT="0" for the first alone), and with 64
# printers at once and one at a time (LUMET_BENCH_PARALLELS, written to
# "Poll_Parallel"). Beside each cycle, tools/poll-reference does the same
# exchanges natively with as many in flight. Time-outs: the library's own
# (800 ms, two retries) unless LUMET_BENCH_TIMEOUT_MS and
# LUMET_BENCH_RETRIES say.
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
# The reference client, natively and optimised too.
native=${LUMET_BUILD_DIR:-$root/build}/native-release
if [ ! -f "$native/CMakeCache.txt" ]; then
  cmake -S "$root" -B "$native" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
fi
cmake --build "$native" --target poll-reference >/dev/null
# shellcheck source=lib-bench.sh
. "$root/tools/lib-bench.sh"
bench_start "$state" "$port"
export LUMET_SNMP_TIMEOUT_MS=300 LUMET_SNMP_RETRIES=1
run() { "$wine" "$build/bin/mapwick-bench.exe" "$@" | tr -d '\r'; }
scale() {
  local n silent every parallel
  # The library's own time-outs (800 ms, two retries) unless the run says.
  unset LUMET_SNMP_TIMEOUT_MS LUMET_SNMP_RETRIES
  [ -n "${LUMET_BENCH_TIMEOUT_MS:-}" ] && export LUMET_SNMP_TIMEOUT_MS=$LUMET_BENCH_TIMEOUT_MS
  [ -n "${LUMET_BENCH_RETRIES:-}" ] && export LUMET_SNMP_RETRIES=$LUMET_BENCH_RETRIES
  local rport=$((port + 31)) list
  rstate=$state/responder
  # The responder goes with the rest, however the script ends.
  trap 'bench_stop; "$root/tools/snmp-responder.sh" stop --state "$rstate" >/dev/null 2>&1 || true' EXIT
  local sizes=("$@")
  [ ${#sizes[@]} -gt 0 ] || sizes=(1000 10000)
  list="Z:$(printf '%s' "$rstate/map" | tr / '\\')"
  for n in "${sizes[@]}"; do
    for silent in ${LUMET_BENCH_SILENT:-0 10}; do
      every=(); [ "$silent" = 10 ] && every=(--silent-every 10)
      for parallel in ${LUMET_BENCH_PARALLELS:-64 1}; do
        export LUMET_BENCH_PARALLEL=$parallel
        "$root/tools/snmp-responder.sh" start --state "$rstate" --port "$rport" --first 127.1.0.1 --count "$n" \
          --devices laser,inkjet,othermaker,impact,host,xeth,emulate,twodev,mixedcase "${every[@]}" >/dev/null
        echo "== discovery, $n nodes, $silent % silent, $parallel at once"
        LUMET_SNMP_PORT=$rport "$native/tools/poll-reference" search "$rstate/map" "$parallel" || true
        LUMET_SNMP_PORT=$rport run search-list "$list" || true
        "$root/tools/snmp-responder.sh" start --state "$rstate" --port "$rport" --first 127.1.0.1 --count "$n" \
          --devices laser,inkjet,impact,xeth,emulate,twodev,mixedcase "${every[@]}" >/dev/null
        echo "== one polling cycle, $n printers, $silent % silent, $parallel at once"
        LUMET_SNMP_PORT=$rport "$native/tools/poll-reference" "$rstate/map" "$parallel" || true
        LUMET_SNMP_PORT=$rport run poll-list "$list" || true
      done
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
