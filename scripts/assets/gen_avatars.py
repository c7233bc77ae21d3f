#!/usr/bin/python3
"""Draws the built-in avatar pictures: flat illustrated faces, 256x256 PNG.

Usage: gen_avatars.py [OUT_DIR]   (default: assets/avatars of this repository)

Writes avatar_01.png ... avatar_12.png and fallback.png. Every picture is
drawn from the hand-picked presets below (no randomness), so a rerun gives the
same files. Shapes are drawn at 4x and scaled down for smooth edges.
Needs Debian's python3-pil.
"""

import math
import sys
from pathlib import Path

from PIL import Image, ImageChops, ImageDraw

SIZE = 256
SCALE = 4  # supersampling factor

# Face layout in 256-pixel units.
HEAD_C, HEAD_R = (128, 118), (57, 65)
EYE_Y, EYE_DX = 121, 22
MOUTH_Y = 155


def rgb(hex_colour):
    h = hex_colour.lstrip("#")
    return tuple(int(h[i:i + 2], 16) for i in (0, 2, 4))


def shade(colour, factor):
    """Darker below 1, lighter above 1 (towards white)."""
    c = rgb(colour) if isinstance(colour, str) else colour
    if factor <= 1:
        return tuple(int(v * factor) for v in c)
    return tuple(int(v + (255 - v) * (factor - 1)) for v in c)


class Canvas:
    """An RGBA picture painted with masks in supersampled coordinates."""

    def __init__(self, background):
        self.px = SIZE * SCALE
        self.image = Image.new("RGBA", (self.px, self.px), rgb(background) + (255,))

    def mask(self):
        return Image.new("L", (self.px, self.px), 0)

    @staticmethod
    def box(cx, cy, rx, ry):
        return [(cx - rx) * SCALE, (cy - ry) * SCALE, (cx + rx) * SCALE, (cy + ry) * SCALE]

    def ellipse_mask(self, cx, cy, rx, ry):
        m = self.mask()
        ImageDraw.Draw(m).ellipse(self.box(cx, cy, rx, ry), fill=255)
        return m

    def polygon_mask(self, points):
        m = self.mask()
        ImageDraw.Draw(m).polygon([(x * SCALE, y * SCALE) for x, y in points], fill=255)
        return m

    def rect_mask(self, x0, y0, x1, y1, radius=0):
        m = self.mask()
        ImageDraw.Draw(m).rounded_rectangle(
            [x0 * SCALE, y0 * SCALE, x1 * SCALE, y1 * SCALE], radius=radius * SCALE, fill=255)
        return m

    def paint(self, mask, colour, alpha=255):
        c = rgb(colour) if isinstance(colour, str) else colour
        layer = Image.new("RGBA", self.image.size, c + (alpha,))
        if alpha < 255:
            mask = mask.point(lambda v: v * alpha // 255)
        self.image.paste(layer, (0, 0), mask)

    def ellipse(self, cx, cy, rx, ry, colour, alpha=255):
        self.paint(self.ellipse_mask(cx, cy, rx, ry), colour, alpha)

    def polygon(self, points, colour):
        self.paint(self.polygon_mask(points), colour)

    def arc(self, cx, cy, rx, ry, start, end, width, colour):
        """An elliptic arc stroke with round caps; angles in degrees, 0 = right, clockwise."""
        m = self.mask()
        d = ImageDraw.Draw(m)
        d.arc(self.box(cx, cy, rx, ry), start, end, fill=255, width=int(width * SCALE))
        for a in (start, end):
            # PIL draws the stroke inside the box: put the cap on the stroke's centre line.
            ex = cx + (rx - width / 2) * math.cos(math.radians(a))
            ey = cy + (ry - width / 2) * math.sin(math.radians(a))
            d.ellipse(self.box(ex, ey, width / 2, width / 2), fill=255)
        self.paint(m, colour)

    def line(self, points, width, colour):
        m = self.mask()
        d = ImageDraw.Draw(m)
        pts = [(x * SCALE, y * SCALE) for x, y in points]
        d.line(pts, fill=255, width=int(width * SCALE), joint="curve")
        for x, y in points:
            d.ellipse(self.box(x, y, width / 2, width / 2), fill=255)
        self.paint(m, colour)

    def save(self, path):
        small = self.image.resize((SIZE, SIZE), Image.LANCZOS).convert("RGB")
        small = small.quantize(colors=128, method=Image.MEDIANCUT, dither=Image.NONE)
        small.save(path, optimize=True)


def minus(a, b):
    return ImageChops.subtract(a, b)


def both(a, b):
    return ImageChops.darker(a, b)


def either(a, b):
    return ImageChops.lighter(a, b)


def head_mask(cv):
    return cv.ellipse_mask(*HEAD_C, *HEAD_R)


# ---- body ---------------------------------------------------------------------------------

def draw_body(cv, p):
    skin = p["skin"]
    cv.paint(cv.rect_mask(109, 150, 147, 205, radius=10), shade(skin, 0.86))
    shirt = p["shirt"]
    cv.ellipse(128, 266, 96, 74, shirt)
    style = p.get("collar", "round")
    if style == "round":
        cv.paint(both(cv.ellipse_mask(128, 194, 24, 14), cv.ellipse_mask(128, 266, 96, 74)),
                 shade(skin, 0.86))
        cv.arc(128, 194, 26, 16, 0, 180, 5, shade(shirt, 0.8))
    elif style == "vee":
        cv.polygon([(104, 194), (152, 194), (128, 224)], shade(skin, 0.86))
        cv.line([(102, 192), (128, 226), (154, 192)], 6, shade(shirt, 1.35))
    elif style == "shirt":  # cricket whites: open collar with two flaps
        cv.polygon([(110, 192), (146, 192), (128, 218)], shade(skin, 0.86))
        cv.polygon([(104, 190), (128, 218), (118, 226), (98, 200)], shade(shirt, 0.9))
        cv.polygon([(152, 190), (128, 218), (138, 226), (158, 200)], shade(shirt, 0.9))
    elif style == "hoodie":
        cv.arc(128, 200, 40, 22, 0, 180, 12, shade(shirt, 0.82))
        cv.line([(116, 214), (114, 240)], 3, "#FFFFFF")
        cv.line([(140, 214), (142, 240)], 3, "#FFFFFF")
    if p.get("stripe"):
        band = both(cv.rect_mask(30, 226, 226, 236), cv.ellipse_mask(128, 266, 96, 74))
        cv.paint(band, p["stripe"])


# ---- hair ---------------------------------------------------------------------------------

def hair_cap(cv, hairline_y=88, sides_to=128, fringe=None):
    """The hair that frames the face: the scalp above the hairline plus side locks."""
    hx, hy = HEAD_C
    rx, ry = HEAD_R
    outer = cv.ellipse_mask(hx, hy - 3, rx + 5, ry + 4)
    face = cv.ellipse_mask(hx, hairline_y + 54, rx - 7, 60)
    cap = minus(outer, face)
    cap = both(cap, cv.rect_mask(0, 0, SIZE, sides_to))
    if fringe:
        cap = either(cap, both(cv.polygon_mask(fringe), outer))
    return cap


def draw_hair_back(cv, p):
    style, hair = p["hair"], p["hair_colour"]
    if style == "long":
        cv.paint(cv.rect_mask(62, 70, 194, 214, radius=40), hair)
    elif style == "bun":
        cv.ellipse(128, 44, 26, 22, hair)
    elif style == "ponytail":
        cv.ellipse(188, 136, 18, 40, hair)
        cv.ellipse(180, 100, 10, 8, p.get("band", "#FF5D8F"))
    elif style == "puffs":
        cv.ellipse(70, 66, 30, 30, hair)
        cv.ellipse(186, 66, 30, 30, hair)


def draw_hair_front(cv, p):
    style, hair = p["hair"], p["hair_colour"]
    hx, hy = HEAD_C
    if style == "short":
        cv.paint(hair_cap(cv, hairline_y=84, sides_to=118), hair)
    elif style == "sidepart":
        fringe = [(100, 56), (96, 82), (132, 80), (164, 90), (186, 110), (192, 70), (150, 48)]
        cv.paint(hair_cap(cv, hairline_y=80, sides_to=116, fringe=fringe), hair)
    elif style == "spiky":
        cv.paint(hair_cap(cv, hairline_y=84, sides_to=112), hair)
        spikes = [(72, 78), (78, 40), (96, 62), (104, 30), (122, 56), (134, 26),
                  (146, 56), (164, 34), (166, 64), (186, 48), (184, 82)]
        cv.polygon(spikes + [(128, 70)], hair)
    elif style == "curly":
        cv.paint(hair_cap(cv, hairline_y=84, sides_to=118), hair)
        for i in range(11):
            a = math.radians(180 + i * 18)
            cv.ellipse(hx + 60 * math.cos(a), hy - 8 + 64 * math.sin(a), 15, 15, hair)
    elif style == "receding":
        cap = hair_cap(cv, hairline_y=60, sides_to=120)
        cap = minus(cap, cv.rect_mask(0, 0, SIZE, 74))
        cv.paint(cap, hair)
    elif style in ("long", "ponytail"):
        fringe = [(128, 54), (80, 106), (72, 86), (96, 58)] if style == "long" else None
        cv.paint(hair_cap(cv, hairline_y=82, sides_to=150 if style == "long" else 112,
                          fringe=fringe), hair)
        cv.line([(128, 56), (128, 72)], 2.5, shade(hair, 1.3))
    elif style == "bun":
        cv.paint(hair_cap(cv, hairline_y=82, sides_to=116), hair)
        cv.arc(128, 60, 22, 8, 200, 340, 5, p.get("band", "#FFFFFF"))
    elif style == "puffs":
        cv.paint(hair_cap(cv, hairline_y=84, sides_to=112), hair)
    if p.get("headband"):
        cv.arc(hx, hy - 2, 58, 62, 200, 340, 9, p["headband"])


def draw_cricket_cap(cv, colour):
    hx, hy = HEAD_C
    dome = both(cv.ellipse_mask(hx, 92, 62, 50), cv.rect_mask(0, 0, SIZE, 94))
    cv.paint(dome, colour)
    cv.line([(128, 44), (128, 92)], 2.5, shade(colour, 0.8))
    cv.arc(hx, 92, 44, 50, 200, 270, 2.5, shade(colour, 0.8))
    cv.arc(hx, 92, 44, 50, 270, 340, 2.5, shade(colour, 0.8))
    cv.ellipse(128, 44, 6, 4, shade(colour, 0.8))
    cv.ellipse(128, 94, 70, 12, shade(colour, 0.75))
    cv.paint(both(cv.ellipse_mask(128, 94, 70, 12), cv.rect_mask(0, 0, SIZE, 94)), colour)


def draw_patka(cv, colour):
    """A Sikh patka: a cloth wrapped over the hair with a knot on the crown."""
    hx, hy = HEAD_C
    wrap = either(both(cv.ellipse_mask(hx, 90, 64, 52), cv.rect_mask(0, 0, SIZE, 96)),
                  cv.polygon_mask([(64, 92), (192, 92), (128, 106)]))
    cv.paint(wrap, colour)
    fold = shade(colour, 0.82)
    cv.line([(70, 90), (128, 104), (186, 90)], 3, fold)
    cv.arc(hx, 96, 54, 36, 205, 335, 3, fold)
    cv.arc(hx, 100, 44, 24, 215, 325, 3, fold)
    cv.ellipse(128, 36, 20, 16, colour)
    cv.arc(128, 36, 12, 9, 180, 360, 3, fold)


def draw_headphones(cv, colour):
    hx, hy = HEAD_C
    cv.arc(hx, hy - 6, 68, 76, 190, 350, 10, colour)
    for side in (-1, 1):
        cv.paint(cv.rect_mask(hx + side * 66 - 12, 104, hx + side * 66 + 12, 146, radius=10),
                 colour)
        cv.paint(cv.rect_mask(hx + side * 66 - 6, 110, hx + side * 66 + 6, 140, radius=5),
                 shade(colour, 1.5))


# ---- face ---------------------------------------------------------------------------------

def draw_head(cv, p):
    skin = p["skin"]
    hx, hy = HEAD_C
    for side in (-1, 1):
        cv.ellipse(hx + side * 56, 126, 11, 15, skin)
        cv.ellipse(hx + side * 57, 126, 5, 8, shade(skin, 0.85))
    cv.paint(head_mask(cv), skin)
    if p.get("earrings"):
        for side in (-1, 1):
            cv.ellipse(hx + side * 57, 144, 4.5, 4.5, p["earrings"])


def draw_eye(cv, x, p, wink=False):
    ink = "#2B2118"
    if wink:
        cv.arc(x, EYE_Y + 2, 9, 6, 200, 340, 3.5, ink)
        return
    cv.ellipse(x, EYE_Y, 9.5, 11, "#FFFFFF")
    cv.ellipse(x + 1, EYE_Y + 2, 6.5, 7.5, p.get("eye_colour", "#3B2A20"))
    cv.ellipse(x + 1, EYE_Y + 2, 3.5, 4, ink)
    cv.ellipse(x + 3, EYE_Y - 1, 2.2, 2.2, "#FFFFFF")


def draw_face(cv, p):
    skin, hair = p["skin"], p["hair_colour"]
    hx, _ = HEAD_C
    brow = p.get("brow_colour", shade(hair, 0.9) if p["hair"] != "none" else "#3B2A20")
    for side in (-1, 1):
        draw_eye(cv, hx + side * EYE_DX, p, wink=(side == 1 and p.get("wink")))
        cv.arc(hx + side * EYE_DX, 110, 12, 7, 215, 325, 4, brow)
    if p.get("freckles"):
        for side in (-1, 1):
            for dx, dy in ((0, 0), (6, 3), (-5, 4)):
                cv.ellipse(hx + side * (28 + dx), 141 + dy, 1.6, 1.6, shade(skin, 0.7))
    cv.arc(hx, 136, 6, 5, 20, 160, 3, shade(skin, 0.78))
    for side in (-1, 1):
        cv.ellipse(hx + side * 36, 146, 9, 6, "#FF7F7F", alpha=90)
    if p.get("bindi"):
        cv.ellipse(hx, 96, 3.5, 3.5, "#D7263D")
    draw_mouth(cv, p)
    if p.get("beard"):
        draw_beard(cv, p["beard"])
    if p.get("moustache"):
        c = p["moustache"]
        for side in (-1, 1):
            cv.ellipse(hx + side * 9, 146, 11, 4.5, c)
    if p.get("glasses"):
        g = p["glasses"]
        for side in (-1, 1):
            cv.arc(hx + side * EYE_DX, EYE_Y, 16, 15, 0, 359.9, 3.5, g)
        cv.arc(hx, EYE_Y + 2, 7, 5, 200, 340, 3, g)
        cv.line([(hx - 38, EYE_Y - 3), (hx - 55, EYE_Y - 6)], 3, g)
        cv.line([(hx + 38, EYE_Y - 3), (hx + 55, EYE_Y - 6)], 3, g)


def draw_mouth(cv, p):
    hx = HEAD_C[0]
    kind = p.get("mouth", "smile")
    lip = "#7A2E2E"
    if kind == "smile":
        cv.arc(hx, MOUTH_Y - 8, 16, 12, 30, 150, 4, lip)
    elif kind == "open":
        shape = both(cv.ellipse_mask(hx, MOUTH_Y - 4, 17, 15), cv.rect_mask(0, MOUTH_Y - 4, SIZE,
                                                                               SIZE))
        cv.paint(shape, "#6B1F2A")
        cv.paint(both(shape, cv.ellipse_mask(hx, MOUTH_Y + 11, 10, 7)), "#F07A8A")
        cv.paint(both(shape, cv.rect_mask(0, MOUTH_Y - 4, SIZE, MOUTH_Y + 1)), "#FFFFFF")
    elif kind == "grin":
        shape = both(cv.ellipse_mask(hx, MOUTH_Y - 6, 19, 13), cv.rect_mask(0, MOUTH_Y - 6, SIZE,
                                                                               SIZE))
        cv.paint(shape, "#FFFFFF")
        cv.arc(hx, MOUTH_Y - 6, 19, 13, 0, 180, 3, lip)
        cv.line([(hx - 19, MOUTH_Y - 6), (hx + 19, MOUTH_Y - 6)], 3, lip)


def draw_beard(cv, colour):
    hx, hy = HEAD_C
    face = cv.ellipse_mask(hx, hy + 3, HEAD_R[0] + 2, HEAD_R[1] + 5)
    jaw = minus(both(face, cv.rect_mask(0, 140, SIZE, SIZE)), cv.ellipse_mask(hx, 146, 48, 18))
    jaw = minus(jaw, cv.ellipse_mask(hx, MOUTH_Y - 1, 21, 12))
    cv.paint(jaw, colour)


# ---- pictures -----------------------------------------------------------------------------

def draw_avatar(p):
    cv = Canvas(p["bg"])
    cv.ellipse(128, 128, 112, 112, shade(p["bg"], 1.18))
    draw_hair_back(cv, p)
    draw_body(cv, p)
    draw_head(cv, p)
    draw_face(cv, p)
    draw_hair_front(cv, p)
    hat = p.get("hat")
    if hat == "cricket_cap":
        draw_cricket_cap(cv, p["hat_colour"])
    elif hat == "patka":
        draw_patka(cv, p["hat_colour"])
    if p.get("headphones"):
        draw_headphones(cv, p["headphones"])
    return cv


def draw_fallback():
    """A neutral head-and-shoulders silhouette for pictures that cannot be found."""
    cv = Canvas("#E3E7EC")
    cv.ellipse(128, 128, 112, 112, "#EEF1F4")
    cv.ellipse(128, 262, 88, 74, "#A3AEBB")
    cv.ellipse(128, 112, 46, 50, "#A3AEBB")
    return cv


AVATARS = [
    dict(bg="#2EC4B6", skin="#C68642", hair="short", hair_colour="#1F1A17", shirt="#FF9F1C",
         mouth="open"),
    dict(bg="#FF6B9D", skin="#E0AC69", hair="long", hair_colour="#1F1A17", shirt="#7B61FF",
         collar="vee", bindi=True, earrings="#FFD166"),
    dict(bg="#FFD166", skin="#8D5524", hair="short", hair_colour="#1F1A17", shirt="#F8F8F2",
         collar="shirt", stripe="#3A86FF", beard="#1F1A17", mouth="grin", hat="cricket_cap",
         hat_colour="#3A86FF"),
    dict(bg="#8ED1C6", skin="#F6D2B8", hair="bun", hair_colour="#A0522D", shirt="#F4845F",
         glasses="#4A3B8F", eye_colour="#3F7D5A"),
    dict(bg="#264653", skin="#C68642", hair="none", hair_colour="#1F1A17", shirt="#3A86FF",
         collar="round", beard="#1F1A17", moustache="#1F1A17", hat="patka",
         hat_colour="#FF8C42"),
    dict(bg="#FF9F1C", skin="#6B3E26", hair="puffs", hair_colour="#1A1412", shirt="#52B788",
         mouth="open", earrings="#FFFFFF"),
    dict(bg="#EF476F", skin="#F1C27D", hair="spiky", hair_colour="#6B4226", shirt="#3A86FF",
         collar="hoodie", wink=True, headphones="#2B2D42"),
    dict(bg="#B8A1E3", skin="#E0AC69", hair="receding", hair_colour="#C9C9C9",
         brow_colour="#9A9A9A", shirt="#8B5E3C", collar="vee", glasses="#2B2D42",
         moustache="#D6D6D6"),
    dict(bg="#3A86FF", skin="#A0662F", hair="ponytail", hair_colour="#3B2619", shirt="#FFD166",
         mouth="grin", band="#EF476F"),
    dict(bg="#52B788", skin="#8D5524", hair="sidepart", hair_colour="#1F1A17", shirt="#D7263D",
         stripe="#FFD166", moustache="#1F1A17"),
    dict(bg="#7B61FF", skin="#F9D5B5", hair="long", hair_colour="#E3B866", shirt="#2EC4B6",
         mouth="open", freckles=True, headband="#FF6B9D", eye_colour="#3A7CA5"),
    dict(bg="#F4845F", skin="#C68642", hair="curly", hair_colour="#3B2619", shirt="#264653",
         stripe="#2EC4B6", glasses="#D7263D", mouth="grin"),
]


def main(argv):
    out = Path(argv[1]) if len(argv) > 1 else Path(__file__).resolve().parents[2] / "assets/avatars"
    out.mkdir(parents=True, exist_ok=True)
    for number, preset in enumerate(AVATARS, start=1):
        draw_avatar(preset).save(out / f"avatar_{number:02d}.png")
    draw_fallback().save(out / "fallback.png")
    print(f"wrote {len(AVATARS)} avatars and fallback.png to {out}")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
