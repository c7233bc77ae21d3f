#!/usr/bin/python3
"""Draws the picture of the Tambola how-to-play pages: a sample ticket with marked numbers.

Writes how_to_play_en.jpg and how_to_play_hi.jpg beside this script (the same picture; each page
has its own companion file). Deterministic: a rerun writes identical files.
"""
from pathlib import Path

from PIL import Image, ImageDraw, ImageFont

# A valid ticket: 3 rows x 9 columns, 5 numbers a row, column c holds 10c+1 .. 10c+10.
TICKET = [
    [4, None, 23, None, 45, None, 61, None, 88],
    [None, 17, 28, 36, None, 57, None, 74, None],
    [9, None, None, 39, 48, None, 66, 79, None],
]
MARKED = {23, 36, 57, 66, 88}
CELL, PAD = 72, 24
WIDTH, HEIGHT = 9 * CELL + 2 * PAD, 3 * CELL + 2 * PAD
# DejaVu Sans from Debian's fonts-dejavu-core (scripts/packages/frontend.txt).
FONT = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"


def draw() -> Image.Image:
    picture = Image.new("RGB", (WIDTH, HEIGHT), (255, 244, 214))
    pen = ImageDraw.Draw(picture)
    font = ImageFont.truetype(FONT, 30)
    for row, numbers in enumerate(TICKET):
        for col, number in enumerate(numbers):
            x, y = PAD + col * CELL, PAD + row * CELL
            fill = (255, 255, 255) if number else (250, 214, 140)
            pen.rectangle([x, y, x + CELL, y + CELL], fill=fill, outline=(120, 70, 20), width=3)
            if number is None:
                continue
            if number in MARKED:
                pen.ellipse([x + 8, y + 8, x + CELL - 8, y + CELL - 8], fill=(230, 80, 60))
            pen.text((x + CELL // 2, y + CELL // 2), str(number), fill=(30, 30, 30), anchor="mm",
                     font=font)
    return picture


def main() -> None:
    here = Path(__file__).resolve().parent
    picture = draw()
    for language in ("en", "hi"):
        picture.save(here / f"how_to_play_{language}.jpg", quality=88, optimize=False)


if __name__ == "__main__":
    main()
