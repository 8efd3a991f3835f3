#!/usr/bin/env bash
# Benchmark (not a test): mibq against net-snmp's snmpget -v1 / snmpwalk -v1
# on the same agents, run alternately, medians and our/net-snmp ratios; the
# same over SNMPv3 (authPriv, SHA-256 and AES) against snmpget/snmpwalk -v3,
# and against mibq's own SNMPv1 on the same agent; and
# mibq's gateway walk against its own platform walk of the same 5000-row
# table (the gateway collects the rows with the same get-next exchanges and
# hands them over in one packet, so the ratio shows what reading that packet
# costs).
#
#   tools/bench-snmp.sh [ROUNDS]
#
# Agents, started here on a port of their own and stopped again: the
# simulated laser printer plus a device with a 5000-row table (snmpsimd),
# and net-snmp's snmpd. mibq comes from build/release (optimised, no
# sanitizers); net-snmp runs without loading MIB files (-m "") and prints
# numeric identifiers (-On), its fastest form.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
rounds=${1:-7}
port=${LUMET_BENCH_PORT:-16199}
state=$root/build/bench
release=$root/build/release

if [ ! -f "$release/CMakeCache.txt" ]; then
  cmake -S "$root" -B "$release" -G Ninja -DCMAKE_BUILD_TYPE=Release -DLUMET_SANITIZE=OFF >/dev/null
fi
cmake --build "$release" --target mibq >/dev/null
mibq=$release/tools/mibq

# Devices: the laser printer, and a host with 5000 processes (hrSWRunName)
# that describes itself as the maker's, so that the gateway serves it.
mkdir -p "$state/devices"
ln -sf "$root/tests/data/printers/laser.snmprec" "$state/devices/laser.snmprec"
if ! grep -q '^1.3.6.1.2.1.25.3.2.1.3.1|' "$state/devices/bigtable.snmprec" 2>/dev/null; then
  {
    echo "1.3.6.1.2.1.1.1.0|4|bench host with a large table"
    echo "1.3.6.1.2.1.25.3.2.1.3.1|4|ORVAN bench device"
    for i in $(seq 1 5000); do echo "1.3.6.1.2.1.25.4.2.1.2.$i|4|process-$i"; done
  } >"$state/devices/bigtable.snmprec"
fi
printf '11 laser.snmprec\n20 bigtable.snmprec\n' >"$state/devices/bench.list"

v3sim=
cleanup() { "$root/tests/support/agents.sh" stop "$state/agents" >/dev/null 2>&1 || true
            "$root/tools/printer-sim.sh" stop --state "$state/sim" >/dev/null 2>&1 || true
            if [ -n "$v3sim" ]; then kill "$(cat "$v3sim/pid")" 2>/dev/null || true; rm -rf "$v3sim"; fi; }
trap cleanup EXIT
"$root/tools/printer-sim.sh" start --state "$state/sim" --port "$port" --list "$state/devices/bench.list" >/dev/null
# snmpd from the test fixture; its own simulated printers are not needed,
# so it runs on the next port.
"$root/tests/support/agents.sh" start "$state/agents" $((port + 1)) >/dev/null

# The same two devices over SNMPv3 (authPriv, SHA-256 and AES-128) from a
# second snmpsimd at 127.0.0.21, which picks a device by the context name
# ("laser", "bigtable") and answers SNMPv1 by the same name as community.
# Its folder is open to nobody, whom snmpsimd becomes when started as root.
v3sim=$(mktemp -d /tmp/lumet-bench-v3.XXXXXX)
chmod 755 "$v3sim"
mkdir -p "$v3sim/data" "$v3sim/cache"
cp "$state/devices/laser.snmprec" "$state/devices/bigtable.snmprec" "$v3sim/data/"
chmod -R a+rX "$v3sim/data"
chmod 777 "$v3sim/cache"
v3user=(--v3-user=bench --v3-auth-key=lumet-auth-pass --v3-auth-proto=SHA256 --v3-priv-key=lumet-priv-pass
        --v3-priv-proto=AES)
[ "$(id -u)" -eq 0 ] && v3user+=(--process-user=nobody --process-group=nogroup)
setsid snmpsimd --data-dir="$v3sim/data" --cache-dir="$v3sim/cache" --agent-udpv4-endpoint="127.0.0.21:$port" \
  "${v3user[@]}" --logging-method=null </dev/null >"$v3sim/log" 2>&1 &
echo $! >"$v3sim/pid"
v3=(-v 3 -u bench -l authPriv -a SHA-256 -A lumet-auth-pass -x AES -X lumet-priv-pass)
for i in $(seq 50); do
  snmpget "${v3[@]}" -n laser -m "" -r 0 -t 0.3 "127.0.0.21:$port" 1.3.6.1.2.1.1.1.0 >/dev/null 2>&1 && break
  [ "$i" -lt 50 ] || { echo "bench-snmp: the SNMPv3 snmpsimd does not answer; its log:" >&2; cat "$v3sim/log" >&2; exit 1; }
  sleep 0.2
done

get_ids=(1.3.6.1.2.1.1.1.0 1.3.6.1.2.1.1.3.0 1.3.6.1.2.1.1.5.0 1.3.6.1.2.1.25.3.2.1.3.1 1.3.6.1.2.1.25.3.2.1.4.1
         1.3.6.1.2.1.43.5.1.1.4.1 1.3.6.1.2.1.43.5.1.1.8.1 1.3.6.1.2.1.43.10.2.1.2.1.1 1.3.6.1.4.1.32473.1.1.3.1.1.5.0
         1.3.6.1.4.1.32473.1.1.3.1.1.22.0)
snmpd_ids=(1.3.6.1.2.1.1.1.0 1.3.6.1.2.1.1.2.0 1.3.6.1.2.1.1.3.0 1.3.6.1.2.1.1.4.0 1.3.6.1.2.1.1.5.0
           1.3.6.1.2.1.1.6.0 1.3.6.1.2.1.1.7.0 1.3.6.1.2.1.11.1.0 1.3.6.1.2.1.11.2.0 1.3.6.1.2.1.2.1.0)

now_ns() { date +%s%N; }
median() { sort -n | awk '{a[NR]=$1} END {print (NR % 2) ? a[(NR+1)/2] : (a[NR/2] + a[NR/2+1]) / 2}'; }

# bench NAME ROUNDS -- OUR_COMMAND... -- THEIR_COMMAND...
bench() {
  local name=$1 n=$2; shift 3
  local ours=() theirs=()
  while [ "$1" != "--" ]; do ours+=("$1"); shift; done
  shift
  theirs=("$@")
  # Both must work, and give the same number of values.
  local nOurs nTheirs
  nOurs=$("${ours[@]}" | sed '$d' | wc -l)
  nTheirs=$("${theirs[@]}" | grep -c "^[.0-9]")
  local to=() tt=()
  # Alternating, and which one goes first alternates too.
  local i t0 t1 t2
  for i in $(seq "$n"); do
    if [ $((i % 2)) -eq 1 ]; then
      t0=$(now_ns); "${ours[@]}" >/dev/null; t1=$(now_ns); "${theirs[@]}" >/dev/null; t2=$(now_ns)
      to+=($(( (t1 - t0) / 1000 ))); tt+=($(( (t2 - t1) / 1000 )))
    else
      t0=$(now_ns); "${theirs[@]}" >/dev/null; t1=$(now_ns); "${ours[@]}" >/dev/null; t2=$(now_ns)
      tt+=($(( (t1 - t0) / 1000 ))); to+=($(( (t2 - t1) / 1000 )))
    fi
  done
  local mo mt
  mo=$(printf '%s\n' "${to[@]}" | median)
  mt=$(printf '%s\n' "${tt[@]}" | median)
  awk -v name="$name" -v values="$nOurs/$nTheirs" -v mo="$mo" -v mt="$mt" \
    'BEGIN { printf "%-38s %11s %9.1f %9.1f %6.2f\n", name, values, mo / 1000, mt / 1000, mo / mt }'
}

export LUMET_SNMP_PORT=$port
echo "rounds: $rounds (walks: $(( (rounds + 1) / 2 ))), medians in ms"
printf '%-38s %11s %9s %9s %6s\n' "benchmark" "values" "mibq" "net-snmp" "ratio"
bench "get 10 ids, snmpsimd" "$rounds" -- "$mibq" -c vestry 127.0.0.11 get "${get_ids[@]}" -- \
  snmpget -v1 -c vestry -m "" -On "127.0.0.11:$port" "${get_ids[@]}"
bench "walk 5000-row table, snmpsimd" $(( (rounds + 1) / 2 )) -- "$mibq" -c vestry 127.0.0.20 walk 1.3.6.1.2.1.25.4.2.1.2 -- \
  snmpwalk -v1 -c vestry -m "" -On "127.0.0.20:$port" 1.3.6.1.2.1.25.4.2.1.2
bench "gateway walk 5000 rows (vs platform)" $(( (rounds + 1) / 2 )) -- \
  "$mibq" -c vestry -m gateway 127.0.0.20 walk 1.3.6.1.2.1.25.4.2.1.2 -- \
  "$mibq" -c vestry -m platform 127.0.0.20 walk 1.3.6.1.2.1.25.4.2.1.2
bench "v3 authPriv get 10 ids, snmpsimd" "$rounds" -- "$mibq" "${v3[@]}" -n laser 127.0.0.21 get "${get_ids[@]}" -- \
  snmpget "${v3[@]}" -n laser -m "" -On "127.0.0.21:$port" "${get_ids[@]}"
bench "v3 authPriv walk 5000 rows, snmpsimd" $(( (rounds + 1) / 2 )) -- \
  "$mibq" "${v3[@]}" -n bigtable 127.0.0.21 walk 1.3.6.1.2.1.25.4.2.1.2 -- \
  snmpwalk "${v3[@]}" -n bigtable -m "" -On "127.0.0.21:$port" 1.3.6.1.2.1.25.4.2.1.2
bench "v3 authPriv get 10 ids (vs our v1)" "$rounds" -- "$mibq" "${v3[@]}" -n laser 127.0.0.21 get "${get_ids[@]}" -- \
  "$mibq" -c laser 127.0.0.21 get "${get_ids[@]}"
bench "v3 authPriv walk 5000 rows (vs our v1)" $(( (rounds + 1) / 2 )) -- \
  "$mibq" "${v3[@]}" -n bigtable 127.0.0.21 walk 1.3.6.1.2.1.25.4.2.1.2 -- \
  "$mibq" -c bigtable 127.0.0.21 walk 1.3.6.1.2.1.25.4.2.1.2
# What SNMPv3 costs snmpsimd itself (its crypto is Python's): net-snmp's
# own SNMPv3 walk against its SNMPv1 walk of the same agent.
bench "net-snmp: v3 walk 5000 rows (vs its v1)" $(( (rounds + 1) / 2 )) -- \
  snmpwalk "${v3[@]}" -n bigtable -m "" -On "127.0.0.21:$port" 1.3.6.1.2.1.25.4.2.1.2 -- \
  snmpwalk -v1 -c bigtable -m "" -On "127.0.0.21:$port" 1.3.6.1.2.1.25.4.2.1.2
export LUMET_SNMP_PORT=$((port + 1))
bench "get 10 ids, snmpd" "$rounds" -- "$mibq" -c vestry 127.0.0.30 get "${snmpd_ids[@]}" -- \
  snmpget -v1 -c vestry -m "" -On "127.0.0.30:$((port + 1))" "${snmpd_ids[@]}"
bench "walk mib-2 (thousands of rows), snmpd" "$rounds" -- "$mibq" -c vestry 127.0.0.30 walk 1.3.6.1.2.1 -- \
  snmpwalk -v1 -c vestry -m "" -On "127.0.0.30:$((port + 1))" 1.3.6.1.2.1
# SNMPv3 on an agent whose crypto is C: what is left is the client's.
v3d=(-v 3 -u v3sha256aes -l authPriv -a SHA-256 -A lumet-auth-pass -x AES -X lumet-priv-pass)
bench "v3 authPriv get 10 ids, snmpd" "$rounds" -- "$mibq" "${v3d[@]}" 127.0.0.30 get "${snmpd_ids[@]}" -- \
  snmpget "${v3d[@]}" -m "" -On "127.0.0.30:$((port + 1))" "${snmpd_ids[@]}"
bench "v3 authPriv walk mib-2, snmpd" "$rounds" -- "$mibq" "${v3d[@]}" 127.0.0.30 walk 1.3.6.1.2.1 -- \
  snmpwalk "${v3d[@]}" -m "" -On "127.0.0.30:$((port + 1))" 1.3.6.1.2.1
bench "v3 authPriv walk mib-2, snmpd (vs our v1)" "$rounds" -- "$mibq" "${v3d[@]}" 127.0.0.30 walk 1.3.6.1.2.1 -- \
  "$mibq" -c vestry 127.0.0.30 walk 1.3.6.1.2.1
bench "net-snmp: v3 walk mib-2 (vs its v1), snmpd" "$rounds" -- \
  snmpwalk "${v3d[@]}" -m "" -On "127.0.0.30:$((port + 1))" 1.3.6.1.2.1 -- \
  snmpwalk -v1 -c vestry -m "" -On "127.0.0.30:$((port + 1))" 1.3.6.1.2.1
