#!/usr/bin/python3
# Bitmaps for the status window's control tests: two 16x16 list icons (a
# coloured square on the magenta key colour 0xFF00FF that the image list
# makes transparent), an icon with its mask (white where it is opaque), a
# lamp, and two traffic lights.
import struct, sys

def bmp(path, colour, background=(255, 0, 255), w=16, h=16, inset=3):
    rows = []
    for y in range(h):
        row = b""
        for x in range(w):
            inside = inset <= x < w - inset and inset <= y < h - inset
            r, g, b = colour if inside else background
            row += bytes([b, g, r])
        row += b"\0" * ((4 - len(row) % 4) % 4)
        rows.append(row)
    pixels = b"".join(rows)
    header = struct.pack("<2sIHHI", b"BM", 54 + len(pixels), 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, w, h, 1, 24, 0, len(pixels), 2835, 2835, 0, 0)
    with open(path, "wb") as f:
        f.write(header + info + pixels)

out = sys.argv[1]
bmp(out + "/list_icon_red.bmp", (220, 0, 0))
bmp(out + "/list_icon_green.bmp", (0, 160, 0))
bmp(out + "/mask_image.bmp", (0, 0, 200), background=(255, 255, 0), inset=4)
bmp(out + "/mask_mask.bmp", (255, 255, 255), background=(0, 0, 0), inset=4)
bmp(out + "/lamp_green.bmp", (0, 200, 0), background=(40, 40, 40), w=10, h=10, inset=1)
bmp(out + "/signal_dark.bmp", (60, 60, 60), background=(20, 20, 20), w=30, h=80, inset=4)
bmp(out + "/signal_green.bmp", (0, 220, 0), background=(20, 20, 20), w=30, h=80, inset=4)
