#!/usr/bin/python3
# Two 16x16 icons for the list view tests: a coloured square on the magenta
# key colour (0xFF00FF) that the image list makes transparent.
import struct, sys

def bmp(path, colour):
    w = h = 16
    rows = []
    for y in range(h):
        row = b""
        for x in range(w):
            inside = 3 <= x < 13 and 3 <= y < 13
            r, g, b = colour if inside else (255, 0, 255)
            row += bytes([b, g, r])
        rows.append(row)
    pixels = b"".join(rows)
    header = struct.pack("<2sIHHI", b"BM", 54 + len(pixels), 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, w, h, 1, 24, 0, len(pixels), 2835, 2835, 0, 0)
    with open(path, "wb") as f:
        f.write(header + info + pixels)

out = sys.argv[1]
bmp(out + "/list_icon_red.bmp", (220, 0, 0))
bmp(out + "/list_icon_green.bmp", (0, 160, 0))
