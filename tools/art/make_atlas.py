#!/usr/bin/python3
"""Draws every UI sprite and packs them into assets/ui/atlas_<n>.png + assets/ui/atlas.json.

Sizes are in UI units of a 720 x 1280 portrait screen (a sprite's pixel size is its size on
screen). Shapes are drawn at 4x and reduced, so edges are smooth; the number sprites are
drawn large so they stay sharp when the board is zoomed in.
Needs python3-pil, rsvg-convert and the npm packages of tools/art (for a few emoji-based
icons). Uses the fonts in assets/fonts (run make_fonts.py first).
"""
import io
import json
import os
import subprocess
import sys

from PIL import Image, ImageDraw, ImageFont, ImageFilter

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import captions as cap  # noqa: E402

ROOT = os.path.normpath(os.path.join(HERE, "..", ".."))
OUT = os.path.join(ROOT, "assets", "ui")
FONT_LATIN = os.path.join(ROOT, "assets", "fonts", "ui.ttf")
FONT_CJK = os.path.join(ROOT, "assets", "fonts", "ui_cjk.otf")
SVG_DIR = os.path.join(HERE, "node_modules", "@twemoji", "svg")
PAGE = 2048
PAD = 4          # transparent gap between sprites (stretchable ones are extruded by 2 into it)
SS = 4           # supersampling factor for drawn shapes

INK = (52, 56, 76, 255)        # headings and body text
DIGIT = (64, 64, 64, 255)      # cell numbers: dark grey
WHITE = (255, 255, 255, 255)
GRID = (214, 220, 228, 255)    # cell edges: the board's faint grid

SPRITES = []     # (name, image, border, stretch)
ALIASES = {}     # name -> name of the sprite whose rectangle it shares
WARNINGS = []


def rgba(hexstr, a=255):
    h = hexstr.lstrip("#")
    return (int(h[0:2], 16), int(h[2:4], 16), int(h[4:6], 16), a)


def darker(c, f=0.78):
    return (int(c[0] * f), int(c[1] * f), int(c[2] * f), c[3])


def add(name, img, border=(0, 0, 0, 0), stretch=False):
    assert all(n != name for n, *_ in SPRITES), name
    SPRITES.append((name, img, list(border), stretch))


class Canvas:
    """A drawing surface at SS x the final size."""

    def __init__(self, w, h):
        self.w, self.h = w, h
        self.img = Image.new("RGBA", (w * SS, h * SS), (0, 0, 0, 0))
        self.d = ImageDraw.Draw(self.img)

    def s(self, *v):
        return [x * SS for x in v]

    def rrect(self, x0, y0, x1, y1, r, fill, outline=None, width=0):
        self.d.rounded_rectangle(self.s(x0, y0, x1, y1), radius=r * SS, fill=fill, outline=outline,
                                 width=width * SS)

    def ellipse(self, x0, y0, x1, y1, fill, outline=None, width=0):
        self.d.ellipse(self.s(x0, y0, x1, y1), fill=fill, outline=outline, width=width * SS)

    def poly(self, pts, fill):
        self.d.polygon([(x * SS, y * SS) for x, y in pts], fill=fill)

    def line(self, pts, fill, width, joint="curve"):
        self.d.line([(x * SS, y * SS) for x, y in pts], fill=fill, width=int(width * SS), joint=joint)
        r = width * SS / 2
        for x, y in (pts[0], pts[-1]):   # round caps
            self.d.ellipse([x * SS - r, y * SS - r, x * SS + r, y * SS + r], fill=fill)

    def arc(self, box, start, end, fill, width):
        self.d.arc(self.s(*box), start, end, fill=fill, width=int(width * SS))

    def paste(self, im, x, y):
        im = im.resize((im.width * SS, im.height * SS), Image.LANCZOS)
        self.img.alpha_composite(im, (int(x * SS), int(y * SS)))

    def done(self):
        return self.img.resize((self.w, self.h), Image.LANCZOS)


def emoji(code, size):
    """A twemoji subject rasterised at size x size."""
    path = os.path.join(SVG_DIR, code + ".svg")
    png = subprocess.run(["rsvg-convert", "-w", str(size), "-h", str(size), path],
                         check=True, capture_output=True).stdout
    return Image.open(io.BytesIO(png)).convert("RGBA")


def font_for(text, size, latin_ok=True):
    if latin_ok and all(ord(ch) < 0x2000 for ch in text):
        return ImageFont.truetype(FONT_LATIN, size)
    return ImageFont.truetype(FONT_CJK, size)


def text_size(font, text, stroke=0):
    box = font.getbbox(text, stroke_width=stroke, anchor="ls")
    return box[2] - box[0], box


def fit_font(text, size, max_w, name):
    """Largest font size <= size whose widest line fits max_w; records a warning when the
    caption had to shrink by more than a quarter."""
    s = size
    while s > 10:
        f = font_for(text, s)
        if max(text_size(f, line)[0] for line in text.split("\n")) <= max_w:
            break
        s -= 1
    if s < size * 0.75:
        WARNINGS.append(f"{name}: font shrunk {size} -> {s}")
    return font_for(text, s), s


def draw_text_block(text, size, max_w, fill, name, stroke=0, stroke_fill=None, line_gap=1.25,
                    align="center", min_w=0):
    font, s = fit_font(text, size, max_w - 2 * stroke, name)
    lines = text.split("\n")
    widths = [text_size(font, l, stroke)[0] for l in lines]
    asc, desc = font.getmetrics()
    lh = int(s * line_gap)
    w = max(max(widths) + 2 * stroke + 8, min_w)
    h = lh * (len(lines) - 1) + asc + desc + 2 * stroke + 4
    img = Image.new("RGBA", (w, h), (0, 0, 0, 0))
    d = ImageDraw.Draw(img)
    for i, l in enumerate(lines):
        x = (w - widths[i]) / 2 if align == "center" else stroke + 4
        d.text((x, stroke + 2 + asc + i * lh), l, font=font, fill=fill, anchor="ls",
               stroke_width=stroke, stroke_fill=stroke_fill)
    return img


# ---------------------------------------------------------------- cells

def make_cells(max_colours):
    rect = Image.new("RGBA", (32, 32), WHITE)
    add("rect", rect, stretch=True)
    add("white", Image.new("RGBA", (16, 16), WHITE), stretch=True)
    # "img_0" is the blank tile a recycled cell shows before it is given its colour number.
    for k in range(0, max_colours + 1):
        t = str(k) if k else ""
        size = 64
        # A white tile with a faint grid edge and a dark digit: the board tints the whole tile
        # (grey when its colour is selected, the paint when painted wrong), so the tile must be
        # opaque. Bold and large: a cell is 5-20 UI units when the board is unzoomed.
        fs = 46 if k < 10 else 36
        img = Image.new("RGBA", (size * SS, size * SS), WHITE)
        d = ImageDraw.Draw(img)
        edge = 2 * SS
        d.rectangle([0, 0, size * SS - 1, size * SS - 1], outline=GRID, width=edge)
        big = ImageFont.truetype(FONT_CJK, fs * SS)
        d.text((size * SS / 2, size * SS / 2), t, font=big, fill=DIGIT, anchor="mm")
        add(f"img_{k}", img.resize((size, size), Image.LANCZOS))


# ---------------------------------------------------------------- backgrounds

def make_backgrounds():
    c = Canvas(96, 96)
    c.rrect(2, 4, 94, 94, 30, (0, 0, 0, 40))
    c.rrect(2, 2, 94, 90, 30, WHITE, outline=(222, 228, 238, 255), width=2)
    add("panel_bg", c.done(), border=(40, 40, 40, 40), stretch=True)

    c = Canvas(96, 96)
    c.rrect(0, 0, 96, 96, 24, (0, 0, 0, 110))
    add("dim_bg", c.done(), border=(30, 30, 30, 30), stretch=True)

    c = Canvas(120, 96)
    c.rrect(0, 6, 120, 96, 44, (200, 200, 200, 255))
    c.rrect(0, 0, 120, 88, 44, WHITE)
    add("button_bg", c.done(), border=(48, 48, 48, 48), stretch=True)

    c = Canvas(96, 96)
    c.ellipse(0, 4, 96, 96, (200, 200, 200, 255))
    c.ellipse(0, 0, 96, 92, WHITE)
    add("button_round", c.done())

    c = Canvas(200, 200)
    c.rrect(0, 4, 200, 200, 28, (214, 220, 230, 255))
    c.rrect(0, 0, 200, 196, 28, WHITE)
    add("level_button_bg", c.done(), border=(36, 36, 36, 36), stretch=True)

    c = Canvas(96, 96)
    c.ellipse(4, 4, 92, 92, WHITE, outline=(220, 220, 220, 255), width=2)
    add("palette_button", c.done())
    c = Canvas(112, 112)
    c.ellipse(3, 3, 109, 109, None, outline=INK, width=7)
    c.ellipse(9, 9, 103, 103, None, outline=WHITE, width=3)
    add("palette_selected", c.done())

    c = Canvas(64, 32)
    c.rrect(0, 0, 64, 32, 16, (220, 226, 236, 255))
    c.rrect(3, 3, 61, 29, 13, (246, 248, 251, 255))
    add("loading_bar_bg", c.done(), border=(16, 16, 16, 16), stretch=True)
    c = Canvas(440, 26)
    c.rrect(0, 0, 440, 26, 13, rgba(cap.GREEN))
    c.rrect(6, 4, 434, 10, 3, (255, 255, 255, 90))
    add("loading_bar_fill", c.done())

    c = Canvas(120, 120)   # the magic pen clock, drawn as a filled disk
    c.ellipse(2, 2, 118, 118, WHITE)
    add("timer_fill", c.done())


# ---------------------------------------------------------------- icons

def disk(size, colour):
    c = Canvas(size, size)
    c.ellipse(0, 3, size, size, darker(colour, 0.8))
    c.ellipse(0, 0, size, size - 3, colour)
    return c


def icon_with_emoji(name, code, colour, size=96, scale=0.66):
    c = disk(size, colour)
    e = emoji(code, int(size * scale))
    c.paste(e, (size - e.width) / 2, (size - 3 - e.height) / 2)
    add(name, c.done())


def make_icons():
    purple, red, teal = rgba("#8E6CEF"), rgba("#F25F5C"), rgba("#2EC4B6")
    blue, orange, gold, grey = rgba(cap.BLUE), rgba(cap.ORANGE), rgba(cap.GOLD), rgba(cap.GREY)
    green, pink = rgba(cap.GREEN), rgba(cap.PINK)
    S = 96
    icon_with_emoji("icon_magicpen", "1fa84", purple)
    icon_with_emoji("icon_bomb", "1f4a3", red)
    icon_with_emoji("icon_shop", "1f6d2", gold)
    icon_with_emoji("icon_gift", "1f381", pink)

    # spray can
    c = disk(S, teal)
    c.rrect(34, 36, 62, 76, 6, WHITE)
    c.rrect(40, 26, 56, 37, 3, WHITE)
    c.rrect(44, 19, 58, 26, 2, WHITE)
    for x, y in ((66, 18), (72, 26), (70, 12), (78, 18)):
        c.ellipse(x - 3, y - 3, x + 3, y + 3, WHITE)
    c.rrect(38, 46, 58, 52, 2, teal)
    add("icon_spray", c.done())

    # eraser
    c = disk(S, pink)
    c.poly([(22, 58), (50, 30), (74, 54), (46, 82)], WHITE)
    c.poly([(22, 58), (36, 44), (60, 68), (46, 82)], (255, 210, 222, 255))
    c.line([(26, 84), (74, 84)], WHITE, 4)
    add("icon_eraser", c.done())

    def magnifier(sign):
        c = disk(S, blue)
        c.ellipse(20, 18, 62, 60, None, outline=WHITE, width=8)
        c.line([(58, 56), (76, 74)], WHITE, 11)
        c.line([(31, 39), (51, 39)], WHITE, 6)
        if sign == "+":
            c.line([(41, 29), (41, 49)], WHITE, 6)
        return c.done()
    add("icon_zoomin", magnifier("+"))
    add("icon_zoomout", magnifier("-"))

    # reset view: a frame with corners
    c = disk(S, blue)
    for (x, y, dx, dy) in ((24, 24, 1, 1), (72, 24, -1, 1), (24, 70, 1, -1), (72, 70, -1, -1)):
        c.line([(x, y + 14 * dy), (x, y), (x + 14 * dx, y)], WHITE, 6, joint=None)
    c.rrect(38, 38, 58, 56, 4, WHITE)
    add("icon_reset", c.done())

    # gold coin
    c = Canvas(80, 80)
    c.ellipse(2, 5, 78, 79, darker(gold, 0.75))
    c.ellipse(2, 2, 78, 76, gold)
    c.ellipse(12, 12, 68, 66, None, outline=(255, 226, 140, 255), width=4)
    c.poly([(40, 22), (45, 34), (58, 35), (48, 43), (51, 56), (40, 49), (29, 56), (32, 43),
            (22, 35), (35, 34)], (255, 244, 200, 255))
    add("icon_gold", c.done())

    # how-to: question mark
    c = disk(S, green)
    f = ImageFont.truetype(FONT_LATIN, 64 * SS)
    c.d.text((S * SS / 2, (S - 3) * SS / 2), "?", font=f, fill=WHITE, anchor="mm")
    add("icon_howto", c.done())

    # more games: four rounded squares
    c = disk(S, blue)
    for x, y in ((26, 24), (50, 24), (26, 48), (50, 48)):
        c.rrect(x, y, x + 20, y + 20, 6, WHITE)
    add("icon_more", c.done())

    c = disk(S, orange)
    c.poly([(48, 20), (78, 46), (70, 46), (70, 74), (26, 74), (26, 46), (18, 46)], WHITE)
    c.rrect(42, 54, 54, 74, 3, orange)
    add("icon_home", c.done())

    c = disk(S, blue)
    c.rrect(32, 28, 44, 66, 4, WHITE)
    c.rrect(52, 28, 64, 66, 4, WHITE)
    add("icon_pause", c.done())

    c = disk(S, blue)
    c.line([(56, 26), (36, 47), (56, 68)], WHITE, 11)
    add("icon_back", c.done())

    c = disk(72, red)
    c.line([(24, 22), (48, 46)], WHITE, 9)
    c.line([(48, 22), (24, 46)], WHITE, 9)
    add("icon_close", c.done())

    c = disk(S, blue)
    c.line([(56, 26), (36, 47), (56, 68)], WHITE, 11)
    add("arrow_left", c.done())
    c = disk(S, blue)
    c.line([(40, 26), (60, 47), (40, 68)], WHITE, 11)
    add("arrow_right", c.done())

    def speaker(on):
        c = disk(S, green if on else grey)
        c.poly([(20, 38), (32, 38), (48, 24), (48, 70), (32, 56), (20, 56)], WHITE)
        if on:
            c.arc((44, 32, 64, 62), -55, 55, WHITE, 6)
            c.arc((46, 22, 78, 72), -55, 55, WHITE, 6)
        else:
            c.line([(58, 37), (76, 55)], WHITE, 7)
            c.line([(76, 37), (58, 55)], WHITE, 7)
        return c.done()
    add("sound_01", speaker(True))
    add("sound_02", speaker(False))
    ALIASES["icon_sound_on"] = "sound_01"
    ALIASES["icon_sound_off"] = "sound_02"

    def points(on):
        col = rgba("#FF6B6B") if on else grey
        c = disk(S, col)
        f = ImageFont.truetype(FONT_LATIN, 56 * SS)
        c.ellipse(18, 16, 78, 76, WHITE)
        c.d.text((S * SS / 2, 47 * SS), "P", font=f, fill=col, anchor="mm")
        return c.done()
    add("rb_on", points(True))
    add("rb_off", points(False))

    # check mark (cleared pictures, finished colours)
    c = Canvas(64, 64)
    c.ellipse(2, 2, 62, 62, green, outline=WHITE, width=4)
    c.line([(18, 33), (28, 43), (46, 22)], WHITE, 7, joint="curve")
    add("check", c.done())
    ALIASES["badge_installed"] = "check"

    c = Canvas(24, 24)
    c.ellipse(2, 2, 22, 22, INK)
    add("dot_01", c.done())
    c = Canvas(24, 24)
    c.ellipse(4, 4, 20, 20, (190, 196, 206, 255))
    add("dot_02", c.done())

    # HOT badge for the cross-promotion slots
    c = Canvas(64, 32)
    c.rrect(0, 0, 64, 32, 16, red)
    f = ImageFont.truetype(FONT_LATIN, 22 * SS)
    c.d.text((32 * SS, 16 * SS), "HOT", font=f, fill=WHITE, anchor="mm")
    add("badge_hot", c.done())

    # spinner: a ring of dots fading round
    c = Canvas(96, 96)
    import math
    for i in range(12):
        a = math.radians(i * 30 - 90)
        x, y = 48 + 36 * math.cos(a), 48 + 36 * math.sin(a)
        r = 4 + i * 0.45
        c.ellipse(x - r, y - r, x + r, y + r, (blue[0], blue[1], blue[2], int(60 + 195 * i / 11)))
    add("spinner", c.done())

    # effects
    e = emoji("1f4a5", 256)
    add("fx_bomb", e)
    add("fx_spray", spray_mist(256))


def spray_mist(size):
    """White mist of dots (tinted with the sprayed colour at run time)."""
    import random
    rnd = random.Random(7)
    c = Canvas(size, size)
    for _ in range(140):
        import math
        a = rnd.uniform(0, 2 * math.pi)
        rr = abs(rnd.gauss(0, size * 0.22))
        x, y = size / 2 + rr * math.cos(a), size / 2 + rr * math.sin(a)
        r = rnd.uniform(3, 12) * (1 - min(rr / (size * 0.5), 0.8))
        if r < 2 or not (r < x < size - r and r < y < size - r):
            continue
        c.ellipse(x - r, y - r, x + r, y + r, (255, 255, 255, rnd.randint(150, 255)))
    return c.done()


# ---------------------------------------------------------------- captions

def caption_image(prefix, style, colour, text, lang):
    name = prefix + lang
    if style == "title":
        return title_image(text, name)
    if style == "heading":
        return draw_text_block(text, 60, 600, INK, name)
    if style == "text":
        return draw_text_block(text, 34, 600, (80, 86, 104, 255), name, line_gap=1.35)
    if style == "button":
        col = rgba(colour)
        label = draw_text_block(text, 42, 300, WHITE, name, stroke=0)
        w = max(240, min(360, label.width + 56))
        h = 96
        c = Canvas(w, h)
        c.rrect(0, 6, w, h, 44, darker(col, 0.75))
        c.rrect(0, 0, w, h - 6, 44, col)
        out = c.done()
        out.alpha_composite(label, ((w - label.width) // 2, (h - 6 - label.height) // 2))
        return out
    if style == "corner":
        col = rgba(colour)
        c = Canvas(112, 128)
        c.ellipse(12, 3, 100, 91, darker(col, 0.8))
        c.ellipse(12, 0, 100, 88, col)
        for x, y in ((34, 22), (58, 22), (34, 46), (58, 46)):
            c.rrect(x, y, x + 20, y + 20, 6, WHITE)
        out = c.done()
        label = draw_text_block(text, 24, 112, INK, name)
        out.alpha_composite(label, ((112 - label.width) // 2, 128 - label.height))
        return out
    if style in ("tab1", "tab2"):
        sel = style == "tab2"
        w, h = 224, 88
        c = Canvas(w, h)
        fill = rgba(cap.BLUE) if sel else (230, 235, 242, 255)
        c.rrect(0, 0, w, h + 30, 30, fill)
        out = c.done().crop((0, 0, w, h))
        label = draw_text_block(text, 38, w - 24, WHITE if sel else (110, 118, 134, 255), name)
        out.alpha_composite(label, ((w - label.width) // 2, (h - label.height) // 2))
        return out
    raise ValueError(style)


def title_image(subtitle, name):
    """The wordmark: "Tessera" in tile-coloured letters, the subtitle in the language below."""
    colours = ["#F25F5C", "#FF9A3C", "#F5B82E", "#3DBE6C", "#2EC4B6", "#3C8CE7", "#8E6CEF"]
    f = ImageFont.truetype(FONT_LATIN, 120)
    word = "Tessera"
    widths = [f.getbbox(ch, anchor="ls", stroke_width=8)[2] - f.getbbox(ch, anchor="ls", stroke_width=8)[0]
              for ch in word]
    total = int(f.getlength(word)) + 40
    w, h = max(total, 560), 230
    img = Image.new("RGBA", (w, h), (0, 0, 0, 0))
    d = ImageDraw.Draw(img)
    x = (w - f.getlength(word)) / 2
    for i, ch in enumerate(word):
        d.text((x, 130), ch, font=f, fill=rgba(colours[i]), anchor="ls", stroke_width=8,
               stroke_fill=WHITE)
        x += f.getlength(ch)
    del widths
    sub = draw_text_block(subtitle, 40, w - 20, INK, name)
    img.alpha_composite(sub, ((w - sub.width) // 2, 150))
    return img


def make_captions():
    for prefix, (style, colour, texts) in cap.CAPTIONS.items():
        for lang in cap.LANGS:
            add(prefix + lang, caption_image(prefix, style, colour, texts[lang], lang))
        # the tab names also exist without the language, for screens that do not localise them
        if style in ("tab1", "tab2"):
            ALIASES[prefix] = prefix + "en"


# ---------------------------------------------------------------- promoted apps

APPS = [  # app word, tile colour, twemoji subject
    ("pixelzoo", "#FFB84D", "1f981"), ("blockdrop", "#5C7CFA", "1f9f1"),
    ("sudokugo", "#20C997", "1f9ee"), ("mahjongtrip", "#F25F5C", "1f004"),
    ("wordgarden", "#8CD867", "1f33b"), ("bubblepop", "#74C0FC", "1fae7"),
    ("tilematch", "#B197FC", "1f3b4"), ("nonogram", "#495057", "270f"),
    ("jigsawday", "#FFD43B", "1f9e9"), ("solitaire", "#2F9E44", "1f0cf"),
    ("colorflow", "#F783AC", "1f3a8"), ("mazerun", "#FF922B", "1f9ed"),
    ("hexafit", "#FCC419", "1f41d"), ("spotdiff", "#4DABF7", "1f50d"),
    ("linkdots", "#845EF7", "1f517"), ("fruitmerge", "#69DB7C", "1f349"),
    ("cookieshop", "#E8590C", "1f36a"), ("melodytap", "#343A40", "1f3b9"),
    ("starfarm", "#3B5BDB", "1f31f"), ("tessera", "#FFFFFF", None),
]


def make_app_icons():
    for word, colour, code in APPS:
        S = 140
        c = Canvas(S, S)
        col = rgba(colour)
        c.rrect(0, 4, S, S, 32, darker(col, 0.8) if word != "tessera" else (210, 214, 222, 255))
        c.rrect(0, 0, S, S - 4, 32, col)
        if code:
            if not os.path.exists(os.path.join(SVG_DIR, code + ".svg")):
                code = "1f3ae"
            e = emoji(code, 96)
            c.paste(e, (S - 96) / 2, (S - 4 - 96) / 2)
        else:   # our own icon: a 4 x 4 mosaic of tiles
            tiles = ["#F25F5C", "#FF9A3C", "#F5B82E", "#3DBE6C", "#2EC4B6", "#3C8CE7", "#8E6CEF",
                     "#F783AC"]
            for i in range(4):
                for j in range(4):
                    x, y = 26 + i * 23, 24 + j * 23
                    c.rrect(x, y, x + 20, y + 20, 5, rgba(tiles[(i + 2 * j) % len(tiles)]))
        add(word, c.done())


# ---------------------------------------------------------------- packing

def extrude(img, n=2):
    w, h = img.size
    out = Image.new("RGBA", (w + 2 * n, h + 2 * n), (0, 0, 0, 0))
    out.paste(img, (n, n))
    out.paste(img.crop((0, 0, w, 1)).resize((w, n)), (n, 0))
    out.paste(img.crop((0, h - 1, w, h)).resize((w, n)), (n, h + n))
    col_l = out.crop((n, 0, n + 1, h + 2 * n)).resize((n, h + 2 * n))
    col_r = out.crop((n + w - 1, 0, n + w, h + 2 * n)).resize((n, h + 2 * n))
    out.paste(col_l, (0, 0))
    out.paste(col_r, (w + n, 0))
    return out


def pack():
    order = sorted(SPRITES, key=lambda s: (-s[1].height, -s[1].width, s[0]))
    pages = [Image.new("RGBA", (PAGE, PAGE), (0, 0, 0, 0))]
    rects = {}
    x, y, shelf = PAD, PAD, 0
    for name, img, border, stretch in order:
        w, h = img.size
        if x + w + PAD > PAGE:
            x, y, shelf = PAD, y + shelf + PAD, 0
        if y + h + PAD > PAGE:
            pages.append(Image.new("RGBA", (PAGE, PAGE), (0, 0, 0, 0)))
            x, y, shelf = PAD, PAD, 0
        page = pages[-1]
        if stretch:
            page.paste(extrude(img), (x - 2, y - 2))
        else:
            page.paste(img, (x, y))
        rects[name] = {"page": len(pages) - 1, "x": x, "y": y, "w": w, "h": h, "border": border}
        x += w + PAD
        shelf = max(shelf, h)
    for alias, target in ALIASES.items():
        rects[alias] = dict(rects[target])
    return pages, rects


def main():
    manifest = os.path.join(ROOT, "assets", "LEVEL", "manifest.json")
    max_colours = 24
    if os.path.exists(manifest):
        max_colours = max(24, max(p["colours"] for p in json.load(open(manifest))["pictures"]))
    make_cells(max_colours)
    make_backgrounds()
    make_icons()
    make_captions()
    make_app_icons()
    pages, rects = pack()
    os.makedirs(OUT, exist_ok=True)
    names = []
    for i, p in enumerate(pages):
        bbox = p.getbbox()
        # trim the unused bottom of the last page
        if i == len(pages) - 1 and bbox:
            p = p.crop((0, 0, PAGE, min(PAGE, bbox[3] + PAD)))
        fn = f"atlas_{i}.png"
        p.save(os.path.join(OUT, fn), optimize=True)
        names.append(fn)
    with open(os.path.join(OUT, "atlas.json"), "w") as f:
        json.dump({"pages": names, "sprites": dict(sorted(rects.items()))}, f, indent=1,
                  ensure_ascii=False)
    for w in WARNINGS:
        print("warning:", w)
    print(f"{len(rects)} sprites on {len(pages)} page(s)")


if __name__ == "__main__":
    main()
