#!/usr/bin/python3
"""Shows how net-snmp's snmpget decodes sloppy or wrong value encodings in an
SNMPv1 GetResponse, and optionally what mibq makes of the same bytes.

Agents in the field send over-long integers, short IP addresses and the like;
net-snmp is the reference we compare our decoder with. For each case a small
UDP responder on 127.0.0.1 answers every GetRequest with the case's raw value
bytes for the first variable and a good INTEGER 7 for the second, so one can
see whether the rest of the response survives.

    tools/sloppy-values.py [--port N] [--mibq PATH] [--json]
"""
import argparse
import json
import os
import re
import socket
import subprocess
import sys
import threading
import time

FIRST, SECOND = "1.3.6.1.9.1.0", "1.3.6.1.9.2.0"

# (name, the whole BER element of the value as hex: tag, length, contents)
CASES = [
    ("int-good", "02 01 07"),  # control: the harness itself works
    ("counter-ff", "41 01 FF"),
    ("counter-00-05", "41 02 00 05"),
    ("counter-5-max", "41 05 00 FF FF FF FF"),
    ("counter-6-max", "41 06 00 00 FF FF FF FF"),
    ("counter-2^32", "41 05 01 00 00 00 00"),
    ("counter-ffx5", "41 05 FF FF FF FF FF"),
    ("counter-empty", "41 00"),
    ("gauge-fffffffe", "42 04 FF FF FF FE"),
    ("ticks-80", "43 01 80"),
    ("uint32-0x47", "47 01 FF"),
    ("int-6-five", "02 06 00 00 00 00 00 05"),
    ("int-6-minus2", "02 06 FF FF FF FF FF FE"),
    ("int-6-big", "02 06 01 00 00 00 00 00"),
    ("int-5-2^31", "02 05 00 80 00 00 00"),
    ("int-ff80", "02 02 FF 80"),
    ("int-5-below-min", "02 05 FF 7F FF FF FF"),
    ("int-empty", "02 00"),
    ("int-9", "02 09 00 00 00 00 00 00 00 00 07"),
    ("int-long-form-length", "02 81 01 05"),
    ("int-length-past-end", "02 05 01"),
    ("ip-3", "40 03 7F 00 00"),
    ("ip-5", "40 05 7F 00 00 01 01"),
    ("ip-0", "40 00"),
    ("oid-empty", "06 00"),
    ("oid-one-octet", "06 01 2B"),
    ("oid-nonminimal-subid", "06 03 2B 80 01"),
    ("oid-subid-2^32", "06 06 2B 90 80 80 80 00"),
    ("oid-unterminated", "06 02 2B 81"),
    ("counter64-9-max", "46 09 00 FF FF FF FF FF FF FF FF"),
    ("counter64-ff", "46 01 FF"),
    ("counter64-10", "46 0A 00 01 00 00 00 00 00 00 00 00"),
    ("counter64-8-ff", "46 08 FF FF FF FF FF FF FF FF"),
    ("counter64-empty", "46 00"),
    ("null-with-content", "05 01 00"),
]


def tlv(tag, body):
    n = len(body)
    if n < 0x80:
        head = bytes([n])
    else:
        raw = n.to_bytes((n.bit_length() + 7) // 8, "big")
        head = bytes([0x80 | len(raw)]) + raw
    return bytes([tag]) + head + body


def read_tlv(data, pos):
    """Returns (tag, contents, next position); raises on anything odd."""
    tag, n = data[pos], data[pos + 1]
    pos += 2
    if n & 0x80:
        k = n & 0x7F
        n = int.from_bytes(data[pos:pos + k], "big")
        pos += k
    if pos + n > len(data):
        raise ValueError("length past end")
    return tag, data[pos:pos + n], pos + n


def answer(request, raw):
    """The GetResponse for one GetRequest, or None when it is not one."""
    tag, msg, _ = read_tlv(request, 0)
    _, version, p = read_tlv(msg, 0)
    _, community, p = read_tlv(msg, p)
    pdu_tag, pdu, _ = read_tlv(msg, p)
    if tag != 0x30 or pdu_tag != 0xA0:
        return None
    _, request_id, p = read_tlv(pdu, 0)
    _, _, p = read_tlv(pdu, p)
    _, _, p = read_tlv(pdu, p)
    _, varbinds, _ = read_tlv(pdu, p)
    out, p = b"", 0
    while p < len(varbinds):
        _, varbind, p = read_tlv(varbinds, p)
        name_tag, name, _ = read_tlv(varbind, 0)
        value = raw if not out else tlv(0x02, b"\x07")
        out += tlv(0x30, tlv(name_tag, name) + value)
    body = tlv(0x02, request_id) + tlv(0x02, b"\x00") + tlv(0x02, b"\x00") + tlv(0x30, out)
    return tlv(0x30, tlv(0x02, version) + tlv(0x04, community) + tlv(0xA2, body))


class Responder(threading.Thread):
    def __init__(self, port, raw):
        super().__init__(daemon=True)
        self.raw, self.stop = raw, threading.Event()
        self.sock = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        self.sock.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        self.sock.bind(("127.0.0.1", port))  # bound here so a busy port fails loudly
        self.sock.settimeout(0.1)

    def run(self):
        while not self.stop.is_set():
            try:
                data, peer = self.sock.recvfrom(65535)
            except socket.timeout:
                continue
            try:
                reply = answer(data, self.raw)
            except (IndexError, ValueError):
                reply = None
            if reply:
                self.sock.sendto(reply, peer)
        self.sock.close()


def run(argv, env=None):
    start = time.monotonic()
    try:
        p = subprocess.run(argv, capture_output=True, text=True, timeout=20, env=env)
        out, err, status = p.stdout, p.stderr, p.returncode
    except subprocess.TimeoutExpired:
        out, err, status = "", "hung (killed after 20 s)", None
    return {"stdout": out, "stderr": err, "status": status, "seconds": round(time.monotonic() - start, 2)}


def measure(port, raw, mibq):
    responder = Responder(port, raw)
    responder.start()
    try:
        snmpget = ["snmpget", "-v1", "-c", "public", "-m", "", "-On", "-r", "0", "-t", "2",
                   "127.0.0.1:%d" % port, "." + FIRST, "." + SECOND]
        result = {"net-snmp": run(snmpget)}
        # Truncation and parse failures are only logged as debug output; a
        # second run collects them without disturbing the first one's output.
        debug = run(snmpget[:1] + ["-Dasn,sess_process_packet"] + snmpget[1:])["stderr"].splitlines()
        result["net-snmp"]["debug"] = [l for l in debug if l.startswith("truncating") or "parse fail" in l]
        if mibq:
            env = dict(os.environ, LUMET_SNMP_PORT=str(port), LUMET_SNMP_TIMEOUT_MS="1000",
                       LUMET_SNMP_RETRIES="0")
            result["ours"] = run([mibq, "-c", "public", "127.0.0.1", "get", FIRST, SECOND], env)
    finally:
        responder.stop.set()
        responder.join()
    return result


def short(text, limit=90):
    text = " ".join(text.split()).replace("|", "\\|")
    return text if len(text) <= limit else text[:limit - 3] + "..."


def lines_for(stdout, oid):
    return [l.split(None, 1)[1] if " " in l else "" for l in stdout.splitlines() if l.split(" ", 1)[0] == oid]


def failed(r):
    # The time tells a dropped response (a time-out) from one refused at once.
    return " [exit %s after %.1f s]" % (r["status"], r["seconds"]) if r["status"] else ""


def summarise_netsnmp(r):
    first = [l.split(" = ", 1)[1] for l in r["stdout"].splitlines() if l.startswith("." + FIRST + " = ")]
    second = [l.split(" = ", 1)[1] for l in r["stdout"].splitlines() if l.startswith("." + SECOND + " = ")]
    # "Created directory" is net-snmp's first-run housekeeping, not about the packet.
    notes = [l for l in r["stderr"].splitlines() if l.strip() and not l.startswith("Created directory")]
    notes = [re.sub(r"^Timeout: No Response from .*", "Timeout", l) for l in notes]
    if not first:
        notes = notes or [l for l in r["stdout"].splitlines() if l.strip()]
    notes += ["debug: " + l.replace("sess_process_packet: ", "") for l in r.get("debug", [])]
    text = "; ".join(first + notes) or "(nothing)"
    shown = "no" if not second else "yes" if second == ["INTEGER: 7"] else short(second[0])
    return short(text + failed(r)), shown


def summarise_ours(r):
    out = r["stdout"].splitlines()
    first, second = lines_for(r["stdout"], FIRST), lines_for(r["stdout"], SECOND)
    text = "; ".join(first) or "(no value)"
    text += "; 2nd: " + (second[0] if second else "missing")
    if out and out[-1].startswith("count="):
        text += "; " + re.sub(r" mode=accessPlatform$", "", out[-1])
    return short(text + failed(r), 120)


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("--port", type=int, default=17231)
    ap.add_argument("--mibq", help="our query tool, run on the same bytes")
    ap.add_argument("--json", action="store_true", help="print the raw results")
    args = ap.parse_args()

    results = []
    for name, hexbytes in CASES:
        result = measure(args.port, bytes.fromhex(hexbytes), args.mibq)
        results.append(dict(case=name, bytes=hexbytes, **result))
    if args.json:
        json.dump(results, sys.stdout, indent=2)
        print()
        return
    head = ["case", "bytes", "net-snmp", "second variable shown?"] + (["ours"] if args.mibq else [])
    print("| " + " | ".join(head) + " |")
    print("|" + "---|" * len(head))
    for r in results:
        row = [r["case"], "`%s`" % r["bytes"], *summarise_netsnmp(r["net-snmp"])]
        if args.mibq:
            row.append(summarise_ours(r["ours"]))
        print("| " + " | ".join(row) + " |")


if __name__ == "__main__":
    main()
