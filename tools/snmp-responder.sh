#!/usr/bin/env bash
# Simulated printers at scale: tools/snmp-responder serving N consecutive
# loopback addresses, for the benchmarks (the tests use printer-sim.sh).
#
#   snmp-responder.sh start [options]   start and wait until it answers
#   snmp-responder.sh stop --state DIR  stop the responder of that state folder
#
# Options of start:
#   --state DIR        folder for the pid file, the log and the map (needed)
#   --port P           UDP port of every address (needed; never 161)
#   --first A          first address, in 127.0.0.0/8 (needed)
#   --count N          how many addresses (needed)
#   --devices A,B,...  devices (data files of tests/data/printers) given to
#                      the addresses in turn (default: the responder's)
#   --silent-every K   every K-th address is bound but never answers
#   --changing-every K every K-th answering address has an alert that comes
#   --change-seconds S and goes every S seconds (default 20)
#   --bin FILE         the responder to run; by default it is built natively,
#                      optimised and without sanitizers, in build/bench
#
# STATE/map lists every address with its device ("silent" after the ones
# that never answer); STATE/snmp-responder.log holds its summary line.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

cmd=${1:-}
if [ -n "$cmd" ]; then shift; fi
state='' port='' first='' count='' bin=''
extra=()
while [ $# -gt 0 ]; do
  case $1 in
    --state) state=$2; shift 2 ;;
    --port) port=$2; shift 2 ;;
    --first) first=$2; shift 2 ;;
    --count) count=$2; shift 2 ;;
    --devices|--silent-every|--changing-every|--change-seconds) extra+=("$1" "$2"); shift 2 ;;
    --bin) bin=$2; shift 2 ;;
    *) echo "snmp-responder: unknown option $1" >&2; exit 2 ;;
  esac
done
case $cmd in start|stop) ;; *)
  sed -n '2,/^set -euo/p' "$0" | sed '$d; s/^# \{0,1\}//' >&2; exit 2 ;;
esac
[ -n "$state" ] || { echo "snmp-responder: --state is needed" >&2; exit 2; }
mkdir -p "$state"
state=$(cd "$state" && pwd)
pidfile=$state/snmp-responder.pid

# shellcheck source=lib-process.sh
. "$root/tools/lib-process.sh"
stop_pidfile "$pidfile"   # stop, or an earlier run of this state folder
[ "$cmd" = stop ] && exit 0

if [ -z "$port" ] || [ -z "$first" ] || [ -z "$count" ]; then
  echo "snmp-responder: start needs --port, --first and --count" >&2; exit 2
fi
command -v snmpget >/dev/null || { echo "snmp-responder: snmpget not found (Debian package snmp)" >&2; exit 1; }
if [ -z "$bin" ]; then
  build=${LUMET_BUILD_DIR:-$root/build}/bench
  if [ ! -f "$build/CMakeCache.txt" ]; then
    cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DLUMET_SANITIZE=OFF >/dev/null
  fi
  cmake --build "$build" --target snmp-responder -j 1 >/dev/null
  bin=$build/tools/snmp-responder
fi

args=(--first "$first" --count "$count" --port "$port" "${extra[@]}")
"$bin" "${args[@]}" --print-map >"$state/map"
# Own session, no inherited descriptors: a caller such as ctest waits for
# its output pipes to close.
setsid "$bin" "${args[@]}" --pid-file "$pidfile" </dev/null >"$state/snmp-responder.log" 2>&1 &
started=$!

# The pid file comes once every address is bound; the first address is
# never a silent one, so it must then answer.
deadline=$((SECONDS + 60))
until [ -r "$pidfile" ] &&
      snmpget -v1 -c vestry -t 0.5 -r 0 "$first:$port" 1.3.6.1.2.1.1.1.0 >/dev/null 2>&1; do
  if ! kill -0 "$started" 2>/dev/null; then
    echo "snmp-responder: it ended; its log:" >&2
    tail -20 "$state/snmp-responder.log" >&2
    exit 1
  fi
  if [ $SECONDS -ge $deadline ]; then
    echo "snmp-responder: $first:$port does not answer" >&2
    kill "$started" 2>/dev/null || true
    exit 1
  fi
  sleep 0.1
done
head -1 "$state/snmp-responder.log"
