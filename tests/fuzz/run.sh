#!/usr/bin/env bash
# Builds the libFuzzer targets of the decoders that read what comes from
# outside with clang-14 (AddressSanitizer and UndefinedBehaviorSanitizer on)
# and runs each for a while on a seed corpus of real encodings:
#   decode_message_fuzz   the SNMP message decoder (every datagram a session takes)
#   decode_v3_fuzz        the SNMPv3 message decoder: read, MAC, decryption with a fixed key
#   gateway_packet_fuzz   the gateway library's response-packet parser
#   ber_reader_fuzz       CBerReader, which decodes the gateway's values
#   text_forms_fuzz       identifiers, IP and IPX addresses, endpoints, IPX route tables
#   command_line_fuzz     Vigilo's command line: tokens, options, address
#   map_info_fuzz         the registered-printer tables as the map info file holds them
#   map_store_fuzz        the map platform's store file
#   map_journal_fuzz      the map platform's journal: a change's records, its line, a whole journal
#   platform_wire_fuzz    the frames the map platform reads from its pipe, answered as calls
#   mib_request_fuzz      CMibRequest's get, walk and set over both transports,
#                         the network replaced by answers from the input
# Prints the executions per target and exits non-zero when a fuzzer found a
# crash (the input is kept in the build folder). tests/fuzz/corpus/ keeps,
# per target, the minimised corpus of long runs, read as seeds.
#   tests/fuzz/run.sh [SECONDS] [BUILD_DIR]
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
seconds=${1:-${LUMET_FUZZ_SECONDS:-25}}
build=$(realpath -m "${2:-$root/build/fuzz}")
ovsnmp=$root/platform/ovsnmp
kestrel=$root/platform/kestrel
snmp=$root/snmp
vigilo=$root/status
ber=$root/leaf
common=$root/common
plugin=$root/plugin
ovw=$root/platform/ovw
fuzz=$root/tests/fuzz
mkdir -p "$build/crashes"

# build NAME SOURCE... : the target, rebuilt when a source or header changed.
build() {
  local name=$1; shift
  local target=$build/$name
  local sources=("$fuzz/$name.cpp" "$@")
  if [ ! -x "$target" ] ||
     [ -n "$(find "${sources[@]}" "$ber"/*.h "$ovsnmp"/*.h "$kestrel"/*.h "$snmp"/*.h "$common"/*.h "$vigilo"/*.h "$plugin"/*.h "$ovw"/*.h "$fuzz"/*.h \
          -newer "$target" 2>/dev/null)" ]; then
    clang++-14 -std=c++20 -g -O1 -Wall -Wextra -Werror -fsanitize=fuzzer,address,undefined \
      -fno-sanitize-recover=undefined -I"$ber" -I"$ovsnmp" -I"$kestrel" -I"$snmp" -I"$common" -I"$common/keys" -I"$vigilo" -I"$plugin" -I"$ovw" "${sources[@]}" -o "$target"
  fi
}

build decode_message_fuzz "$ber/Ber.cpp" "$ber/TextForms.cpp" "$ovsnmp/Pdu.cpp" "$ovsnmp/SnmpMessage.cpp" \
  "$ovsnmp/Notification.cpp"
# OpenSSL's libcrypto natively, as the library's crypto seam.
build decode_v3_fuzz "$ber/Ber.cpp" "$ber/TextForms.cpp" "$ovsnmp/Pdu.cpp" "$ovsnmp/SnmpMessage.cpp" \
  "$ovsnmp/Usm.cpp" "$ovsnmp/CryptoOpenSsl.cpp" -lcrypto
build gateway_packet_fuzz "$kestrel/GatewayPacket.cpp" "$ber/Ber.cpp" "$ber/TextForms.cpp" \
  "$snmp/BerReader.cpp" "$snmp/MibValue.cpp" "$snmp/ObjectId.cpp" "$snmp/AddressNet.cpp"
build ber_reader_fuzz "$ber/Ber.cpp" "$ber/TextForms.cpp" "$snmp/BerReader.cpp" "$snmp/MibValue.cpp" "$snmp/ObjectId.cpp" \
  "$snmp/AddressNet.cpp"
build text_forms_fuzz "$ber/Ber.cpp" "$ber/TextForms.cpp" "$snmp/AddressNet.cpp" "$snmp/ObjectId.cpp" \
  "$kestrel/IpxRoutes.cpp" "$ovsnmp/UdpSocketCommon.cpp"
build command_line_fuzz "$vigilo/CommandLine.cpp" "$snmp/AddressNet.cpp" "$snmp/ObjectId.cpp" "$ber/TextForms.cpp"
build map_info_fuzz "$plugin/Archive.cpp" "$plugin/RegisteredTables.cpp" "$plugin/MapInfoDoc.cpp"
build map_store_fuzz "$ovw/MapStore.cpp"
build map_journal_fuzz "$ovw/MapStore.cpp" "$ovw/MapJournal.cpp"
build platform_wire_fuzz "$ovw/Wire.cpp" "$ovw/Platform.cpp" "$ovw/MapStore.cpp" "$ovw/MapJournal.cpp"
# The socket is the fake agent of FuzzUdpSocket.cpp, in place of UdpSocketPosix.cpp.
build mib_request_fuzz "$fuzz/FuzzUdpSocket.cpp" "$ber/Ber.cpp" "$ber/TextForms.cpp" "$ber/Sync.cpp" "$ovsnmp/Pdu.cpp" \
  "$ovsnmp/SnmpMessage.cpp" "$ovsnmp/Session.cpp" "$ovsnmp/Engine.cpp" "$ovsnmp/UdpSocketCommon.cpp" "$ovsnmp/OVsnmp.cpp" \
  "$ovsnmp/EventSession.cpp" "$ovsnmp/Notification.cpp" "$ovsnmp/SessionV3.cpp" "$ovsnmp/Usm.cpp" \
  "$ovsnmp/CryptoOpenSsl.cpp" -lcrypto \
  "$kestrel/GatewayPacket.cpp" "$kestrel/IpxRoutes.cpp" "$kestrel/Kestrel.cpp" "$snmp/AddressNet.cpp" \
  "$snmp/ObjectId.cpp" "$snmp/MibValue.cpp" "$snmp/MibRequest.cpp" "$snmp/MibRequestPlatform.cpp" \
  "$snmp/MibRequestGateway.cpp" "$snmp/BerReader.cpp" "$common/Trace.cpp"
build engine_receive_fuzz "$ber/Ber.cpp" "$ber/TextForms.cpp" "$ber/Sync.cpp" "$ovsnmp/Pdu.cpp" \
  "$ovsnmp/SnmpMessage.cpp" "$ovsnmp/Session.cpp" "$ovsnmp/Engine.cpp" "$ovsnmp/UdpSocketCommon.cpp" \
  "$ovsnmp/UdpSocketPosix.cpp" "$ovsnmp/OVsnmp.cpp" "$ovsnmp/EventSession.cpp" "$ovsnmp/Notification.cpp" \
  "$ovsnmp/SessionV3.cpp" "$ovsnmp/Usm.cpp" "$ovsnmp/CryptoOpenSsl.cpp" -lcrypto

# Seeds: real messages of every kind the decoder meets (a get-next as
# net-snmp sends it, responses with every value type, an error response,
# long lengths, both trap layouts, a walk's answer with many rows), and
# single values as the gateway hands them out; texts of every form; for the
# request layer, a get answered well over each transport, a walk of 3 rows
# and one of a 33-row table (one answer repeated) over each, and a set
# answered with an error status naming variable 2 (input format in
# mib_request_fuzz.cpp and FuzzUdpSocket.cpp).
mkdir -p "$build/corpus/decode_message" "$build/corpus/decode_v3" "$build/corpus/gateway_packet" "$build/corpus/ber_reader" \
  "$build/corpus/text_forms" "$build/corpus/mib_request" "$build/corpus/command_line" "$build/corpus/map_info" "$build/corpus/map_store" "$build/corpus/map_journal" "$build/corpus/platform_wire" "$build/corpus/engine_receive"
/usr/bin/python3 - "$build/corpus" <<'PY'
import os, sys, zlib
out = sys.argv[1]

def journal_line(n, records):  # as MapJournal.cpp writes it
    line = b"change %d " % n + records
    return line + b" check %08x\n" % zlib.crc32(line)

def tlv(tag, body):
    n = len(body)
    if n < 0x80:
        head = bytes([n])
    else:
        b = n.to_bytes((n.bit_length() + 7) // 8, "big")
        head = bytes([0x80 | len(b)]) + b
    return bytes([tag]) + head + body

def integer(n, tag=0x02):
    return tlv(tag, n.to_bytes(max(1, (n.bit_length() + 8) // 8), "big", signed=True))

def unsigned(n, tag):
    return tlv(tag, n.to_bytes(max(1, (n.bit_length() + 8) // 8), "big"))

def oid(text, tag=0x06):
    arcs = [int(x) for x in text.split(".")]
    body = bytearray()
    for i, a in enumerate([arcs[0] * 40 + arcs[1]] + arcs[2:]):
        chunk = [a & 0x7F]
        a >>= 7
        while a:
            chunk.append(0x80 | (a & 0x7F))
            a >>= 7
        body += bytes(reversed(chunk))
    return tlv(tag, bytes(body))

def message(version, community, pdu_tag, fields, varbinds):
    vbl = tlv(0x30, b"".join(tlv(0x30, oid(n) + v) for n, v in varbinds))
    return tlv(0x30, integer(version) + tlv(0x04, community) + tlv(pdu_tag, b"".join(fields) + vbl))

typed = [
    ("1.3.6.1.9.1", integer(-70000)), ("1.3.6.1.9.2", tlv(0x04, b"ORVAN LP-9800C")),
    ("1.3.6.1.9.3", tlv(0x03, b"\x00\xa0")), ("1.3.6.1.9.4", tlv(0x05, b"")),
    ("1.3.6.1.9.5", tlv(0x40, bytes([127, 0, 0, 11]))), ("1.3.6.1.9.6", unsigned(4294967295, 0x41)),
    ("1.3.6.1.9.7", unsigned(10, 0x42)), ("1.3.6.1.9.8", unsigned(8650400, 0x43)),
    ("1.3.6.1.9.9", tlv(0x44, b"\x9f\x78\x04\x42\xf6\x00\x00")),
    ("1.3.6.1.9.10", unsigned((1 << 40) + 5, 0x46)), ("1.3.6.1.9.11", oid("1.3.6.1.4.1.32473.1.2.1.7.69")),
    ("1.3.6.1.9.12", tlv(0x80, b"")), ("1.3.6.1.9.13", tlv(0x81, b"")), ("1.3.6.1.9.14", tlv(0x82, b""))]
seeds = {
    "decode_message": {
        "getnext": message(0, b"vestry", 0xA1, [integer(0x66A179), integer(0), integer(0)],
                           [("1.3.6.1.2.1.43.18.1.1.2.1.5", tlv(0x05, b""))]),
        "response-types": message(1, b"public", 0xA2, [integer(7), integer(0), integer(0)], typed),
        "error": message(0, b"public", 0xA2, [integer(99), integer(2), integer(2)],
                         [("1.3.6.1.2.1.1.1.0", tlv(0x05, b"")), ("1.3.6.1.2.1.1.9.0", tlv(0x05, b""))]),
        "long": message(0, b"public", 0xA2, [integer(1), integer(0), integer(0)],
                        [("1.3.6.1.2.1.43.18.1.1.8.1.%d" % i, tlv(0x04, b"x" * 150)) for i in range(3)]),
        "trap-v1": tlv(0x30, integer(0) + tlv(0x04, b"public") + tlv(0xA4,
            oid("1.3.6.1.2.1.43") + tlv(0x40, bytes([127, 0, 0, 11])) + integer(6) + integer(1) +
            unsigned(8700001, 0x43) + tlv(0x30, tlv(0x30, oid("1.3.6.1.2.1.43.18.1.1.7.1.2") + integer(808))))),
        "trap-v2": message(1, b"public", 0xA7, [integer(5), integer(0), integer(0)], [
            ("1.3.6.1.2.1.1.3.0", unsigned(42, 0x43)), ("1.3.6.1.6.3.1.1.4.1.0", oid("1.3.6.1.2.1.43.18.2.0.1")),
            ("1.3.6.1.2.1.43.18.1.1.2.1.2", integer(4))]),
    },
    "gateway_packet": {
        "get": message(0, b"vestry", 0xA2, [integer(0), integer(0), integer(0)],
                       [("1.3.6.1.2.1.25.3.2.1.3.1", tlv(0x04, b"ORVAN LP-9800C"))]),
        "types": message(0, b"public", 0xA2, [integer(7), integer(0), integer(0)], typed),
        "walk": message(0, b"vestry", 0xA2, [integer(0), integer(0), integer(0)],
                        [("1.3.6.1.2.1.43.18.1.1.%d.1.%d" % (c, r), integer(c * r) if c < 8 else tlv(0x04, b"Tray %d" % r))
                         for c in range(2, 10) for r in (2, 5, 7)]),
        "empty": message(0, b"vestry", 0xA2, [integer(0), integer(0), integer(0)], []),
    },
    "ber_reader": {
        "integer": integer(-2), "counter-max": tlv(0x41, b"\x00\xff\xff\xff\xff"),
        "integer-5": tlv(0x02, b"\x00\xff\xff\xff\xff"), "gauge": unsigned(80, 0x42),
        "ticks": unsigned(8650400, 0x43), "string": tlv(0x04, b"ORVAN LP-9800C"),
        "string-long": tlv(0x04, b"y" * 300), "null": tlv(0x05, b""),
        "oid": oid("1.3.6.1.4.1.32473.1.2.1.7.4294967295"), "oid-zero": oid("0.0"),
        "ip": tlv(0x40, bytes([127, 0, 0, 11])), "opaque": tlv(0x44, b"\x9f\x78"),
    },
    "command_line": {
        "mapwick": b" /G /C rivod /H 1 /AD 1A:00A0C9123456", "lower": b"/h 2 /c public 192.168.001.020",
        "quoted": b"/c \"my community\" '10.0.0.1'", "unknown": b"10.0.0.1 /X", "last": b"10.0.0.1 /H",
    },
    # Map info file fields 2 to 5: stamp, then the submap, device and
    # marking-technology tables as counted pairs (a long count among them).
    "map_info": {
        "file": (1).to_bytes(4, "little") + (7).to_bytes(4, "little") + b"\x01\x00" + (3).to_bytes(4, "little")
                + (0).to_bytes(4, "little") + b"\x01\x00" + (0x12345678).to_bytes(4, "little")
                + (0x80000002).to_bytes(4, "little") + b"\x01\x00" + (0x25678).to_bytes(4, "little")
                + (4).to_bytes(4, "little"),
        "long-count": (1).to_bytes(4, "little") + (1).to_bytes(4, "little") + b"\xff\xff" + (2).to_bytes(4, "little")
                      + bytes(16) + b"\x00\x00\x00\x00",
        "empty": (1).to_bytes(4, "little") + bytes(4) + bytes(6),
        "version-2": (2).to_bytes(4, "little") + bytes(4) + bytes(6),
    },
    "platform_wire": {
        "call": bytes([11, 0, 0, 0, 3, 0, 1, 0, 0, 0]) + b"i" + (5).to_bytes(4, "little"),
        "items": (28).to_bytes(4, "little") + bytes([2, 1]) + (7).to_bytes(4, "little")
                 + b"s" + (4).to_bytes(4, "little") + b"Map1" + b"l" + (2).to_bytes(4, "little")
                 + (1).to_bytes(4, "little") + (0xFFFFFFFF).to_bytes(4, "little"),
        "empty": bytes([6, 0, 0, 0, 0, 0, 0, 0, 0, 0]),
        "set-type": (22).to_bytes(4, "little") + (29).to_bytes(2, "little") + (9).to_bytes(4, "little")
                    + b"i" + (3).to_bytes(4, "little") + b"s" + (6).to_bytes(4, "little") + b"Device",
        "list-symbols": (16).to_bytes(4, "little") + (22).to_bytes(2, "little") + (4).to_bytes(4, "little")
                        + b"i" + (1).to_bytes(4, "little") + b"s" + (0).to_bytes(4, "little"),
    },
    "map_store": {
        "map": b"# a map\nmap \"Default Map\" stamp 12345 access 2\nsubmap 1 flags 0x100 \"Root\"\nobject 10\n"
               b"field 10 \"isNode\" bool true\nfield 10 \"IP Status\" enum 2\n"
               b"field 10 \"IP Hostname\" text \"laser\"\n"
               b"field 10 \"TopM Interface List\" list \"IP 127.0.0.11\" \"IPX 1A:00A0C9123456\"\n"
               b"symbol 100 submap 1 object 10 label \"la\\tser\" source 0 status 4 type \"Printer:Laser\" "
               b"behavior 2 \"Mapwick\" \"Detail\" apps \"Mapwick\" \"IP Map\"\n",
        "read-only": b"map \"M\" stamp 0 access 1\r\n",
    },
    # A change's records (each record kind, deletions, escapes), and a
    # journal of two lines as the platform writes them, the last cut short.
    "map_journal": {
        "records": b"submap 5 flags 0x80 \"S \\\"5\\\"\" object 6 field 6 \"IP Hostname\" text \"laser\" "
                   b"field 6 \"TopM Interface List\" list \"a\" \"b\" field 6 \"isIP\" bool true "
                   b"field 6 \"IP Status\" enum -2 symbol 7 submap 5 object 6 label \"la\\tser\" source 1 "
                   b"status 4 type \"Device:OrvanPage\" behavior 2 \"Mapwick\" \"Detail\" apps \"Mapwick\"",
        "deletions": b"delete symbol 3 delete object 2 delete submap 1",
        "journal": journal_line(1, b"submap 5 flags 0x0 \"S\"") + journal_line(2, b"delete symbol 3")
                   + b"change 3 delete sub",
    },
    "text_forms": {
        "oid": b"1.3.6.1.2.1.25.3.2.1.3.1", "oid-spaces": b" .1.3 6..1\t", "ip": b" 192.168.1.20 ",
        "endpoint": b"127.0.0.11:16161", "ipx": b"1A:00A0C9123456", "ipx-space": b"1a 00a0c9123456",
        "ipx-joined": b"0000BEEF0080ABCDEF01",
        "routes": b"# IPX address  agent\n1A:00A0C9123456 = 127.0.0.11  # laser\n0:000000000000=127.0.0.12:161\n",
    },
}
# Request-layer inputs: OP MODE FLAGS, the values, then the agent's answers.
def answer(status, index, variables):
    return bytes([0, status, index, len(variables)]) + b"".join(variables)

def repeated(r, status, index, variables):  # answers 2 * (r + 1)^2 requests
    return bytes([6, r]) + answer(status, index, variables)[1:]

def variable(h, extra=b"", value=b""):
    return bytes([h]) + extra + bytes([len(value)]) + value

INT, STR, NUL = 0 << 2, 1 << 2, 2 << 2  # value tags; name: | 0 as asked, | 1 one sub-identifier more,
                                         # | 2 the last sub-identifier raised
got = answer(0, 0, [variable(INT, value=b"\x05")])
rows = b"".join(answer(0, 0, [variable(STR | 1, b"\x01", b"Tray %d" % i)]) for i in range(3)) + \
    answer(2, 1, [variable(NUL)])
table = answer(0, 0, [variable(INT | 1, b"\x01", b"\x03")]) + \
    repeated(3, 0, 0, [variable(INT | 2, b"\x01", b"\x03")]) + answer(2, 1, [variable(NUL)])
seeds["mib_request"] = {
    "get": bytes([0, 0, 0, 2, 2, 1]) + got,
    "get-gateway": bytes([0, 1, 0x08, 2, 2, 1]) + got,
    "walk": bytes([1, 0, 0, 1, 2]) + rows,
    "walk-gateway": bytes([1, 1, 0x08, 1, 2]) + rows,
    "walk-table": bytes([1, 0, 0, 1, 2]) + table,
    "walk-table-gateway": bytes([1, 1, 0x08, 1, 2]) + table,
    "set": bytes([2, 0, 2]) + b"".join(bytes([1, s, 0, 0, 0, 7]) for s in (2, 3, 4)) +
        answer(3, 2, [variable(INT, value=b"\x07")] * 3) + answer(0, 0, [variable(INT, value=b"\x07")] * 2),
    # Agents that once fooled the request layer: a get answered with an
    # error and two variables for ever, a set whose refusal echoes another
    # value, answers repeating a variable, a gateway walk of 2178 rows.
    "get-endless": bytes.fromhex("0000000006ff02010208000800"),
    "set-agent-value": bytes.fromhex("02000101020000000701030000000700030202000109000107"),
    "get-count-duplicate": bytes.fromhex("0000000000000002000105000105"),
    "set-count-duplicate": bytes.fromhex("020000000000000700000002000107000107"),
    "walk-gateway-rows": bytes.fromhex("010108000000000101010105062000000102010105000201010800"),
}
# Shared socket: three requests, two of one agent wanting strays; each
# answered, one with a wrong id first and one twice; the clock past the
# time-outs between.
seeds["engine_receive"] = {
    "answers": bytes([2]) + bytes([0, 0, 1, 0, 0x11]) + bytes([0, 0, 2, 0, 0x11]) + bytes([0, 0, 3, 0, 0x02]) +
        bytes([0x40, 5, 0, 0, 0x40, 0, 0, 0, 0x85, 0x41, 0, 0, 0, 0x41, 0, 0, 0, 0x42, 0, 9, 0x30, 0x8A]),
    "garbage": bytes([1, 0, 0, 0, 7, 0x10, 0x00, 0, 3, 0x30, 0x01, 0x02, 0xFF, 0x40, 0, 0, 0]),
}
# SNMPv3: discovery's report, a plain response, and messages that claim a
# MAC and encryption (their bytes are not what the fixed keys give, so they
# reach the decryption and open to garbage or nothing).
def v3(msgid, flags, engine, user, auth, priv, data, boots=3, time=4000):
    glob = tlv(0x30, integer(msgid) + integer(65507) + tlv(0x04, bytes([flags])) + integer(3))
    params = tlv(0x30, tlv(0x04, engine) + integer(boots) + integer(time) + tlv(0x04, user) + tlv(0x04, auth) +
                 tlv(0x04, priv))
    return tlv(0x30, integer(3) + glob + tlv(0x04, params) + data)
def scoped(engine, pdu_tag, fields, varbinds):
    vbl = tlv(0x30, b"".join(tlv(0x30, oid(n) + v) for n, v in varbinds))
    return tlv(0x30, tlv(0x04, engine) + tlv(0x04, b"") + tlv(pdu_tag, b"".join(fields) + vbl))
engine = bytes.fromhex("80001f8880aabbccdd")
rsp = scoped(engine, 0xA2, [integer(77), integer(0), integer(0)], [("1.3.6.1.2.1.1.5.0", tlv(0x04, b"printer"))])
seeds["decode_v3"] = {
    "discovery-report": v3(5, 0, engine, b"", b"", b"",
                           scoped(engine, 0xA8, [integer(5), integer(0), integer(0)],
                                  [("1.3.6.1.6.3.15.1.1.4.0", unsigned(1, 0x41))])),
    "response": v3(6, 0, engine, b"u", b"", b"", rsp),
    "authenticated": v3(7, 1, engine, b"u", bytes(24), b"", rsp),
    "encrypted": v3(8, 3, engine, b"u", bytes(24), bytes(8), tlv(0x04, bytes(range(40)))),
}
# Rows invented for ever, up to the walk's bound on each transport: seconds
# each, so they run once per run (regress/) instead of slowing the fuzzing.
regress = {
    "mib_request": {
        "walk-endless": bytes.fromhex("01000000000000010101010306ff00000102010103000201010800"),
        "walk-endless-gateway": bytes.fromhex("01010800000000010101010306ff00000102010103000201010800"),
    },
}
for target, files in regress.items():
    os.makedirs(os.path.join(out, "..", "regress", target), exist_ok=True)
    for name, data in files.items():
        with open(os.path.join(out, "..", "regress", target, name), "wb") as f:
            f.write(data)
for target, files in seeds.items():
    for name, data in files.items():
        with open(os.path.join(out, target, "seed-" + name), "wb") as f:
            f.write(data)
PY

# One input may take seconds (a walk that reaches its bounds on both
# transports); only one that takes far longer is a hang.
status=0
# LUMET_FUZZ_TARGETS names some of them (default: all).
for name in ${LUMET_FUZZ_TARGETS:-decode_message decode_v3 gateway_packet ber_reader text_forms command_line map_info map_store map_journal platform_wire mib_request engine_receive}; do
  target=$build/${name}_fuzz
  log=$build/$name.log
  result=0
  # The regression inputs first, once each.
  if [ -d "$build/regress/$name" ]; then
    (cd "$build/crashes" && "$target" -timeout=30 -rss_limit_mb=2048 "$build/regress/$name"/*) \
      >"$build/$name.regress.log" 2>&1 || { result=$?; cat "$build/$name.regress.log" >>"$build/$name.log"; }
  fi
  # New inputs go to the build folder's corpus; the tree's (what long runs
  # found, minimised) is read as seeds.
  kept=()
  [ -d "$fuzz/corpus/$name" ] && kept=("$fuzz/corpus/$name")
  [ $result -eq 0 ] && (cd "$build/crashes" && "$target" -max_total_time="$seconds" -print_final_stats=1 -timeout=30 \
    -rss_limit_mb=2048 "$build/corpus/$name" "${kept[@]}") >"$log" 2>&1 || result=$?
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  corpus=$(ls "$build/corpus/$name" | wc -l)
  if [ $result -ne 0 ]; then
    echo "fuzz: ${name}_fuzz FOUND A PROBLEM after ${runs:-?} executions; see $log and $build/crashes" >&2
    tail -40 "$log" >&2
    status=1
  else
    echo "fuzz: ${name}_fuzz ran ${runs:-?} executions in ${seconds}s, no crash (corpus $corpus inputs)"
  fi
done
exit $status
