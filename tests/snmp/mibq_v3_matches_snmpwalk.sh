#!/usr/bin/env bash
# Walks one subtree of net-snmp's snmpd with mibq -v 3 and with net-snmp's
# snmpwalk -v3 as each of the agents fixture's SNMPv3 users (every security
# level and protocol pair) and compares them value for value; prints one
# line per user and exits non-zero when any differs. MIBQ may be a command
# with arguments (a Wine wrapper and mibq.exe). A protocol the system's
# crypto lacks must be refused as such (SHA-224 under Windows' CNG).
#   mibq_v3_matches_snmpwalk.sh ADDRESS PORT ROOT MIBQ...
set -uo pipefail
address=$1 port=$2 root=$3
shift 3
mibq=("$@")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

users=("v3noauth noAuthNoPriv")
for auth in MD5 SHA SHA-224 SHA-256 SHA-384 SHA-512; do
  name=v3$(echo "$auth" | tr -d '-' | tr 'A-Z' 'a-z')
  users+=("$name authNoPriv $auth" "${name}aes authPriv $auth")
done

# mibq's "OID TYPE VALUE" lines in net-snmp's numeric quick form. sysUpTime
# moves between the two walks and is compared by name only.
quick() {
  sed '$d' | while IFS=' ' read -r oid type value; do
    case $type in
      typeOctetString) printf '.%s "%s"\n' "$oid" "$value" ;;
      typeObjectIdentifier) printf '.%s .%s\n' "$oid" "$value" ;;
      *) printf '.%s %s\n' "$oid" "$value" ;;
    esac
  done | sed 's/^\(\.1\.3\.6\.1\.2\.1\.1\.3\.0\) .*/\1/'
}

status=0
for entry in "${users[@]}"; do
  read -r user level auth <<<"$entry"
  args=(-v 3 -u "$user" -l "$level")
  [ "$level" = noAuthNoPriv ] || args+=(-a "$auth" -A lumet-auth-pass)
  [ "$level" = authPriv ] && args+=(-x AES -X lumet-priv-pass)
  LUMET_SNMP_PORT=$port "${mibq[@]}" "${args[@]}" "$address" walk "$root" >"$work/ours.raw" 2>"$work/ours.err"
  summary=$(tail -1 "$work/ours.raw" | tr -d '\r')
  if [ "$auth" = SHA-224 ] && grep -q "SHA-224 on Windows" "$work/ours.err"; then
    echo "$user ($level $auth): refused, the system's crypto has no SHA-224"
    continue
  fi
  if ! grep -q '^count=[1-9][0-9]* error=0 ' <<<"$summary"; then
    echo "$user ($level $auth): mibq failed: $summary $(cat "$work/ours.err")"
    status=1
    continue
  fi
  tr -d '\r' <"$work/ours.raw" | quick >"$work/ours"
  MIBS="" snmpwalk "${args[@]}" -Oqnte "$address:$port" "$root" 2>&1 |
    sed 's/^\(\.1\.3\.6\.1\.2\.1\.1\.3\.0\) .*/\1/' >"$work/theirs"
  if diff -u "$work/theirs" "$work/ours" >"$work/diff"; then
    echo "$user ($level ${auth:-}): $(wc -l <"$work/ours") values, the same as snmpwalk -v3"
  else
    echo "$user ($level $auth): differs from snmpwalk -v3:"
    cat "$work/diff"
    status=1
  fi
done
exit $status
