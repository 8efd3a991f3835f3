#!/usr/bin/env bash
# Benchmark (not a test): what a change of a map costs the map platform's
# store as the map grows, through the platform's calls, and what the map's
# files hold (tools/map-store-bench/MapStoreBench.cpp says what is measured).
#
#   tools/bench-map-store.sh [NODES ...]      (default 100 1000 2000 10000)
#
# Built natively, optimised and without sanitizers, in a build folder of
# its own (build/bench), so that the figures are the store's, not the
# checks'.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${LUMET_BUILD_DIR:-$root/build}/bench

if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DLUMET_SANITIZE=OFF >/dev/null
fi
cmake --build "$build" --target map-store-bench -j 1 >/dev/null
"$build/tools/map-store-bench" "$@"
