#!/usr/bin/env python3
# Draws the program's icon (the wordmark's mark: a teal rounded square with
# a white basket) as PNG files at the sizes the desktop asks for, into
# ui/public/icons/. Run again only when the mark changes; the files are committed.
import os
import struct
import zlib

TEAL = (15, 118, 110)  # the theme's primary (teal-700)
WHITE = (255, 255, 255)
SAMPLES = 4  # per axis, for smooth edges

BASKET = [(8, 10), (24, 10), (22, 20), (10, 20)]  # in the mark's 32-unit square
WHEELS = [(12, 24.5), (20, 24.5)]
STROKE = 1.2  # half the basket's line width
WHEEL_RADIUS = 1.8
CORNER = 7


def in_rounded_square(x, y):
    cx = min(max(x, CORNER), 32 - CORNER)
    cy = min(max(y, CORNER), 32 - CORNER)
    return 0 <= x <= 32 and 0 <= y <= 32 and (x - cx) ** 2 + (y - cy) ** 2 <= CORNER ** 2


def near_segment(x, y, a, b, width):
    (ax, ay), (bx, by) = a, b
    dx, dy = bx - ax, by - ay
    t = max(0.0, min(1.0, ((x - ax) * dx + (y - ay) * dy) / (dx * dx + dy * dy)))
    px, py = ax + t * dx, ay + t * dy
    return (x - px) ** 2 + (y - py) ** 2 <= width ** 2


def on_basket(x, y):
    edges = zip(BASKET, BASKET[1:] + BASKET[:1])
    return any(near_segment(x, y, a, b, STROKE) for a, b in edges) or any(
        (x - wx) ** 2 + (y - wy) ** 2 <= WHEEL_RADIUS ** 2 for wx, wy in WHEELS
    )


def pixel(size, px, py):
    covered = white = 0
    for sy in range(SAMPLES):
        for sx in range(SAMPLES):
            x = (px + (sx + 0.5) / SAMPLES) * 32 / size
            y = (py + (sy + 0.5) / SAMPLES) * 32 / size
            if in_rounded_square(x, y):
                covered += 1
                white += on_basket(x, y)
    total = SAMPLES * SAMPLES
    if covered == 0:
        return (0, 0, 0, 0)
    share = white / covered
    colour = tuple(round(t * (1 - share) + w * share) for t, w in zip(TEAL, WHITE))
    return colour + (round(255 * covered / total),)


def png(size):
    rows = b"".join(b"\0" + b"".join(bytes(pixel(size, x, y)) for x in range(size)) for y in range(size))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(rows, 9)) + chunk(b"IEND", b"")


def main():
    folder = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "ui", "public", "icons")
    os.makedirs(folder, exist_ok=True)
    names = {16: ["16x16.png"], 24: ["24x24.png"], 32: ["32x32.png"], 48: ["48x48.png"], 64: ["64x64.png"],
             128: ["128x128.png"], 256: ["128x128@2x.png", "256x256.png"]}
    for size, files in names.items():
        data = png(size)
        for name in files:
            with open(os.path.join(folder, name), "wb") as out:
                out.write(data)


if __name__ == "__main__":
    main()
