#!/usr/bin/env bash
# Sends net-snmp notifications for the Wine tests, which cannot start a
# Linux program themselves: each file NAME.req that appears in the folder
# holds the arguments of one snmptrap run (one per line); it is sent, and
# the file renamed NAME.done (holding snmptrap's exit code). Runs until
# killed.
set -uo pipefail
dir=${1:?usage: trap-relay.sh FOLDER}
mkdir -p "$dir"
while :; do
  for req in "$dir"/*.req; do
    [ -e "$req" ] || continue
    mapfile -t args <"$req"
    args=("${args[@]%$'\r'}")   # written on Windows: CR LF line ends
    MIBS="" snmptrap "${args[@]}" >/dev/null 2>&1
    echo $? >"${req%.req}.done"
    rm -f "$req"
  done
  sleep 0.05
done
