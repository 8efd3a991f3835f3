#!/usr/bin/env bash
# Measurement (not a test): what clients of the map platform's pipe that sit
# there cost the platform. ovw.exe runs headless in a Wine harness of the
# script's own (build/pipe-flood); pipe-clients.exe connects the clients
# and holds them. Printed: the platform's threads and handles (procstat)
# and its Linux process's anonymous resident memory and threads, before the
# clients, with them, and after they left; then what the platform said.
#
#   tools/pipe-flood.sh [--clients N] [--announce] [--ovw PROGRAM]
#
# --clients N   that many connections (default 300), idle
# --announce    each announces a message of the largest size (1 MiB) and
#               sends 10 bytes of it, then nothing
# --ovw         another ovw.exe (say, a build of an older commit) in place
#               of this build's
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${LUMET_BUILD_DIR:-$root/build}/windows
state=$root/build/pipe-flood
ovw=$build/bin/ovw.exe
clients=300
announce=()
while [ $# -gt 0 ]; do
  case $1 in
    --clients) clients=${2:?}; shift 2 ;;
    --announce) announce=(--announce 1048576); shift ;;
    --ovw) ovw=$(realpath "${2:?}"); shift 2 ;;
    *) echo "usage: pipe-flood.sh [--clients N] [--announce] [--ovw PROGRAM]" >&2; exit 2 ;;
  esac
done

cmake --build "$build" --target ovw ovwctl procstat pipe-clients >/dev/null
mkdir -p "$state"
# shellcheck source=lib-process.sh
. "$root/tools/lib-process.sh"
# shellcheck source=lib-wine.sh
. "$root/tools/lib-wine.sh"

pipe=flood-$$
release=$state/release
rm -f "$release" "$state/ovw.pid" "$state/clients.pid"
finish() {
  touch "$release"
  stop_pidfile "$state/clients.pid"
  stop_pidfile "$state/ovw.pid"
  "$root/tests/wine/harness.sh" stop "$state/wine" >/dev/null 2>&1 || true
}
trap finish EXIT
"$root/tests/wine/harness.sh" start "$state/wine" >/dev/null
export WINEPREFIX=$state/wine/prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
DISPLAY=":$(cat "$state/wine/display")"
export DISPLAY
run() { "${wine_cmd[@]}" "$@" </dev/null; }

run "$ovw" --headless --no-app --mapdb 'C:\pipe-flood' --pipe "$pipe" >"$state/ovw.log" 2>&1 &
echo $! >"$state/ovw.pid"
for _ in $(seq 100); do
  run "$build/bin/ovwctl.exe" --pipe "$pipe" maps >/dev/null 2>&1 && break
  sleep 0.2
done
# The platform's Linux process (the one of this prefix serving this pipe).
pid=
for candidate in $(pgrep -f "ovw\.exe.*--pipe $pipe"); do
  if tr '\0' '\n' <"/proc/$candidate/environ" 2>/dev/null | grep -qxF "WINEPREFIX=$WINEPREFIX"; then
    pid=$candidate
    break
  fi
done
[ -n "$pid" ] || { echo "pipe-flood: the platform did not start; see $state/ovw.log" >&2; exit 1; }

figures() {
  local windows anon threads
  windows=$(run "$build/bin/procstat.exe" ovw.exe 2>&1 | tr -d '\r' |
    sed -n 's/^ovw\.exe pid=[0-9]* \(handles=[^ ]*\) \(threads=[^ ]*\).*/\2 \1/p' | head -1)
  anon=$(awk '/^RssAnon/ { print $2 }' "/proc/$pid/status")
  threads=$(awk '/^Threads/ { print $2 }' "/proc/$pid/status")
  printf '%-22s %s linux_anon_kb=%s linux_threads=%s\n' "$1" "$windows" "$anon" "$threads"
}

echo "ovw: $ovw"
figures "before"
run "$build/bin/pipe-clients.exe" --pipe "$pipe" --clients "$clients" "${announce[@]}" \
  --until "Z:$release" >"$state/clients.out" 2>&1 &
echo $! >"$state/clients.pid"
for _ in $(seq 600); do
  grep -q 'connected=' "$state/clients.out" && break
  sleep 0.1
done
figures "with $clients clients"
echo "pipe-clients: $(tr -d '\r' <"$state/clients.out")"
touch "$release"
for _ in $(seq 100); do
  kill -0 "$(cat "$state/clients.pid")" 2>/dev/null || break
  sleep 0.1
done
sleep 2
figures "after they left"
run "$build/bin/ovwctl.exe" --pipe "$pipe" end-session >/dev/null 2>&1 || true
for _ in $(seq 100); do
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.1
done
echo "the platform said:"
tr -d '\r' <"$state/ovw.log" | sed 's/^/  /'
