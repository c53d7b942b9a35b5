#!/usr/bin/python3
"""Draws the how-to pages into assets/textures/: howto01..03 (the pictures: a tap, a stroke,
pinch-zoom with the items) and howtotext0N_<lang> (their texts), plus the effect textures
fx_bomb and fx_spray. Uses the drawing helpers and fonts of make_atlas.py.

--linux draws only the linux profile's variants (howto03_linux, the mouse and keys, and
howtotext0N_linux_<lang>); it needs neither the twemoji sources nor the atlas.
"""
import os
import sys

from PIL import Image

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import captions as cap  # noqa: E402
import make_atlas as A  # noqa: E402

OUT = os.path.join(A.ROOT, "assets", "textures")
S = 560
# a small heart picture: 0 hole, 1..3 colour numbers
HEART = ["0110110",
         "1221221",
         "1222221",
         "1222221",
         "0122210",
         "0012100",
         "0001000"]
COLS = {1: A.rgba("#C2185B"), 2: A.rgba("#F25F5C"), 3: A.rgba("#FFFFFF")}


def board(c, x0, y0, cell, painted):
    """Draws the heart board; painted: set of (col, row) cells shown in their colour."""
    import PIL.ImageFont as F
    font = F.truetype(A.FONT_CJK, int(cell * 0.6) * A.SS)
    for r, row in enumerate(HEART):
        for k, ch in enumerate(row):
            n = int(ch)
            if not n:
                continue
            x, y = x0 + k * cell, y0 + r * cell
            if (k, r) in painted:
                c.rrect(x, y, x + cell, y + cell, 0, COLS[n])
            else:
                c.rrect(x, y, x + cell, y + cell, 0, (255, 255, 255, 255), outline=(205, 210, 220, 255),
                        width=1)
                c.d.text(((x + cell / 2) * A.SS, (y + cell / 2) * A.SS), str(n), font=font,
                         fill=A.DIGIT, anchor="mm")


def palette(c, y, selected):
    for i, n in enumerate((1, 2)):
        x = 200 + i * 100
        c.ellipse(x, y, x + 72, y + 72, COLS[n])
        if n == selected:
            c.ellipse(x - 8, y - 8, x + 80, y + 80, None, outline=A.INK, width=5)


def frame():
    c = A.Canvas(S, S)
    c.rrect(0, 0, S, S, 36, (246, 248, 251, 255), outline=(222, 228, 238, 255), width=3)
    return c


def finger(c, x, y, size=110):
    e = A.emoji("1f446", size)
    c.paste(e, x - size * 0.42, y - size * 0.05)


def page1():
    c = frame()
    painted = {(1, 0), (2, 0), (4, 0), (5, 0), (0, 1), (0, 2), (0, 3), (1, 4), (2, 5), (3, 6)}
    board(c, 105, 40, 50, painted)
    tx, ty = 105 + 3 * 50 + 25, 40 + 2 * 50 + 25
    c.ellipse(tx - 34, ty - 34, tx + 34, ty + 34, None, outline=A.rgba(cap.BLUE), width=5)
    c.ellipse(tx - 18, ty - 18, tx + 18, ty + 18, A.rgba(cap.BLUE, 120))
    finger(c, tx, ty)
    palette(c, 440, 2)
    return c.done()


def page2():
    c = frame()
    painted = {(1, 0), (2, 0), (4, 0), (5, 0), (0, 1), (0, 2), (0, 3), (1, 4), (2, 5), (3, 6),
               (1, 1), (2, 1), (4, 1), (5, 1), (1, 2), (2, 2), (3, 2)}
    board(c, 105, 40, 50, painted)
    pts = [(105 + k * 50 + 25, 40 + 2 * 50 + 25) for k in (1, 2, 3)] + [(105 + 4 * 50 + 25, 165)]
    c.line(pts, A.rgba(cap.BLUE, 170), 14)
    c.poly([(pts[-1][0] + 10, pts[-1][1] - 22), (pts[-1][0] + 40, pts[-1][1]),
            (pts[-1][0] + 10, pts[-1][1] + 22)], A.rgba(cap.BLUE, 200))
    finger(c, pts[-1][0], pts[-1][1])
    palette(c, 440, 2)
    return c.done()


def page3():
    c = frame()
    board(c, 154, 40, 36, set())
    cx, cy = 280, 166
    for dx, dy in ((-1, -1), (1, 1)):
        x, y = cx + dx * 175, cy + dy * 125
        c.ellipse(x - 26, y - 26, x + 26, y + 26, A.rgba(cap.BLUE, 150))
        c.line([(cx + dx * 120, cy + dy * 86), (x - dx * 30, y - dy * 21)], A.rgba(cap.BLUE), 8)
    # the items
    names = ("icon_magicpen", "icon_bomb", "icon_spray")
    imgs = {n: i for n, i, *_ in A.SPRITES if n in names}
    for k, n in enumerate(names):
        im = imgs[n].resize((110, 110), Image.LANCZOS)
        c.paste(im, 75 + k * 145, 390)
    return c.done()


def key_cap(c, x, y, w, label):
    """A keyboard key with its label, top-left at (x, y)."""
    import PIL.ImageFont as F
    c.rrect(x, y + 6, x + w, y + 66, 12, (196, 202, 214, 255))
    c.rrect(x, y, x + w, y + 58, 12, (255, 255, 255, 255), outline=(196, 202, 214, 255), width=3)
    font = F.truetype(A.FONT_LATIN, 30 * A.SS)
    c.d.text(((x + w / 2) * A.SS, (y + 29) * A.SS), label, font=font, fill=A.INK, anchor="mm")


def mouse(c, x, y):
    """A mouse seen from above, its wheel lit, with arrows for the wheel's two ways."""
    c.rrect(x, y, x + 120, y + 190, 58, (255, 255, 255, 255), outline=(160, 168, 184, 255), width=4)
    c.line([(x + 60, y + 4), (x + 60, y + 80)], (160, 168, 184, 255), 3)
    c.rrect(x + 50, y + 28, x + 70, y + 72, 10, A.rgba(cap.BLUE))
    for dy, tip in ((-1, y - 46), (1, y + 146)):
        base = tip - dy * 26
        c.poly([(x + 60, tip), (x + 44, base), (x + 76, base)], A.rgba(cap.BLUE, 200))


def page3_linux():
    c = frame()
    board(c, 60, 40, 36, set())
    mouse(c, 380, 90)
    key_cap(c, 60, 410, 120, "Home")
    key_cap(c, 200, 410, 150, "1 ... 9")
    key_cap(c, 370, 410, 110, "Esc")
    return c.done()


def main_linux():
    os.makedirs(OUT, exist_ok=True)
    page3_linux().save(os.path.join(OUT, "howto03_linux.png"), optimize=True)
    for n, texts in cap.HOWTO_LINUX.items():
        for lang, text in texts.items():
            name = f"howtotext0{n}_linux_{lang}"
            img = A.draw_text_block(text, 40, 640, A.INK, name, line_gap=1.35, min_w=640)
            img.save(os.path.join(OUT, name + ".png"), optimize=True)
    for w in A.WARNINGS:
        print("warning:", w)
    print("linux how-to pages written to", OUT)


def main():
    A.make_icons()   # the item icons appear on page 3
    os.makedirs(OUT, exist_ok=True)
    for n, f in ((1, page1), (2, page2), (3, page3)):
        f().save(os.path.join(OUT, f"howto0{n}.png"), optimize=True)
        for lang in cap.LANGS:
            img = A.draw_text_block(cap.HOWTO[n][lang], 40, 640, A.INK, f"howtotext0{n}_{lang}",
                                    line_gap=1.35, min_w=640)
            img.save(os.path.join(OUT, f"howtotext0{n}_{lang}.png"), optimize=True)
    fx = {n: i for n, i, *_ in A.SPRITES if n in ("fx_bomb", "fx_spray")}
    for n, im in fx.items():
        im.save(os.path.join(OUT, n + ".png"), optimize=True)
    credit = ("Pictures adapted from Twemoji by Twitter, Inc. and other contributors,\n"
              "licensed under CC BY 4.0; rasterised to pixel grids and colours reduced.\n"
              "Fonts: Quicksand and Noto Sans CJK (SIL Open Font License 1.1).")
    A.draw_text_block(credit, 24, 680, A.INK, "credits_en", line_gap=1.35).save(
        os.path.join(OUT, "credits_en.png"), optimize=True)
    for w in A.WARNINGS:
        print("warning:", w)
    print("how-to pages written to", OUT)


if __name__ == "__main__":
    main_linux() if "--linux" in sys.argv[1:] else main()
