#!/usr/bin/python3
"""The management station's event handler: net-snmp's snmptrapd runs it for
every notification it receives (a "traphandle" line), and it puts the
plug-in's events into the map platform's event browser, as the station's
own event system would.

    traphandle default station-events.py --ovwctl PROGRAM --pipe NAME
                                         [--wine COMMAND] [--log FILE]

snmptrapd writes the sender's host name, its transport address and then one
"IDENTIFIER VALUE" line per variable (numeric identifiers, -On) to the
handler's input. An event of the plug-in carries six variables: the number
9, the printer's name, an empty text, the plug-in's name, the severity word
and the alert text. Other notifications are left to the log.
"""
import argparse
import subprocess
import sys
import time

TRAP_OID = ".1.3.6.1.6.3.1.1.4.1.0"
EVENT_ID = ".1.3.6.1.4.1.11.2.17.1.59047936"
SEVERITY_CODES = {"INFO": 4, "WARNING": 8, "ERROR": 16, "DISASTER": 32}


def unquote(value):
    """A value as snmptrapd prints it: strings quoted with \\ escapes."""
    if len(value) >= 2 and value[0] == '"' and value[-1] == '"':
        out, i, body = [], 0, value[1:-1]
        while i < len(body):
            if body[i] == "\\" and i + 1 < len(body):
                i += 1
            out.append(body[i])
            i += 1
        return "".join(out)
    return value


def read_notification(stream):
    lines = stream.read().splitlines()
    variables = []
    for line in lines[2:]:
        oid, _, value = line.partition(" ")
        variables.append((oid, unquote(value.strip())))
    return lines[:2], variables


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--ovwctl", required=True)
    parser.add_argument("--pipe", required=True)
    parser.add_argument("--wine", default="wine")
    parser.add_argument("--log")
    args = parser.parse_args()

    sender, variables = read_notification(sys.stdin)
    trap_oid = next((v for o, v in variables if o == TRAP_OID), "")
    if trap_oid != EVENT_ID:
        return 0
    values = [v for o, v in variables if o not in (TRAP_OID, ".1.3.6.1.2.1.1.3.0")]
    if len(values) < 6:
        outcome = "not an event of six variables: %r" % values
    else:
        code = SEVERITY_CODES.get(values[4], 4)
        line = "%s: %s" % (values[1], values[5])
        result = subprocess.run(args.wine.split() + [args.ovwctl, "--pipe", args.pipe, "alert", str(code), line],
                                stdin=subprocess.DEVNULL, capture_output=True, text=True, timeout=60)
        outcome = "%s %s -> %s" % (code, line, "written" if result.returncode == 0 else
                                   "ovwctl failed (%d): %s" % (result.returncode, result.stdout + result.stderr))
    if args.log:
        with open(args.log, "a") as log:
            log.write("%s %s %s\n" % (time.strftime("%H:%M:%S"), " ".join(sender[1:2]), outcome.strip()))
    return 0


if __name__ == "__main__":
    sys.exit(main())
