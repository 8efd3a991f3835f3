#!/usr/bin/env bash
# Benchmark (not a test): Mapwick's discovery and status polling under
# Wine, against the simulated printers started here on a port of their own.
#
#   tools/bench-mapwick.sh [search [PRINTERS OTHERS SILENT] | poll [PRINTERS SILENT]]
#                          (default: both, search 100 80 20, poll 100 5)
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
build=${LUMET_BUILD_DIR:-$root/build}/windows
state=$root/build/bench-mapwick

cmake --build "$build" --target mapwick-bench >/dev/null
# shellcheck source=lib-bench.sh
. "$root/tools/lib-bench.sh"
bench_start "$state" "$port"
export LUMET_SNMP_TIMEOUT_MS=300 LUMET_SNMP_RETRIES=1
run() { "$wine" "$build/bin/mapwick-bench.exe" "$@" | tr -d '\r'; }
if [ $# -eq 0 ]; then
  echo "== discovery"; run search
  echo "== polling"; run poll
else
  run "$@"
fi
