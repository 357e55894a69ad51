#!/usr/bin/env python3
# Usage: make-artwork.py OUTPUT_DIR
# Draws the patcher's artwork and writes it as Windows resource files:
#   banner.bmp  353 x 129, 24 bits: dusk sky, ridge silhouettes, the add-on's name
#   main.ico    48, 32 and 16 pixels, 32 bits with alpha (icon groups MAINICON and 100)
#   link.cur    32 x 32 monochrome hand, hot spot (6, 0) at the index finger's tip
# Pure standard library; the same input always gives the same bytes.
import math
import os
import random
import struct
import sys

ADDON_NAME = "WOLFRAM RIDGE"
VERSION_LINE = "PATCH 1.08 TO 1.09"

# 5 x 7 pixel font, only the letters the banner needs.
FONT = {
    "A": ["01110", "10001", "10001", "11111", "10001", "10001", "10001"],
    "C": ["01110", "10001", "10000", "10000", "10000", "10001", "01110"],
    "D": ["11110", "10001", "10001", "10001", "10001", "10001", "11110"],
    "E": ["11111", "10000", "10000", "11110", "10000", "10000", "11111"],
    "F": ["11111", "10000", "10000", "11110", "10000", "10000", "10000"],
    "G": ["01110", "10001", "10000", "10111", "10001", "10001", "01111"],
    "H": ["10001", "10001", "10001", "11111", "10001", "10001", "10001"],
    "I": ["01110", "00100", "00100", "00100", "00100", "00100", "01110"],
    "L": ["10000", "10000", "10000", "10000", "10000", "10000", "11111"],
    "M": ["10001", "11011", "10101", "10101", "10001", "10001", "10001"],
    "O": ["01110", "10001", "10001", "10001", "10001", "10001", "01110"],
    "P": ["11110", "10001", "10001", "11110", "10000", "10000", "10000"],
    "R": ["11110", "10001", "10001", "11110", "10100", "10010", "10001"],
    "T": ["11111", "00100", "00100", "00100", "00100", "00100", "00100"],
    "W": ["10001", "10001", "10001", "10101", "10101", "11011", "10001"],
    "0": ["01110", "10001", "10011", "10101", "11001", "10001", "01110"],
    "1": ["00100", "01100", "00100", "00100", "00100", "00100", "01110"],
    "8": ["01110", "10001", "10001", "01110", "10001", "10001", "01110"],
    "9": ["01110", "10001", "10001", "01111", "00001", "00010", "01100"],
    ".": ["00000", "00000", "00000", "00000", "00000", "01100", "01100"],
    " ": ["00000"] * 7,
}


def lerp(a, b, t):
    return a + (b - a) * t


def mix(c1, c2, t):
    return tuple(int(round(lerp(x, y, t))) for x, y in zip(c1, c2))


class Canvas:
    def __init__(self, width, height, colour=(0, 0, 0)):
        self.width, self.height = width, height
        self.pixels = [[colour] * width for _ in range(height)]

    def put(self, x, y, colour):
        if 0 <= x < self.width and 0 <= y < self.height:
            self.pixels[y][x] = colour

    def blend(self, x, y, colour, alpha):
        if 0 <= x < self.width and 0 <= y < self.height:
            self.pixels[y][x] = mix(self.pixels[y][x], colour, alpha)

    def text(self, x, y, s, scale, colour, shadow=None):
        for layer, (dx, dy, c) in enumerate(((scale // 2 + 1, scale // 2 + 1, shadow), (0, 0, colour))):
            if c is None:
                continue
            cx = x
            for ch in s:
                glyph = FONT[ch]
                for gy, row in enumerate(glyph):
                    for gx, bit in enumerate(row):
                        if bit == "1":
                            for sy in range(scale):
                                for sx in range(scale):
                                    self.put(cx + gx * scale + sx + dx, y + gy * scale + sy + dy, c)
                cx += 6 * scale


def text_width(s, scale):
    return len(s) * 6 * scale - scale


def ridge(x, seed, base, amplitude):
    """Height of a mountain ridge at column x: a few summed sine waves."""
    rng = random.Random(seed)
    waves = [(rng.uniform(0.004, 0.05), rng.uniform(0, 6.28), rng.uniform(0.3, 1.0)) for _ in range(5)]
    h = sum(a * math.sin(f * x * (i + 1) + p) / (i + 1) for i, (f, p, a) in enumerate(waves))
    return base - amplitude * h


def draw_banner():
    w, h = 353, 129
    c = Canvas(w, h)
    top, middle, horizon = (18, 16, 52), (96, 44, 88), (246, 148, 64)
    for y in range(h):
        t = y / (h - 1)
        colour = mix(top, middle, t / 0.55) if t < 0.55 else mix(middle, horizon, (t - 0.55) / 0.45)
        for x in range(w):
            c.put(x, y, colour)
    rng = random.Random(1109)
    for _ in range(70):
        x, y = rng.randrange(w), rng.randrange(int(h * 0.45))
        c.blend(x, y, (255, 250, 230), rng.uniform(0.35, 0.9))
    # A low sun half behind the far ridge.
    sx, sy, r = 262, 96, 17
    for y in range(sy - r - 12, sy + r + 12):
        for x in range(sx - r - 12, sx + r + 12):
            d = math.hypot(x - sx, y - sy)
            if d <= r:
                c.blend(x, y, (255, 226, 150), 0.95)
            elif d <= r + 12:
                c.blend(x, y, (255, 190, 110), 0.35 * (1 - (d - r) / 12))
    layers = [
        (7, 92, 18, (74, 40, 78)),
        (23, 104, 14, (44, 26, 52)),
        (41, 117, 9, (18, 12, 24)),
    ]
    for seed, base, amplitude, colour in layers:
        for x in range(w):
            top_y = int(ridge(x, seed, base, amplitude))
            for y in range(max(top_y, 0), h):
                c.put(x, y, colour)
    scale = 3
    c.text((w - text_width(ADDON_NAME, scale)) // 2, 20, ADDON_NAME, scale, (255, 236, 196), (40, 20, 40))
    c.text((w - text_width(VERSION_LINE, 2)) // 2, 50, VERSION_LINE, 2, (250, 200, 140), (40, 20, 40))
    return c


def bmp_bytes(canvas):
    row_size = (canvas.width * 3 + 3) & ~3
    body = bytearray()
    for y in reversed(range(canvas.height)):
        row = bytearray()
        for r, g, b in canvas.pixels[y]:
            row += bytes((b, g, r))
        row += b"\0" * (row_size - len(row))
        body += row
    info = struct.pack("<IiiHHIIiiII", 40, canvas.width, canvas.height, 1, 24, 0, len(body), 2835, 2835, 0, 0)
    header = struct.pack("<2sIHHI", b"BM", 14 + len(info) + len(body), 0, 0, 14 + len(info))
    return header + info + body


def icon_rgba(size):
    """A round badge: dusk sky, a ridge and a sun, with soft anti-aliased edges."""
    samples = 4
    out = []
    for y in range(size):
        row = []
        for x in range(size):
            acc = [0.0, 0.0, 0.0, 0.0]
            for sy in range(samples):
                for sx in range(samples):
                    u = (x + (sx + 0.5) / samples) / size
                    v = (y + (sy + 0.5) / samples) / size
                    if math.hypot(u - 0.5, v - 0.5) > 0.47:
                        continue
                    if math.hypot(u - 0.5, v - 0.5) > 0.42:
                        colour = (250, 214, 150)
                    elif v > 0.62 + 0.12 * math.sin(u * 7.0) - 0.25 * max(0.0, 0.3 - abs(u - 0.42)):
                        colour = (30, 18, 40)
                    elif math.hypot(u - 0.66, v - 0.55) < 0.11:
                        colour = (255, 226, 150)
                    else:
                        colour = mix((28, 24, 80), (240, 140, 70), v / 0.7)
                    acc[0] += colour[0]
                    acc[1] += colour[1]
                    acc[2] += colour[2]
                    acc[3] += 1
            n = samples * samples
            if acc[3]:
                rgb = tuple(int(round(a / acc[3])) for a in acc[:3])
                row.append(rgb + (int(round(255 * acc[3] / n)),))
            else:
                row.append((0, 0, 0, 0))
        out.append(row)
    return out


def icon_image(size):
    pixels = icon_rgba(size)
    xor = bytearray()
    for row in reversed(pixels):
        for r, g, b, a in row:
            xor += bytes((b, g, r, a))
    mask_row = ((size + 31) // 32) * 4
    mask = bytearray()
    for row in reversed(pixels):
        bits = bytearray(mask_row)
        for x, (_, _, _, a) in enumerate(row):
            if a == 0:
                bits[x // 8] |= 0x80 >> (x % 8)
        mask += bits
    info = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, len(xor) + len(mask), 0, 0, 0, 0)
    return info + xor + mask


def ico_bytes(sizes):
    images = [icon_image(s) for s in sizes]
    out = bytearray(struct.pack("<HHH", 0, 1, len(images)))
    offset = 6 + 16 * len(images)
    for size, image in zip(sizes, images):
        out += struct.pack("<BBBBHHII", size % 256, size % 256, 0, 0, 1, 32, len(image), offset)
        offset += len(image)
    for image in images:
        out += image
    return bytes(out)


# The pointing hand: '#' black outline, '.' white fill, ' ' transparent. The index
# finger's tip is the top of column 6, the hot spot.
HAND = [
    "     ##",
    "    #..#",
    "    #..#",
    "    #..#",
    "    #..#",
    "    #..###",
    "    #..#..###",
    "    #..#..#..##",
    "    #..#..#..#.#",
    " ## #..#..#..#..#",
    "#..##........#..#",
    "#...#...........#",
    " #..#...........#",
    "  #.............#",
    "  #.............#",
    "   #............#",
    "   #...........#",
    "    #..........#",
    "    #.........#",
    "     #........#",
    "     #........#",
    "     ##########",
]


def cur_bytes():
    size = 32
    xor_rows, and_rows = [], []
    for y in range(size):
        line = HAND[y] if y < len(HAND) else ""
        xor_bits, and_bits = bytearray(4), bytearray(4)
        for x in range(size):
            ch = line[x] if x < len(line) else " "
            bit = 0x80 >> (x % 8)
            if ch == " ":
                and_bits[x // 8] |= bit  # transparent: screen kept
            elif ch == ".":
                xor_bits[x // 8] |= bit  # white
        xor_rows.append(xor_bits)
        and_rows.append(and_bits)
    body = b"".join(reversed(xor_rows)) + b"".join(reversed(and_rows))
    palette = bytes((0, 0, 0, 0, 255, 255, 255, 0))
    info = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 1, 0, len(body), 0, 0, 2, 2)
    image = info + palette + body
    header = struct.pack("<HHH", 0, 2, 1)
    entry = struct.pack("<BBBBHHII", size, size, 2, 0, 6, 0, len(image), 6 + 16)
    return header + entry + image


def write_if_changed(path, data):
    try:
        with open(path, "rb") as f:
            if f.read() == data:
                return
    except OSError:
        pass
    with open(path, "wb") as f:
        f.write(data)


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: make-artwork.py OUTPUT_DIR")
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    write_if_changed(os.path.join(out, "banner.bmp"), bmp_bytes(draw_banner()))
    write_if_changed(os.path.join(out, "main.ico"), ico_bytes([48, 32, 16]))
    write_if_changed(os.path.join(out, "link.cur"), cur_bytes())


if __name__ == "__main__":
    main()
