#!/usr/bin/env bash
# Soak run (by hand, not a test): the whole product polling many simulated
# printers at the shortest interval (one minute) for a long time, while
# alerts appear and clear on them and some arrive as traps.
#
#   tools/soak.sh [MINUTES [PRINTERS]]     (default 60 minutes, 100 printers)
#
# The printers are copies of the maker's simulated printers at 127.0.2.1 and
# up, 250 to a /24 (127.0.3.1 follows 127.0.2.250), each /24 served by an
# snmpsimd of its own, all on one map. Every 10 seconds one printer, chosen at random, gets a
# critical paper jam (a new alert index; every other one also sends its
# trap), or loses the jam it has had for 150 seconds or more (so that at
# least two polls see each one). At the start and every ten minutes it
# prints what Mapwick and the map platform hold: handles, threads (Windows
# figures, procstat), resident anonymous memory, threads and descriptors of
# their Linux processes, and the longest time their windows took to answer
# a message. At the end (after two more polls) it compares the event
# browser with what was raised: every jam reached it exactly once, every
# printer's first alerts exactly once; and it says whether the programs
# still answer. Exit status 0 when all of that holds.
#
# Files: build/soak (figures.txt, raised.txt, events.txt, the trace).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
minutes=${1:-60}
count=${2:-100}
port=${LUMET_SOAK_PORT:-16191}
build=${LUMET_BUILD_DIR:-$root/build}/windows
bin=$build/bin
state=$root/build/soak
# Printer i (from 1) is host $(host i) of net $(net_of i).
net_of() { echo "127.0.$((2 + ($1 - 1) / 250))"; }
host_of() { echo $((($1 - 1) % 250 + 1)); }
group_of() { echo $((($1 - 1) / 250)); }
groups=$(((count + 249) / 250))

cmake --build "$build" --target Vigilo Mapwick ovw ovwctl ovw_client ovsnmp kestrel lumet-setup windump procstat >/dev/null
mkdir -p "$state"
rm -rf "$state/net" "$state/station" "$state"/printers*
# shellcheck source=lib-process.sh
. "$root/tools/lib-process.sh"
# shellcheck source=lib-wine.sh
. "$root/tools/lib-wine.sh"
# shellcheck source=lib-product.sh
. "$root/tools/lib-product.sh"
product_env

soak_teardown() {
  local g
  product_teardown
  for g in $(seq 0 $((groups - 1))); do
    "$root/tools/printer-sim.sh" stop --state "$state/printers$g" >/dev/null 2>&1
  done
}
trap soak_teardown EXIT
trap 'exit 130' INT TERM
product_headless_start

started=$(date +%s)
say() { printf 'soak: [%5d s] %s\n' $(($(date +%s) - started)) "$*"; }

# The network: copies of the maker's printers, one per address.
kinds=(laser inkjet impact twodev)
mkdir -p "$state/net"
for k in "${kinds[@]}"; do cp "$root/tests/data/printers/$k.snmprec" "$state/net/"; done
: >"$state/net/printers0.list"
for i in $(seq "$count"); do
  echo "$(host_of "$i") ${kinds[$(((i - 1) % ${#kinds[@]}))]}.snmprec" >>"$state/net/printers$(group_of "$i").list"
done

soak_nodes() {
  local i
  for i in $(seq "$count"); do
    product_add_node 1 "$(printf 'soak-%03d' "$i")" "lan0 up $(net_of "$i").$(host_of "$i")" ip snmp
  done
}

product_init
product_install
product_make_map soak_nodes
for g in $(seq 0 $((groups - 1))); do
  "$root/tools/printer-sim.sh" start --state "$state/printers$g" --port "$port" --list "$state/net/printers$g.list" \
    --net "127.0.$((2 + g))" >/dev/null
done
product_start_station
say "$count printers from 127.0.2.1 ($groups snmpsimd), port $port; starting the platform and Mapwick"
product_start_platform
product_wait 300 product_traced "CMapwickApp::SaveDoc(), end" || { echo "soak: the search did not end" >&2; exit 1; }
say "discovery done: $(product_store_text | grep -c '^symbol .*type "Device:') printer symbols"
product_wait 150 eval '[ "$(product_cycles)" -ge 2 ]' || { echo "soak: no polling cycle" >&2; exit 1; }
say "first polling cycle over the printers done"

# What each program holds, one line per program.
figures() {
  local name pid rss threads fds
  product_run "$bin/procstat.exe" Mapwick.exe ovw.exe 2>&1 | tr -d '\r' | while read -r name rest; do
    case $name in
      Mapwick.exe) pid=$(product_pid 'Mapwick\.exe') ;;
      ovw.exe) pid=$(product_pid 'OpenView/bin/ovw\.exe') ;;
      *) echo "$name $rest"; continue ;;
    esac
    rss=$(awk '/^RssAnon/ { print $2 }' "/proc/$pid/status" 2>/dev/null || echo '?')
    threads=$(awk '/^Threads/ { print $2 }' "/proc/$pid/status" 2>/dev/null || echo '?')
    fds=$(find "/proc/$pid/fd" -mindepth 1 -maxdepth 1 2>/dev/null | wc -l)
    printf '%-12s %s linux_anon_kb=%s linux_threads=%s linux_fds=%s\n' "$name" "$rest" "$rss" "$threads" "$fds"
  done
}
report() {  # LABEL
  {
    echo "== $1 (cycles $(product_cycles), events $(product_events | wc -l), station drops $(product_station_drops))"
    figures
  } | tee -a "$state/figures.txt"
}
: >"$state/figures.txt"
: >"$state/raised.txt"
report "start"

# A paper jam on printer I with alert INDEX, and its trap unless MODE is notrap.
soak_raise() {  # I INDEX MODE
  local row=1.3.6.1.2.1.43.18.1.1
  "$root/tools/printer-sim.sh" alert --state "$state/printers$(group_of "$1")" "$(host_of "$1")" add 1 "$2" 3 8 1 8 \
    "Soak jam $2" >/dev/null
  [ "$3" = notrap ] && return 0
  MIBS="" snmptrap -v1 -c vestry "$product_listener:$port" 1.3.6.1.2.1.43.18.2 "$(net_of "$1").$(host_of "$1")" 6 1 0 \
    "$row.2.1.$2" i 3 "$row.4.1.$2" i 8 "$row.5.1.$2" i 1 "$row.7.1.$2" i 8
}

declare -A since index
for i in $(seq "$count"); do index[$i]=100; done
next_report=$(($(date +%s) + 600))
end=$(($(date +%s) + minutes * 60))
raised=0 cleared=0 traps=0
while [ "$(date +%s)" -lt "$end" ]; do
  i=$((RANDOM % count + 1))
  now=$(date +%s)
  if [ -z "${since[$i]:-}" ]; then
    index[$i]=$((index[$i] + 1))
    mode=notrap
    if [ $((RANDOM % 2)) -eq 0 ]; then mode=trap; traps=$((traps + 1)); fi
    soak_raise "$i" "${index[$i]}" "$mode"
    since[$i]=$now
    echo "$now $(printf 'soak-%03d' "$i") ${index[$i]} $mode" >>"$state/raised.txt"
    raised=$((raised + 1))
  elif [ $((now - since[$i])) -ge 150 ]; then
    "$root/tools/printer-sim.sh" alert --state "$state/printers$(group_of "$i")" "$(host_of "$i")" remove 1 "${index[$i]}"
    unset "since[$i]"
    cleared=$((cleared + 1))
  fi
  if [ "$now" -ge "$next_report" ]; then
    report "$(((now - started) / 60)) min: $raised raised ($traps with a trap), $cleared cleared"
    next_report=$((next_report + 600))
  fi
  sleep 10
done

say "$raised jams raised ($traps with a trap), $cleared cleared; waiting for two more polls"
last=$(product_cycles)
# Two trace lines a cycle (its wait starts and ends): two more cycles.
product_wait 400 eval '[ "$(product_cycles)" -ge $((last + 4)) ]' || echo "soak: polling stopped" >&2
report "end"
product_events >"$state/events.txt"
cp "$product_trace" "$state/MainTrace1.log"

# Every jam once, every first alert once.
set +e
python3 - "$state/events.txt" "$state/raised.txt" <<'PY' | tee "$state/verdict.txt"
import collections, re, sys
events = [l.rstrip("\n") for l in open(sys.argv[1]) if l.strip()]
raised = collections.Counter(l.split()[1] for l in open(sys.argv[2]) if l.strip())
by_printer = collections.defaultdict(list)
for line in events:
    m = re.match(r"\S+ \S+ severity \d+ (soak-\d+): (.*)$", line)
    if m:
        by_printer[m.group(1)].append(m.group(2))
jam = "Paper jammed at input."
lost = twice = 0
for name in sorted(set(raised) | set(by_printer)):
    lines = by_printer.get(name, [])
    got = sum(l.count(jam) for l in lines)
    if got < raised[name]:
        lost += raised[name] - got
        print("lost: %s raised %d jams, the event browser has %d" % (name, raised[name], got))
    elif got > raised[name]:
        twice += got - raised[name]
        print("twice: %s raised %d jams, the event browser has %d" % (name, raised[name], got))
    # The first line holds the printer's own alerts: each once in all.
    first = [t for t in re.split(r"(?<=[.)]) (?=[A-Z])", lines[0]) if jam not in t] if lines else []
    for text in first:
        n = sum(l.count(text) for l in lines)
        if n != 1:
            twice += 1
            print("first alert %r of %s written %d times" % (text, name, n))
print("event lines %d, jams raised %d, lost %d, written twice %d" % (len(events), sum(raised.values()), lost, twice))
sys.exit(1 if lost or twice else 0)
PY
verdict=${PIPESTATUS[0]}
if grep -q "hung=[1-9]" <(tail -3 "$state/figures.txt"); then
  echo "soak: a window did not answer" >&2
  verdict=1
fi
product_ctl dump >/dev/null || { echo "soak: the platform does not answer" >&2; verdict=1; }
say "done (figures in $state/figures.txt)"
exit $verdict
