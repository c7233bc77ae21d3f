#!/usr/bin/env python3
"""Draws the Tambola server's listing banner and game thumbnails as PNG files.

usage: pictures.py OUT_DIR
Writes banner.png (the menu banner that leads to the completed games) and thumb_1.png to
thumb_6.png (game pictures). Standard library only: the PNG encoder is written out here.
"""
import math
import struct
import sys
import zlib
from pathlib import Path

GLYPHS = {  # 5 x 7 pixel letters, one string of five bits per row
    "A": ["01110", "10001", "10001", "11111", "10001", "10001", "10001"],
    "B": ["11110", "10001", "10001", "11110", "10001", "10001", "11110"],
    "E": ["11111", "10000", "10000", "11110", "10000", "10000", "11111"],
    "H": ["10001", "10001", "10001", "11111", "10001", "10001", "10001"],
    "I": ["01110", "00100", "00100", "00100", "00100", "00100", "01110"],
    "L": ["10000", "10000", "10000", "10000", "10000", "10000", "11111"],
    "M": ["10001", "11011", "10101", "10101", "10001", "10001", "10001"],
    "N": ["10001", "11001", "10101", "10011", "10001", "10001", "10001"],
    "O": ["01110", "10001", "10001", "10001", "10001", "10001", "01110"],
    "R": ["11110", "10001", "10001", "11110", "10100", "10010", "10001"],
    "S": ["01111", "10000", "10000", "01110", "00001", "00001", "11110"],
    "T": ["11111", "00100", "00100", "00100", "00100", "00100", "00100"],
    "U": ["10001", "10001", "10001", "10001", "10001", "10001", "01110"],
    "W": ["10001", "10001", "10001", "10101", "10101", "11011", "10001"],
    " ": ["00000"] * 7,
    "0": ["01110", "10001", "10011", "10101", "11001", "10001", "01110"],
    "1": ["00100", "01100", "00100", "00100", "00100", "00100", "01110"],
    "2": ["01110", "10001", "00001", "00010", "00100", "01000", "11111"],
    "3": ["11110", "00001", "00001", "01110", "00001", "00001", "11110"],
    "4": ["00010", "00110", "01010", "10010", "11111", "00010", "00010"],
    "5": ["11111", "10000", "11110", "00001", "00001", "10001", "01110"],
    "6": ["00110", "01000", "10000", "11110", "10001", "10001", "01110"],
    "7": ["11111", "00001", "00010", "00100", "01000", "01000", "01000"],
    "8": ["01110", "10001", "10001", "01110", "10001", "10001", "01110"],
    "9": ["01110", "10001", "10001", "01111", "00001", "00010", "01100"],
}

PALETTES = [  # (top colour, bottom colour, ball colour)
    ((255, 153, 51), (204, 51, 0), (255, 255, 255)),
    ((51, 153, 255), (0, 51, 153), (255, 221, 51)),
    ((102, 204, 102), (0, 102, 51), (255, 255, 255)),
    ((204, 102, 255), (102, 0, 153), (255, 204, 0)),
    ((255, 102, 153), (153, 0, 51), (255, 255, 255)),
    ((51, 204, 204), (0, 102, 102), (255, 238, 102)),
]


class Canvas:
    def __init__(self, width, height):
        self.width, self.height = width, height
        self.pixels = bytearray(width * height * 3)

    def put(self, x, y, colour):
        if 0 <= x < self.width and 0 <= y < self.height:
            i = (y * self.width + x) * 3
            self.pixels[i:i + 3] = bytes(colour)

    def gradient(self, top, bottom):
        for y in range(self.height):
            t = y / max(1, self.height - 1)
            colour = bytes(round(a + (b - a) * t) for a, b in zip(top, bottom))
            self.pixels[y * self.width * 3:(y + 1) * self.width * 3] = colour * self.width

    def disc(self, cx, cy, radius, colour):
        for y in range(cy - radius, cy + radius + 1):
            half = int(math.sqrt(max(0, radius * radius - (y - cy) ** 2)))
            for x in range(cx - half, cx + half + 1):
                self.put(x, y, colour)

    def text(self, cx, cy, words, scale, colour):
        """Centred on (cx, cy)."""
        width = (len(words) * 6 - 1) * scale
        left, top = cx - width // 2, cy - 7 * scale // 2
        for k, letter in enumerate(words):
            for row, bits in enumerate(GLYPHS[letter]):
                for col, bit in enumerate(bits):
                    if bit == "1":
                        for dy in range(scale):
                            for dx in range(scale):
                                self.put(left + (k * 6 + col) * scale + dx, top + row * scale + dy, colour)

    def ball(self, cx, cy, radius, number, colour, ink):
        self.disc(cx + radius // 8, cy + radius // 8, radius, (0, 0, 0))  # shadow
        self.disc(cx, cy, radius, colour)
        self.text(cx, cy, str(number), max(1, radius // 8), ink)

    def png(self):
        raw = b"".join(b"\0" + bytes(self.pixels[y * self.width * 3:(y + 1) * self.width * 3])
                       for y in range(self.height))

        def chunk(kind, data):
            return (struct.pack(">I", len(data)) + kind + data +
                    struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF))

        header = struct.pack(">IIBBBBB", self.width, self.height, 8, 2, 0, 0, 0)
        return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) +
                chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def banner():
    top, bottom, ball = PALETTES[1]
    canvas = Canvas(1080, 300)
    canvas.gradient(top, bottom)
    for k, number in enumerate([7, 23, 45, 68, 90]):
        canvas.ball(70 + k * 88, 200 - (k % 2) * 70, 42, number, ball, bottom)
    canvas.text(700, 110, "TAMBOLA", 12, (255, 255, 255))
    canvas.text(700, 210, "SEE THE WINNERS", 5, ball)
    return canvas.png()


def thumbnail(index):
    top, bottom, ball = PALETTES[index % len(PALETTES)]
    canvas = Canvas(480, 270)
    canvas.gradient(top, bottom)
    numbers = [(index * 17 + k * 29) % 90 + 1 for k in range(3)]
    for k, number in enumerate(numbers):
        canvas.ball(110 + k * 130, 95, 55, number, ball, bottom)
    canvas.text(240, 215, "HOUSIE", 8, (255, 255, 255))
    return canvas.png()


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    out = Path(sys.argv[1])
    out.mkdir(parents=True, exist_ok=True)
    (out / "banner.png").write_bytes(banner())
    for index in range(1, 7):
        (out / f"thumb_{index}.png").write_bytes(thumbnail(index))
    print(f"pictures: wrote banner.png and thumb_1.png to thumb_6.png in {out}")


if __name__ == "__main__":
    main()
