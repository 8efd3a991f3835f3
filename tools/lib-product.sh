# The whole product on a simulated network, step by step: shared by the demo
# (tools/demo.sh) and the end-to-end test (tests/e2e/product_test.sh), which
# run the same scenario; sourced after lib-process.sh and lib-wine.sh.
#
# The caller sets, before product_init:
#   root    the source tree
#   bin     the Windows build's bin folder
#   state   a folder of the run's own (printers, station, logs)
#   port    a UDP port of the run's own: the simulated printers, the
#           management station and Mapwick's trap listener all use it
# and exports WINEPREFIX, DISPLAY and the Wine settings; the prefix exists
# (prepare_prefix) and its wineserver runs.
#
# The network (addresses on the loopback net, tests/data/printers):
#   127.0.0.11-19  simulated printers and hosts (tools/printer-sim.sh)
#   127.0.0.31     the management station: snmptrapd, whose events go to
#                  the map platform's event browser (tools/station-events.py)
#   127.0.0.1      Mapwick's trap listener, where the printers send alerts
#                  (Wine binds any other loopback address as 0.0.0.0, which
#                  would collide with the printers' port)
#   127.0.0.99     an address where nothing answers
#   IPX 1A:00A0C9123456, routed by the gateway library to 127.0.0.15

product_station=127.0.0.31
product_listener=127.0.0.1
product_pipe=lumet-demo
product_map=Demo
product_ipx=1A:00A0C9123456

product_init() {
  product_log=$state/product.log
  : >"$product_log"
  product_c=$WINEPREFIX/drive_c
  product_trace=$product_c/Lumet/MainTrace1.log
  product_store=$product_c/OpenView/databases/openview/mapdb/$product_map/map.store
  product_mapinfo=$product_c/Lumet/MapInfo/$product_map.map
  product_traps=$state/station/traps.log
  product_forwarded=$state/station/events.log
  # What every program of the product sees (Mapwick inherits it from the
  # platform, Vigilo from Mapwick).
  export LUMET_SNMP_PORT=$port LUMET_TRAP_PORT=$port LUMET_TRAP_LISTEN=$product_listener:$port
  export LUMET_KESTREL_ROUTES="Z:$state/routes.txt" WINEPATH='C:\OpenView\bin'
  printf '# IPX printers of the demo network\n%s = 127.0.0.15\n' "$product_ipx" >"$state/routes.txt"
}

# The Wine prefix of a run ($state/prefix), quiet, and its programs' log.
product_env() {
  export WINEPREFIX=$state/prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
  log=$state/wine.log
  : >"$log"
}

# For runs nobody watches: a virtual display of the run's own and the
# prefix made ready on it; product_teardown stops everything the run
# started. Both use $log (the Wine programs' log).
product_headless_start() {
  stop_wine "$log"
  stop_xvfb "$state"
  start_xvfb "$state" "$log" || return 1
  DISPLAY=:$(cat "$state/display")
  export DISPLAY
  prepare_prefix "$DISPLAY" "$log" unmanaged
}
product_teardown() {
  set +e
  product_stop
  stop_wine "$log"
  stop_xvfb "$state"
}

product_run() { "${wine_cmd[@]}" "$@" </dev/null; }
product_ctl() { product_run "$product_c/OpenView/bin/ovwctl.exe" --pipe "$product_pipe" "$@" 2>&1 | tr -d '\r'; }

# The product's installation: the installation step (registry, install
# folder), the programs in the install folder and the map platform in its
# own, as their installers would put them.
product_install() {
  product_run "$bin/lumet-setup.exe" '/dir:C:\Lumet' /maintrace '/pathname:C:\OpenView' \
    /control:Trap_Accept=1 /control:Write_Event=1 /control:Polling_Time=1 | tr -d '\r' >>"$product_log"
  mkdir -p "$product_c/OpenView/bin"
  cp "$bin/Mapwick.exe" "$bin/Vigilo.exe" "$bin/kestrel.dll" "$product_c/Lumet/"
  cp "$bin/ovw.exe" "$bin/ovwctl.exe" "$bin/ovw.dll" "$bin/ovsnmp.dll" "$product_c/OpenView/bin/"
  rm -f "$product_trace" "$product_mapinfo"
}

# A map made afresh with the platform alone: product_make_map NODES, where
# the function NODES adds the submaps and nodes (product_ctl,
# product_add_node). product_node_LABEL holds each node's object id.
product_make_map() {
  # Started as a command, not through a function: bash would leave its saved
  # descriptors (the caller's output) open in a function's background copy.
  "${wine_cmd[@]}" "$product_c/OpenView/bin/ovw.exe" --headless --no-app --pipe "$product_pipe" \
    </dev/null >>"$product_log" 2>&1 &
  local platform=$! i
  for i in $(seq 50); do
    product_ctl maps >/dev/null 2>&1 && break
    sleep 0.2
  done
  product_ctl delete "$product_map" >/dev/null 2>&1 || true
  product_ctl create "$product_map" >>"$product_log"
  product_ctl open "$product_map" >>"$product_log"
  "$1"
  product_ctl end-session >>"$product_log"
  wait "$platform" || true
}

# The demo map: three submaps with the maker's printers of each kind, a
# printer behind the maker's external interface, an IPX printer, other
# makers' printers, hosts and a silent address.
product_demo_nodes() {
  local print_room branch
  print_room=$(product_ctl add-submap "Print room") || return 1
  branch=$(product_ctl add-submap "Branch office") || return 1
  product_add_node 1 laser-hq "lan0 up 127.0.0.11" ip snmp
  product_add_node 1 inkjet-hq "lan0 up 127.0.0.12" ip snmp
  product_add_node 1 fileserver "lan0 up 127.0.0.18" ip snmp
  product_add_node 1 old-plotter "lan0 up 127.0.0.99" ip snmp
  product_add_node "$print_room" impact-stores "lan0 up 127.0.0.13" ip snmp
  product_add_node "$print_room" tandem "lan0 up 127.0.0.19" ip snmp
  product_add_node "$print_room" laser-other "lan0 up 127.0.0.16" ip snmp
  product_add_node "$print_room" mixed-case "lan0 up 127.0.0.17" ip snmp
  product_add_node "$branch" xeth-branch "lan0 up 127.0.0.14" ip snmp
  product_add_node "$branch" ipx-branch "ipx0 up 0 0 $product_ipx" ipx snmp
}

product_add_node() {  # SUBMAP LABEL INTERFACES KINDS...
  local submap=$1 label=$2 interfaces=$3 ids
  shift 3
  ids=$(product_ctl add-node "$submap" "$label" "$label" 2 "$interfaces" "$@") || { echo "$ids" >&2; return 1; }
  printf -v "product_node_${label//-/_}" '%s' "${ids%% *}"
}

product_start_printers() {  # [printer-sim options]
  "$root/tools/printer-sim.sh" start --state "$state/printers" --port "$port" "$@"
}

# snmptrapd as the management station: everything to its log, the plug-in's
# events also to the platform's event browser.
product_start_station() {
  mkdir -p "$state/station"
  : >"$product_traps"
  : >"$product_forwarded"
  cat >"$state/station/snmptrapd.conf" <<CONF
disableAuthorization yes
# Room for the plug-in's events of a whole cycle while each one waits for
# its handler (the kernel caps it at net.core.rmem_max).
[snmp] serverRecvBuf 4194304
traphandle default $root/tools/station-events.py --wine "${wine_cmd[*]}" --ovwctl $product_c/OpenView/bin/ovwctl.exe --pipe $product_pipe --log $product_forwarded
CONF
  SNMP_PERSISTENT_DIR="$state/station" MIBS="" setsid /usr/sbin/snmptrapd -f -C -On \
    -c "$state/station/snmptrapd.conf" -Lf "$product_traps" "udp:$product_station:$port" \
    </dev/null >/dev/null 2>&1 &
  echo $! >"$state/station/snmptrapd.pid"
  local i
  for i in $(seq 50); do
    grep -q "NET-SNMP version" "$product_traps" 2>/dev/null && return 0
    sleep 0.1
  done
  echo "the station's snmptrapd did not start at $product_station:$port" >&2
  return 1
}

# The map platform with the demo map open, windows unless "headless": it
# starts Mapwick from the install folder.
product_start_platform() {
  local headless=()
  [ "${1:-}" = headless ] && headless=(--headless)
  "${wine_cmd[@]}" "$product_c/OpenView/bin/ovw.exe" "${headless[@]}" --pipe "$product_pipe" --map "$product_map" \
    --station "$product_station" </dev/null >>"$product_log" 2>&1 &
  product_platform=$!
}

# The Linux process of a program of this prefix (a pattern of its command
# line): other prefixes may run the same programs.
product_pid() {
  local pid
  for pid in $(pgrep -f "$1"); do
    if tr '\0' '\n' <"/proc/$pid/environ" 2>/dev/null | grep -qxF "WINEPREFIX=$WINEPREFIX"; then
      echo "$pid"
      return 0
    fi
  done
  return 1
}

# Whether a process runs (an ended child not yet waited for does not).
product_alive() {
  kill -0 "$1" 2>/dev/null && [ "$(awk '{ print $3 }' "/proc/$1/stat" 2>/dev/null)" != Z ]
}

product_stop() {
  set +e
  if [ -n "${product_platform:-}" ] && product_alive "$product_platform"; then
    product_ctl end-session >/dev/null 2>&1
    local i
    for i in $(seq 50); do
      product_alive "$product_platform" || break
      sleep 0.2
    done
  fi
  stop_pidfile "$state/station/snmptrapd.pid"
  "$root/tools/printer-sim.sh" stop --state "$state/printers" >/dev/null 2>&1
}

# Polling cycles Mapwick has finished (each ends in the interval's wait).
product_cycles() { grep -c "CThreadPolling::waitInterval()" "$product_trace" 2>/dev/null || true; }

# product_wait SECONDS COMMAND...: until the command succeeds.
product_wait() {
  local deadline=$((SECONDS + $1))
  shift
  until "$@"; do
    [ $SECONDS -ge $deadline ] && return 1
    sleep 0.5
  done
}

product_traced() { grep -qF -- "$1" "$product_trace" 2>/dev/null; }

# The open map's symbol of an object, as the platform dumps it.
product_symbol() { product_ctl dump | grep -E "object $1( |$)" | head -1; }
product_status_of() { product_symbol "$1" | sed -n 's/.* status \([0-9]*\).*/\1/p'; }
product_has_status() { [ "$(product_status_of "$1")" = "$2" ]; }

# An alert appears on a simulated printer and the printer says so: a
# critical paper jam in its alert table, then a v1 printer alert trap from
# its address to Mapwick's listener.
product_raise_alert() {  # HOST INDEX TEXT [ADDRESS [notrap]]
  local host=$1 index=$2 text=$3 address=${4:-127.0.0.$1} row=1.3.6.1.2.1.43.18.1.1
  "$root/tools/printer-sim.sh" alert --state "$state/printers" "$host" add 1 "$index" 3 8 1 8 "$text"
  [ "${5:-}" = notrap ] && return 0
  MIBS="" snmptrap -v1 -c vestry "$product_listener:$port" 1.3.6.1.2.1.43.18.2 "$address" 6 1 0 \
    "$row.2.1.$index" i 3 "$row.4.1.$index" i 8 "$row.5.1.$index" i 1 "$row.7.1.$index" i 8
}

product_events() { product_ctl events; }

# Datagrams the kernel dropped at the station's socket (its buffer was full).
product_station_drops() {
  ss -uamnH "src $product_station:$port" 2>/dev/null | grep -o 'd[0-9]*)' | tr -dc 0-9 || true
}

# The map store's file (map.store) as the platform holds the map now: while
# the platform runs, its latest changes are in map.journal beside it, and a
# dump folds them into map.store first. (A platform that ended by itself
# folded them as it ended.)
product_store_text() {
  product_ctl dump >/dev/null 2>&1 || true
  cat "$product_store"
}

# The status window's contents as a person reads them (windump's tree).
product_vigilo_tree() { product_run "$bin/windump.exe" --title "Printer Details" "$@" 2>/dev/null | tr -d '\r'; }

# product_shot TITLE FILE.png: a screenshot of a window.
product_shot() {
  local title=$1 png=$2
  product_run "$bin/windump.exe" --title "$title" --shot "Z:${png%.png}.bmp" --raise >/dev/null 2>&1 || true
  if [ -s "${png%.png}.bmp" ] && convert "${png%.png}.bmp" "$png" 2>>"${product_log:-/dev/null}"; then
    rm -f "${png%.png}.bmp"
    return 0
  fi
  return 1
}
