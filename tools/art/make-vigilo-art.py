#!/usr/bin/python3
# Draws the artwork of Vigilo's status window from simple shapes, so it can be
# regenerated and changed without a paint program:
#   traffic-light status lamp (30 x 80): 151 dark, 152 green, 153 yellow,
#     154 red, 178 broken cable with a question mark, 179 screwdriver and pliers;
#   on/off-line lamp (10 x 10): 155 green, 156 dark;
#   device-button icons (16 x 16) and their masks (white = opaque):
#     164/174 ink cartridge, 171/176 paper stack, 175/173 networked computer,
#     172/177 printer with a wrench;
#   printer pictures (102 x 102, the picture control at 96 dpi):
#     130 dot-matrix, 133 inkjet, 135 laser, 136 blank;
#   alert icons (34 x 34, 0xFF00FF is the transparent key colour): 180 blank,
#     137 open cover, 138 exclamation mark, 139 no ink or toner, 140 paper jam,
#     141 no paper, 142 no ribbon cassette;
#   icons of the sub-dialogs (16 and 32 pixels), from the button pictures:
#     ico165.ico consumables, ico167.ico paper, ico168.ico network,
#     ico169.ico printer settings;
#   art-sheet.bmp, every picture at 100 % with its id below.
# Run:  /usr/bin/python3 tools/art/make-vigilo-art.py OUTPUT_DIR
# Output: OUTPUT_DIR/bmp<ID>.bmp (24-bit, uncompressed), ico<ID>.ico, art-sheet.bmp.
import math
import os
import struct
import sys

# The dialog face behind the unmasked pictures (they are copied, not blended).
FACE = (240, 240, 240)
KEY = (255, 0, 255)
EDGE = (32, 32, 32)
WHITE = (255, 255, 255)
BLACK = (0, 0, 0)
METAL = (160, 164, 172)
CROSS = (220, 20, 20)

class Canvas:
    """Pixels addressed in design units (scale units per pixel); a pixel is
    painted when its centre lies inside the shape. A colour of None leaves the
    pixel transparent (used for the masked icons)."""

    def __init__(self, w, h, bg, scale=1.0):
        self.w, self.h, self.s = w, h, scale
        self.px = [bg] * (w * h)

    def paint(self, box, inside, col):
        x0, y0, x1, y1 = box
        s = self.s
        for py in range(max(0, int(y0 * s) - 1), min(self.h, int(y1 * s) + 2)):
            y = (py + 0.5) / s
            for px in range(max(0, int(x0 * s) - 1), min(self.w, int(x1 * s) + 2)):
                if inside((px + 0.5) / s, y):
                    self.px[py * self.w + px] = col

    def rect(self, x0, y0, x1, y1, col, edge=None, t=1.0):
        if edge is not None:
            self.rect(x0, y0, x1, y1, edge)
            x0, y0, x1, y1 = x0 + t, y0 + t, x1 - t, y1 - t
        self.paint((x0, y0, x1, y1), lambda x, y: x0 <= x < x1 and y0 <= y < y1, col)

    def rrect(self, x0, y0, x1, y1, r, col, edge=None, t=1.0):
        if edge is not None:
            self.rrect(x0, y0, x1, y1, r, edge)
            x0, y0, x1, y1, r = x0 + t, y0 + t, x1 - t, y1 - t, max(0.0, r - t)

        def inside(x, y):
            dx = max(x0 + r - x, 0, x - (x1 - r))
            dy = max(y0 + r - y, 0, y - (y1 - r))
            return x0 <= x < x1 and y0 <= y < y1 and dx * dx + dy * dy <= r * r
        self.paint((x0, y0, x1, y1), inside, col)

    def ellipse(self, cx, cy, rx, ry, col, edge=None, t=1.0):
        if edge is not None:
            self.ellipse(cx, cy, rx, ry, edge)
            rx, ry = rx - t, ry - t
        self.paint((cx - rx, cy - ry, cx + rx, cy + ry),
                   lambda x, y: ((x - cx) / rx) ** 2 + ((y - cy) / ry) ** 2 <= 1, col)

    def poly(self, pts, col, edge=None, t=1.0):
        xs, ys = [p[0] for p in pts], [p[1] for p in pts]

        def inside(x, y):
            c, j = False, len(pts) - 1
            for i in range(len(pts)):
                (xi, yi), (xj, yj) = pts[i], pts[j]
                if (yi > y) != (yj > y) and x < (xj - xi) * (y - yi) / (yj - yi) + xi:
                    c = not c
                j = i
            return c
        self.paint((min(xs), min(ys), max(xs), max(ys)), inside, col)
        if edge is not None:
            for i in range(len(pts)):
                self.line(*pts[i - 1], *pts[i], t, edge)

    def line(self, xa, ya, xb, yb, w, col):
        """A stroke of width w with round ends."""
        r = w / 2.0
        dx, dy = xb - xa, yb - ya
        ll = dx * dx + dy * dy or 1e-9

        def inside(x, y):
            k = max(0.0, min(1.0, ((x - xa) * dx + (y - ya) * dy) / ll))
            ex, ey = x - xa - k * dx, y - ya - k * dy
            return ex * ex + ey * ey <= r * r
        self.paint((min(xa, xb) - r, min(ya, yb) - r, max(xa, xb) + r, max(ya, yb) + r), inside, col)

    def polyline(self, pts, w, col):
        for a, b in zip(pts, pts[1:]):
            self.line(*a, *b, w, col)

    def arc(self, cx, cy, r, w, a0, a1, col):
        """Ring of radius r and width w from angle a0 to a1 (degrees,
        clockwise on screen, 0 = right)."""
        def inside(x, y):
            d = math.hypot(x - cx, y - cy)
            a = (math.degrees(math.atan2(y - cy, x - cx)) - a0) % 360
            return abs(d - r) <= w / 2 and a <= a1 - a0
        self.paint((cx - r - w, cy - r - w, cx + r + w, cy + r + w), inside, col)

def axis(x0, y0, x1, y1):
    """Maps (u along the axis from (x0, y0) towards (x1, y1), v across it) to
    the canvas, for drawing tilted tools."""
    ln = math.hypot(x1 - x0, y1 - y0)
    ux, uy = (x1 - x0) / ln, (y1 - y0) / ln
    return lambda pts: [(x0 + u * ux - v * uy, y0 + u * uy + v * ux) for u, v in pts]

def cross_out(c, x0, y0, x1, y1):
    c.line(x0, y0, x1, y1, 4, CROSS)
    c.line(x1, y0, x0, y1, 4, CROSS)

# ---------------------------------------------------------------- status lamp
LAMPS = [((255, 40, 30), (96, 24, 20)),    # red, top
         ((255, 208, 0), (92, 80, 16)),    # yellow
         ((40, 216, 40), (20, 76, 24))]    # green, bottom

def housing(c):
    c.rrect(2, 0, 28, 80, 6, (56, 56, 60), EDGE)

def signal(lit):
    c = Canvas(30, 80, FACE)
    housing(c)
    for i, (on, off) in enumerate(LAMPS):
        cy = 15 + 25 * i
        c.ellipse(15, cy, 10.5, 10.5, (24, 24, 24))
        c.ellipse(15, cy, 8.5, 8.5, on if i == lit else off)
        if i == lit:
            c.ellipse(12, cy - 3.5, 3, 2.2, tuple(min(255, v + 150) for v in on))
    return c

def panel(c):
    housing(c)
    c.rrect(5, 3, 25, 77, 3, (232, 232, 226))

def signal_cable():
    c = Canvas(30, 80, FACE)
    panel(c)
    cable, copper = (40, 40, 44), (220, 120, 30)
    c.rect(12, 3, 18, 19, cable)
    c.rect(12, 61, 18, 64, cable)
    for end, d in ((22, 1), (58, -1)):                   # the two torn ends
        c.line(13.5, end, 12, end + 4 * d, 1.2, copper)
        c.line(16.5, end, 18, end + 4 * d, 1.2, copper)
        c.line(15, end, 15, end + 4.5 * d, 1.2, copper)
        c.poly([(12, end - 4 * d), (18, end - 4 * d), (18, end), (16.5, end - 1.5 * d), (15, end + d),
                (13.5, end - 1.5 * d), (12, end)], cable)
    c.rect(10, 64, 20, 72, (70, 70, 76), EDGE)          # plug with two prongs
    c.rect(11.5, 72, 13.5, 77, METAL)
    c.rect(16.5, 72, 18.5, 77, METAL)
    blue = (20, 70, 200)                                 # question mark
    c.arc(15, 34, 4.5, 3, 180, 460, blue)
    c.line(15, 38, 15, 42, 3, blue)
    c.ellipse(15, 46.5, 1.9, 1.9, blue)
    return c

def screwdriver(c, f, length, handle=(210, 40, 30)):
    """Tip at u = 0, handle end at u = length."""
    c.poly(f([(0, -1.6), (3, -1.6), (length * .6, -1.3), (length * .6, 1.3), (3, 1.6), (0, 1.6)]), METAL, EDGE, .8)
    c.poly(f([(length * .55, -2.6), (length * .6, -3.6), (length - 2, -3.6), (length, -2),
              (length, 2), (length - 2, 3.6), (length * .6, 3.6), (length * .55, 2.6)]), handle, EDGE, .9)
    c.line(*f([(length * .66, 0)])[0], *f([(length - 3, 0)])[0], 1.2, tuple(v // 2 for v in handle))

def pliers(c, f, length, w, grip=(40, 90, 210)):
    """Jaw tip at u = 0, handles spread to w either side at u = length."""
    for s in (-1, 1):
        c.poly(f([(0, 0), (0, s * 1.4), (16, s * 2.8), (22, s * 2.6), (length, s * w),
                  (length, s * (w - 3.2)), (24, 0)]), METAL, EDGE, .8)
        inner = lambda u: s * (w - 3.2) * (u - 24) / (length - 24)
        outer = lambda u: s * (2.6 + (w - 2.6) * (u - 22) / (length - 22) + .5)
        c.poly(f([(36, inner(36)), (length, inner(length)), (length, outer(length)), (36, outer(36))]),
               grip, EDGE, .8)
    c.ellipse(*f([(21, 0)])[0], 2.4, 2.4, (110, 110, 118), EDGE, .8)

def signal_tools():
    c = Canvas(30, 80, FACE)
    panel(c)
    c.rrect(5, 3, 25, 77, 3, (250, 226, 120))           # service: amber panel
    screwdriver(c, axis(10, 75, 9.5, 5), 70)
    pliers(c, axis(18.5, 5, 18.5, 75), 70, 6)
    return c

def lamp(on):
    c = Canvas(10, 10, FACE)
    c.rect(0, 0, 10, 10, (40, 208, 40) if on else (44, 56, 44), EDGE)
    if on:
        c.rect(2, 2, 4, 4, (190, 255, 190))
    return c

# ---------------------------------------------------------- device-button icons
def icon_cartridge(c):
    c.rect(1, 2, 10, 15, (110, 112, 120), EDGE)
    c.rect(1, 1, 7, 3, (110, 112, 120), EDGE)            # tab on top
    c.rect(3, 5, 8, 12, (40, 170, 220), EDGE)             # ink window
    c.rect(4, 6, 7, 8, (220, 240, 250))
    c.poly([(12.5, 5), (15.2, 10.6), (9.8, 10.6)], BLACK)  # ink drop
    c.ellipse(12.5, 11.7, 3, 3, BLACK)

def icon_paper(c):
    for x, y in ((5, 0), (3, 2), (1, 4)):
        c.rect(x, y, x + 10, y + 12, WHITE, EDGE)
    for y in (7, 9, 11, 13):
        c.rect(3, y, 9, y + 1, (120, 120, 130))

def icon_network(c):
    c.rect(1, 0, 15, 10, (200, 200, 204), EDGE)
    c.rect(3, 2, 13, 8, (40, 110, 210))
    c.rect(7, 10, 9, 11.5, EDGE)
    c.rect(4, 11, 12, 12.5, (200, 200, 204), EDGE)
    c.rect(7.5, 12, 8.5, 14, EDGE)
    c.rect(0, 14, 16, 15.5, (30, 140, 60))
    c.rect(0, 13, 2, 16, (30, 140, 60))
    c.rect(14, 13, 16, 16, (30, 140, 60))

def icon_printer_tools(c):
    c.rect(3, 1, 10, 6, WHITE, EDGE)
    c.rect(0, 5, 13, 12, (160, 162, 168), EDGE)
    c.rect(2, 9, 11, 10, EDGE)
    c.rect(3, 10, 10, 15, WHITE, EDGE)
    c.rect(10, 6, 12, 8, (40, 200, 60))
    c.line(15, 15.5, 11.5, 7, 3, EDGE)                   # wrench
    c.line(15, 15.5, 11.5, 7, 1.2, METAL)
    c.ellipse(10.5, 4.5, 3.8, 3.8, METAL, EDGE)
    c.poly(axis(10.8, 5.2, 9.2, 1.3)([(0, -1.4), (6, -1.4), (6, 1.4), (0, 1.4)]), None)  # open jaw

ICONS = {164: (174, icon_cartridge), 171: (176, icon_paper),
         175: (173, icon_network), 172: (177, icon_printer_tools)}
ICON_GROUPS = {165: icon_cartridge, 167: icon_paper, 168: icon_network, 169: icon_printer_tools}

def masked(draw, size):
    """The icon (black where transparent) and its mask, from one drawing."""
    c = Canvas(size, size, None, size / 16.0)
    draw(c)
    img, mask = Canvas(size, size, BLACK), Canvas(size, size, BLACK)
    img.px = [p if p is not None else BLACK for p in c.px]
    mask.px = [WHITE if p is not None else BLACK for p in c.px]
    return img, mask

# ------------------------------------------------------------ printer pictures
BEIGE, BEIGE_D = (222, 212, 186), (176, 166, 140)

def printer_dotmatrix():
    c = Canvas(102, 102, FACE)
    c.poly([(24, 6), (78, 6), (80, 46), (22, 46)], WHITE, EDGE)      # continuous paper
    for y in range(10, 46, 5):
        c.ellipse(26.5, y, 1.3, 1.3, (150, 150, 150))
        c.ellipse(75.5, y, 1.3, 1.3, (150, 150, 150))
    for x in (30, 72):
        c.line(x + .5, 8, x + .5, 44, 1, (185, 185, 190))
    for y in range(12, 40, 4):
        c.line(34, y, 34 + (y * 7) % 30 + 8, y, 1.2, (90, 90, 100))
    c.poly([(12, 40), (90, 40), (96, 52), (6, 52)], BEIGE, EDGE)     # top cover
    c.rect(14, 41, 88, 45, (70, 70, 74))                                # paper slot
    c.rect(6, 51, 96, 80, BEIGE, EDGE)                                   # body
    c.ellipse(96, 58, 4, 7, (70, 70, 74), EDGE)                       # platen knob
    c.rect(14, 58, 66, 61, BEIGE_D)
    for i in range(4):
        c.rect(16 + 5 * i, 66, 18 + 5 * i, 74, BEIGE_D)                # vents
    c.rect(70, 62, 90, 74, (90, 90, 96), EDGE)                        # panel
    c.ellipse(75, 66, 1.6, 1.6, (40, 230, 40))
    c.ellipse(80, 66, 1.6, 1.6, (250, 180, 0))
    c.rect(73, 69.5, 87, 71.5, (170, 170, 176))
    c.rect(10, 80, 18, 83, EDGE)
    c.rect(84, 80, 92, 83, EDGE)
    c.rect(18, 86, 84, 100, WHITE, EDGE)                               # fan-fold stack
    for y in range(89, 99, 3):
        c.line(19, y + .5, 83, y + .5, 1, (140, 140, 150))
        c.ellipse(22, y - 1.5, 1, 1, (110, 110, 116))
        c.ellipse(80, y - 1.5, 1, 1, (110, 110, 116))
    return c

def printer_inkjet():
    c = Canvas(102, 102, FACE)
    c.poly([(22, 30), (80, 30), (76, 20), (26, 20)], (150, 152, 160), EDGE)  # sheet support
    c.poly([(30, 6), (72, 6), (77, 36), (25, 36)], WHITE, EDGE)              # standing sheet
    c.rrect(6, 32, 96, 72, 8, (232, 232, 238), EDGE, 1.5)                     # body
    c.rect(8, 34, 94, 40, (204, 206, 214))
    c.rect(20, 56, 82, 61, (60, 60, 66))                                        # output slot
    drops = [(0, 170, 230), (220, 30, 150), (245, 210, 0), (30, 30, 30)]
    for i, col in enumerate(drops):                                             # ink drops
        x = 20 + 9 * i
        c.poly([(x, 41), (x + 3.3, 47), (x - 3.3, 47)], col)
        c.ellipse(x, 48, 3.5, 3.5, col)
    c.ellipse(84, 46, 3.5, 3.5, (200, 200, 206), EDGE)                       # power button
    c.ellipse(84, 46, 1.2, 1.2, (40, 200, 60))
    c.poly([(22, 60), (80, 60), (92, 84), (10, 84)], (170, 172, 180), EDGE)  # output tray
    c.poly([(28, 62), (74, 62), (82, 80), (20, 80)], WHITE, EDGE, .8)         # printed page
    c.poly([(34, 66), (46, 66), (48, 76), (30, 76)], (0, 170, 230))
    c.poly([(52, 66), (66, 66), (70, 76), (52, 76)], (220, 30, 150))
    c.rect(10, 72, 18, 76, EDGE)
    c.rect(84, 72, 92, 76, EDGE)
    return c

def printer_laser():
    c = Canvas(102, 102, FACE)
    body, dark = (226, 226, 220), (180, 180, 174)
    c.rect(14, 12, 88, 94, body, EDGE, 1.5)
    c.rect(16, 14, 86, 22, dark)                                    # top output tray
    c.poly([(24, 10), (62, 10), (64, 20), (22, 20)], WHITE, EDGE, .8)  # printed sheet
    for y in (13, 16):
        c.line(28, y, 56, y, 1, (100, 100, 110))
    c.rect(62, 24, 84, 40, (90, 92, 98), EDGE)                     # control panel
    c.rect(64, 26, 82, 31, (150, 190, 150))
    c.ellipse(67, 35.5, 1.8, 1.8, (40, 220, 40))
    c.ellipse(73, 35.5, 1.8, 1.8, (250, 180, 0))
    c.ellipse(79, 35.5, 1.8, 1.8, (230, 40, 30))
    c.line(15, 44, 87, 44, 1, EDGE)                                # front cover
    c.rect(30, 50, 50, 53, dark)
    c.rect(16, 66, 86, 82, (210, 210, 204), EDGE)                  # cassette drawers
    c.rect(16, 81, 86, 92, (210, 210, 204), EDGE)
    c.rect(40, 72, 62, 76, (90, 90, 96))
    c.rect(40, 85, 62, 88, (90, 90, 96))
    c.rect(40, 58, 62, 61, (120, 120, 126))                      # cover grip
    c.rect(16, 94, 24, 97, EDGE)
    c.rect(78, 94, 86, 97, EDGE)
    return c

def printer_blank():
    return Canvas(102, 102, FACE)

# ------------------------------------------------------------------ alert icons
def alert(draw):
    c = Canvas(34, 34, KEY)
    if draw:
        draw(c)
    return c

def alert_cover(c):
    c.rect(2, 20, 32, 32, (170, 172, 180), EDGE)                  # body, side view
    c.rect(6, 26, 20, 28, EDGE)
    c.rect(4, 19, 29, 23, (50, 50, 56))                                 # open inside
    lid = axis(30, 20, 30 - math.cos(math.radians(52)), 20 - math.sin(math.radians(52)))
    c.poly(lid([(-1, -1.5), (23, -1.5), (23, 1.5), (-1, 1.5)]), (200, 202, 210), EDGE)  # raised lid
    c.ellipse(30, 20, 1.8, 1.8, EDGE)
    orange = (235, 110, 0)                                              # opening arrow
    c.arc(30, 20, 19, 2.4, 192, 216, orange)
    a = math.radians(215)
    tip = (30 + 19 * math.cos(a), 20 + 19 * math.sin(a))
    head = axis(*tip, tip[0] - math.sin(a), tip[1] + math.cos(a))
    c.poly(head([(4, 0), (-1, -3.5), (-1, 3.5)]), orange)

def alert_exclamation(c):
    c.poly([(17, 1), (33, 31), (1, 31)], (255, 214, 0), EDGE, 1.4)
    c.poly([(15.2, 10), (18.8, 10), (18, 22), (16, 22)], BLACK)
    c.ellipse(17, 26, 2, 2, BLACK)

def alert_ink_toner(c):
    c.rect(6.5, 3, 12.5, 8, (200, 40, 30), EDGE)                   # toner bottle
    c.poly([(6, 7), (13, 7), (16, 11), (16, 30), (3, 30), (3, 11)], (40, 40, 46), EDGE)
    c.rect(4.5, 15, 14.5, 25, WHITE)
    c.poly([(6, 24), (8, 19.5), (9.5, 18), (11, 19.5), (13, 24)], BLACK)   # toner powder
    c.poly([(24, 6), (30.5, 19), (17.5, 19)], (30, 80, 220))       # ink drop
    c.ellipse(24, 21, 7, 7, (30, 80, 220))
    c.ellipse(21.5, 21, 2, 3, (150, 190, 255))
    cross_out(c, 3, 3, 31, 31)

def alert_jam(c):
    c.ellipse(25, 9, 6, 6, (80, 80, 88), EDGE)                       # feed rollers
    c.ellipse(25, 25, 6, 6, (80, 80, 88), EDGE)
    c.ellipse(25, 9, 1.5, 1.5, (200, 200, 200))
    c.ellipse(25, 25, 1.5, 1.5, (200, 200, 200))
    zig = [(1, 17), (5, 10), (8, 25), (12, 8), (15, 26), (19, 11), (22, 17), (33, 17)]
    c.polyline(zig, 4.2, EDGE)                                         # crumpled sheet
    c.polyline(zig, 2.2, WHITE)
    c.poly([(9, 1), (11, 5), (14, 2), (13, 6), (16, 7), (12, 8), (10, 11), (9, 7), (5, 7), (8, 4)],
           CROSS)

def alert_paper(c):
    c.poly([(7, 3), (22, 3), (27, 8), (27, 31), (7, 31)], WHITE, EDGE)
    c.poly([(22, 3), (22, 8), (27, 8)], (200, 200, 200), EDGE)
    for y in (12, 16, 20, 24):
        c.rect(10, y, 24, y + 1.5, (130, 130, 140))
    cross_out(c, 4, 4, 30, 30)

def alert_ribbon(c):
    c.rrect(2, 8, 32, 22, 3, (70, 70, 78), EDGE)                 # ribbon cassette
    c.rect(4, 21, 9, 28, (70, 70, 78), EDGE)
    c.rect(25, 21, 30, 28, (70, 70, 78), EDGE)
    c.line(6.5, 27, 27.5, 27, 2, BLACK)                              # exposed ribbon
    c.ellipse(10, 15, 4, 4, (170, 170, 178), EDGE)
    c.ellipse(24, 15, 4, 4, (170, 170, 178), EDGE)
    c.ellipse(10, 15, 1.2, 1.2, EDGE)
    c.ellipse(24, 15, 1.2, 1.2, EDGE)
    cross_out(c, 3, 3, 31, 31)

# ----------------------------------------------------------------- file output
def write_bmp(path, c):
    pad = (4 - (c.w * 3) % 4) % 4
    rows = []
    for y in range(c.h - 1, -1, -1):
        row = bytearray()
        for r, g, b in c.px[y * c.w:(y + 1) * c.w]:
            row += bytes((b, g, r))
        rows.append(bytes(row) + b"\0" * pad)
    data = b"".join(rows)
    head = struct.pack("<2sIHHI", b"BM", 54 + len(data), 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, c.w, c.h, 1, 24, 0, len(data), 3780, 3780, 0, 0)
    with open(path, "wb") as f:
        f.write(head + info + data)

def write_ico(path, images):
    """images: (picture, mask) pairs; 32-bit entries with an AND mask."""
    blobs = []
    for img, mask in images:
        n = img.w
        xor = bytearray()
        andm = bytearray()
        for y in range(n - 1, -1, -1):
            bits = 0
            for x in range(n):
                r, g, b = img.px[y * n + x]
                opaque = mask.px[y * n + x] == WHITE
                xor += bytes((b, g, r, 255 if opaque else 0))
                bits = bits << 1 | (0 if opaque else 1)
            andm += bits.to_bytes(n // 8, "big") + b"\0" * ((4 - n // 8 % 4) % 4)
        info = struct.pack("<IiiHHIIiiII", 40, n, 2 * n, 1, 32, 0, len(xor) + len(andm), 0, 0, 0, 0)
        blobs.append((n, info + bytes(xor) + bytes(andm)))
    out = struct.pack("<HHH", 0, 1, len(blobs))
    offset = 6 + 16 * len(blobs)
    for n, blob in blobs:
        out += struct.pack("<BBBBHHII", n, n, 0, 0, 1, 32, len(blob), offset)
        offset += len(blob)
    with open(path, "wb") as f:
        f.write(out + b"".join(blob for _, blob in blobs))

# 5 x 7 digits, one string of five bits per row.
DIGITS = {
    "0": "01110 10001 10011 10101 11001 10001 01110", "1": "00100 01100 00100 00100 00100 00100 01110",
    "2": "01110 10001 00001 00010 00100 01000 11111", "3": "11110 00001 00001 01110 00001 00001 11110",
    "4": "00010 00110 01010 10010 11111 00010 00010", "5": "11111 10000 11110 00001 00001 10001 01110",
    "6": "00110 01000 10000 11110 10001 10001 01110", "7": "11111 00001 00010 00100 01000 01000 01000",
    "8": "01110 10001 10001 01110 10001 10001 01110", "9": "01110 10001 10001 01111 00001 00010 01100"}

def contact_sheet(rows):
    """rows: lists of (label, canvas); every picture at 100 % with its label
    under it, on light grey."""
    gap, text_h = 12, 7
    layout, width, height = [], 0, gap
    for row in rows:
        x, row_h, cells = gap, 0, []
        for label, c in row:
            cw = max(c.w, 6 * len(label) - 1)
            cells.append((x, label, c, cw))
            x += cw + gap
            row_h = max(row_h, c.h)
        layout.append((height, row_h, cells))
        width, height = max(width, x), height + row_h + 4 + text_h + gap
    sheet = Canvas(width, height, (212, 212, 212))
    for y0, row_h, cells in layout:
        for x0, label, c, cw in cells:
            ox = x0 + (cw - c.w) // 2
            for y in range(c.h):
                sheet.px[(y0 + y) * width + ox:(y0 + y) * width + ox + c.w] = c.px[y * c.w:(y + 1) * c.w]
            tx = x0 + (cw - (6 * len(label) - 1)) // 2
            for i, ch in enumerate(label):
                for gy, bits in enumerate(DIGITS[ch].split()):
                    for gx, bit in enumerate(bits):
                        if bit == "1":
                            sheet.px[(y0 + row_h + 4 + gy) * width + tx + 6 * i + gx] = BLACK
    return sheet

def main():
    if len(sys.argv) != 2:
        sys.exit("usage: make-vigilo-art.py OUTPUT_DIR")
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    art = {151: signal(None), 152: signal(2), 153: signal(1), 154: signal(0),
           178: signal_cable(), 179: signal_tools(), 155: lamp(True), 156: lamp(False)}
    for icon_id, (mask_id, draw) in ICONS.items():
        art[icon_id], art[mask_id] = masked(draw, 16)
    art.update({130: printer_dotmatrix(), 133: printer_inkjet(), 135: printer_laser(), 136: printer_blank(),
                180: alert(None), 137: alert(alert_cover), 138: alert(alert_exclamation),
                139: alert(alert_ink_toner), 140: alert(alert_jam), 141: alert(alert_paper),
                142: alert(alert_ribbon)})
    for bmp_id, c in art.items():
        write_bmp(os.path.join(out, "bmp%d.bmp" % bmp_id), c)
    icons = {}
    for ico_id, draw in ICON_GROUPS.items():
        icons[ico_id] = [masked(draw, 16), masked(draw, 32)]
        write_ico(os.path.join(out, "ico%d.ico" % ico_id), icons[ico_id])

    def on_grey(pair):                     # an icon as the window shows it
        img, mask = pair
        c = Canvas(img.w, img.h, (212, 212, 212))
        c.px = [p if m == WHITE else q for p, m, q in zip(img.px, mask.px, c.px)]
        return c
    row = lambda ids: [(str(i), art[i]) for i in ids]
    sheet = contact_sheet([
        row([151, 152, 153, 154, 178, 179, 155, 156]),
        row([164, 174, 171, 176, 175, 173, 172, 177]) +
        [(str(i), on_grey(icons[i][1])) for i in sorted(icons)],
        row([130, 133, 135, 136]),
        row([180, 137, 138, 139, 140, 141, 142])])
    write_bmp(os.path.join(out, "art-sheet.bmp"), sheet)

if __name__ == "__main__":
    main()
