#!/usr/bin/env bash
# Test fixture: the real agents the SNMP tests talk to, on one port of their
# own (never 161): the simulated printers of tools/printer-sim.sh, and
# net-snmp's snmpd at 127.0.0.30 with the communities "vestry" (read) and
# "public" (read-write; sysName, sysContact and sysLocation are writable),
# and SNMPv3 users (v3_users below).
#
#   agents.sh start STATE PORT
#   agents.sh stop STATE
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
cmd=${1:?usage: agents.sh start|stop STATE [PORT]}
state=${2:?usage: agents.sh start|stop STATE [PORT]}
mkdir -p "$state"
state=$(cd "$state" && pwd)
snmpd_addr=127.0.0.30
# The management station that receives Mapwick's events.
trapd_addr=127.0.0.31

# shellcheck source=../../tools/lib-process.sh
. "$root/tools/lib-process.sh"
# SNMPv3 users, one per security level and protocol pair: v3noauth, then
# v3md5, v3sha, v3sha224 ... (authNoPriv) and v3md5aes ... (authPriv), with
# the pass phrases "lumet-auth-pass" and "lumet-priv-pass"; v3sha256aes may
# write what the "public" community may.
v3_users() {
  echo "createUser v3noauth"
  echo "rouser v3noauth noauth"
  local auth name
  for auth in MD5 SHA SHA-224 SHA-256 SHA-384 SHA-512; do
    name=v3$(echo "$auth" | tr -d '-' | tr 'A-Z' 'a-z')
    echo "createUser $name $auth lumet-auth-pass"
    echo "rouser $name auth"
    echo "createUser ${name}aes $auth lumet-auth-pass AES lumet-priv-pass"
    if [ "$name" = v3sha256 ]; then echo "rwuser ${name}aes priv"; else echo "rouser ${name}aes priv"; fi
  done
}

stop_snmpd() {
  stop_pidfile "$state/snmpd.pid"
  stop_pidfile "$state/snmptrapd.pid"
  stop_pidfile "$state/trap-relay.pid"
}

case $cmd in
stop)
  # Both take a second or two to end: stop them side by side.
  stop_snmpd &
  "$root/tools/printer-sim.sh" stop --state "$state/printers"
  wait
  ;;
start)
  port=${3:?usage: agents.sh start STATE PORT}
  stop_snmpd
  "$root/tools/printer-sim.sh" start --state "$state/printers" --port "$port"
  mkdir -p "$state/snmpd"
  cat >"$state/snmpd/snmpd.conf" <<CONF
agentaddress udp:$snmpd_addr:$port
rocommunity vestry 127.0.0.0/8
rwcommunity public 127.0.0.0/8
sysServices 72
$(v3_users)
CONF
  # -C: no configuration but ours; the persistent folder keeps snmpd away
  # from the system's. snmpd stays in the foreground of its own session.
  SNMP_PERSISTENT_DIR="$state/snmpd" MIBS="" setsid /usr/sbin/snmpd -f -C -c "$state/snmpd/snmpd.conf" \
    -Lf "$state/snmpd/snmpd.log" </dev/null >/dev/null 2>&1 &
  echo $! >"$state/snmpd.pid"
  deadline=$((SECONDS + 20))
  until MIBS="" snmpget -v1 -c vestry -t 0.3 -r 0 "$snmpd_addr:$port" 1.3.6.1.2.1.1.1.0 >/dev/null 2>&1; do
    if ! kill -0 "$(cat "$state/snmpd.pid")" 2>/dev/null || [ $SECONDS -ge $deadline ]; then
      echo "agents: snmpd does not answer at $snmpd_addr:$port; its log:" >&2
      tail -20 "$state/snmpd/snmpd.log" >&2 || true
      stop_snmpd
      "$root/tools/printer-sim.sh" stop --state "$state/printers"
      exit 1
    fi
    sleep 0.2
  done
  echo "agents: snmpd at $snmpd_addr:$port"

  # net-snmp's trap receiver as the management station: every notification
  # it decodes goes to its log, numeric identifiers, one variable per line.
  mkdir -p "$state/snmptrapd"
  : >"$state/snmptrapd/traps.log"
  printf 'disableAuthorization yes\n' >"$state/snmptrapd/snmptrapd.conf"
  SNMP_PERSISTENT_DIR="$state/snmptrapd" MIBS="" setsid /usr/sbin/snmptrapd -f -C -On -c "$state/snmptrapd/snmptrapd.conf" \
    -Lf "$state/snmptrapd/traps.log" "udp:$trapd_addr:$port" </dev/null >/dev/null 2>&1 &
  echo $! >"$state/snmptrapd.pid"
  deadline=$((SECONDS + 20))
  until grep -q 'lumet-agents-ready' "$state/snmptrapd/traps.log" 2>/dev/null; do
    if ! kill -0 "$(cat "$state/snmptrapd.pid")" 2>/dev/null || [ $SECONDS -ge $deadline ]; then
      echo "agents: snmptrapd does not receive at $trapd_addr:$port" >&2
      stop_snmpd
      "$root/tools/printer-sim.sh" stop --state "$state/printers"
      exit 1
    fi
    MIBS="" snmptrap -v2c -c vestry "$trapd_addr:$port" '' 1.3.6.1.4.1.32473.99 \
      1.3.6.1.4.1.32473.99.1 s lumet-agents-ready >/dev/null 2>&1 || true
    sleep 0.3
  done
  echo "agents: snmptrapd at $trapd_addr:$port, log $state/snmptrapd/traps.log"

  # net-snmp's snmptrap for the Wine tests: they drop requests in a folder.
  rm -rf "$state/trap-relay"
  setsid "$root/tests/support/trap-relay.sh" "$state/trap-relay" </dev/null >/dev/null 2>&1 &
  echo $! >"$state/trap-relay.pid"
  echo "agents: snmptrap relay in $state/trap-relay"
  ;;
*)
  echo "usage: agents.sh start|stop STATE [PORT]" >&2
  exit 2 ;;
esac
