#!/usr/bin/python3
"""Changes the alert table (prtAlertTable) of simulated printers' data files
while snmpsimd serves them: an alert appears, goes, or all go.

    alerts.py FILE... add DEVICE INDEX SEVERITY GROUP GROUP_INDEX CODE TEXT
    alerts.py FILE... remove DEVICE INDEX
    alerts.py FILE... clear [DEVICE]
    alerts.py FILE... list

SEVERITY is prtAlertSeverityLevel (1 other, 3 critical, 4 warning), GROUP
prtAlertGroup (e.g. 8 input, 6 cover), CODE prtAlertCode. Every FILE gets
the same change (one copy per community of one device).

snmpsimd notices a data file whose modification time changed and indexes it
again, but it compares whole seconds and keeps an index that is newer than
the file. So each file is replaced at once (a reader never sees half of it)
and its time moves at least one second past the time it had.
"""
import os
import sys
import tempfile
import time

ALERT_ENTRY = (1, 3, 6, 1, 2, 1, 43, 18, 1, 1)
INTEGER, OCTETS, TICKS = "2", "4x", "67"


def parse(path):
    header, records = [], {}
    with open(path) as f:
        for line in f:
            if line.startswith("#") or not line.strip():
                if not records:
                    header.append(line)
                continue
            oid, tag, value = line.rstrip("\n").split("|", 2)
            records[tuple(int(x) for x in oid.split("."))] = (tag, value)
    return header, records


def write(path, header, records):
    old = int(os.stat(path).st_mtime)
    fd, tmp = tempfile.mkstemp(dir=os.path.dirname(path), prefix=".alerts.")
    try:
        with os.fdopen(fd, "w") as f:
            f.writelines(header)
            for key in sorted(records):
                tag, value = records[key]
                f.write("%s|%s|%s\n" % (".".join(str(x) for x in key), tag, value))
        os.chmod(tmp, 0o644)
        stamp = max(int(time.time()), old + 1)
        os.utime(tmp, (stamp, stamp))
        os.replace(tmp, path)
    except BaseException:
        os.unlink(tmp)
        raise


def alert_rows(records, device=None):
    """(device, index) of every alert row in the table."""
    rows = set()
    for key in records:
        if key[:len(ALERT_ENTRY)] == ALERT_ENTRY and len(key) == len(ALERT_ENTRY) + 3:
            if device is None or key[-2] == device:
                rows.add((key[-2], key[-1]))
    return rows


def remove(records, device, index):
    for column in range(1, 10):
        records.pop(ALERT_ENTRY + (column, device, index), None)


def add(records, device, index, severity, group, group_index, code, text):
    remove(records, device, index)
    column = lambda n: ALERT_ENTRY + (n, device, index)
    records[column(2)] = (INTEGER, str(severity))
    records[column(3)] = (INTEGER, "3")           # training level: trained
    records[column(4)] = (INTEGER, str(group))
    records[column(5)] = (INTEGER, str(group_index))
    records[column(6)] = (INTEGER, "-1")          # location unknown
    records[column(7)] = (INTEGER, str(code))
    records[column(8)] = (OCTETS, text.encode("utf-8").hex())
    records[column(9)] = (TICKS, str(int(time.monotonic() * 100) % 2**32))


def main(argv):
    files = []
    while argv and os.path.isfile(argv[0]):
        files.append(argv.pop(0))
    if not files or not argv:
        sys.stderr.write(__doc__)
        return 2
    cmd, args = argv[0], argv[1:]
    try:
        numbers = [int(a) for a in args[:6]] if cmd == "add" else [int(a) for a in args]
    except ValueError:
        sys.stderr.write("alerts: numbers expected: %s\n" % " ".join(args))
        return 2
    shapes = {"add": 7, "remove": 2, "clear": (0, 1), "list": 0}
    want = shapes.get(cmd)
    if want is None or len(args) not in (want if isinstance(want, tuple) else (want,)):
        sys.stderr.write(__doc__)
        return 2
    for path in files:
        header, records = parse(path)
        if cmd == "list":
            for device, index in sorted(alert_rows(records)):
                get = lambda n: records.get(ALERT_ENTRY + (n, device, index), ("", ""))[1]
                text = get(8)
                tag = records.get(ALERT_ENTRY + (8, device, index), ("",))[0]
                if tag.endswith("x"):
                    text = bytes.fromhex(text).decode("utf-8", "replace")
                print("%s device %d alert %d severity %s group %s code %s: %s"
                      % (os.path.basename(path), device, index, get(2), get(4), get(7), text))
            continue
        if cmd == "add":
            add(records, *numbers, args[6])
        elif cmd == "remove":
            remove(records, *numbers)
        else:
            for device, index in alert_rows(records, numbers[0] if numbers else None):
                remove(records, device, index)
        write(path, header, records)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
