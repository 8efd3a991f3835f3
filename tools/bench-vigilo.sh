#!/usr/bin/env bash
# Benchmark (not a test): the status window's figures under Wine, against
# the simulated printers started here on a port of their own.
#
#   tools/bench-vigilo.sh [ROUNDS]
#
# Prints, for the simulated laser printer, the time from the start of
# Vigilo.exe to its window shown and to its window filled, beside the sum of
# the same SNMP exchanges made one after another; and the time a click on
# the details list takes to show its selection on an idle window and on a
# window whose requests wait for a silent printer (the platform library's
# default time-out: 3 tries of 800 ms per request).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
rounds=${1:-5}
port=${LUMET_BENCH_PORT:-16189}
build=${LUMET_BUILD_DIR:-$root/build}/windows
state=$root/build/bench-vigilo

cmake --build "$build" --target vigilo-bench >/dev/null
# shellcheck source=lib-bench.sh
. "$root/tools/lib-bench.sh"
bench_start "$state" "$port"
"$wine" "$build/bin/vigilo-bench.exe" "$rounds" 127.0.0.11 127.0.0.99 | tr -d '\r'
