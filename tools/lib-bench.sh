# Shared by the benchmark scripts (sourced): a Wine harness and simulated
# printers of the benchmark's own, stopped again when the script ends, and
# the environment its Windows programs run in.
#
#   bench_start STATE PORT     sets $wine; exports WINEPREFIX, DISPLAY,
#                              LUMET_SNMP_PORT and the Wine settings
bench_start() {
  local state=$1 port=$2
  bench_state=$state
  trap bench_stop EXIT
  "$root/tests/wine/harness.sh" start "$state/wine" >/dev/null
  "$root/tools/printer-sim.sh" start --state "$state/printers" --port "$port" >/dev/null
  export WINEPREFIX=$state/wine/prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
  DISPLAY=":$(cat "$state/wine/display")"
  export DISPLAY LUMET_SNMP_PORT=$port
  wine=wine
  [ -x /usr/lib/wine/wine64 ] && wine=/usr/lib/wine/wine64
  return 0
}

bench_stop() {
  "$root/tools/printer-sim.sh" stop --state "$bench_state/printers" >/dev/null 2>&1 || true
  "$root/tests/wine/harness.sh" stop "$bench_state/wine" >/dev/null 2>&1 || true
}
