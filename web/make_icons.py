#!/usr/bin/python3
"""Draws the web app's icons (web/icons) from the game's own icon design (tools/icons/make_icons.py):
192 and 512 px as they are, and a 512 px maskable one whose design sits inside the safe circle on a
full-bleed card colour, so a phone's mask never cuts a tile. Run from anywhere; deterministic."""
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tools", "icons"))
import make_icons as icons  # noqa: E402  (found through the path above)

BACKGROUND = (0xF4, 0xEF, 0xE6)  # the page's background and theme colour
SAFE = 0.72                      # the design's share of the maskable icon (the safe circle is 80 %)


def maskable(n):
    inner = int(n * SAFE)
    art = icons.render(inner)
    off = (n - inner) // 2
    rows = []
    for y in range(n):
        row = bytearray(bytes(BACKGROUND) + b"\xff") * n
        if off <= y < off + inner:
            src = art[y - off]
            for x in range(inner):
                r, g, b, a = src[4 * x:4 * x + 4]
                k = a / 255.0
                i = 4 * (x + off)
                row[i:i + 3] = bytes(int(round(c * k + bg * (1 - k))) for c, bg in zip((r, g, b), BACKGROUND))
        rows.append(bytes(row))
    return rows


def main():
    out = os.path.join(HERE, "icons")
    os.makedirs(out, exist_ok=True)
    for n in (192, 512):
        icons.write_png(os.path.join(out, f"icon-{n}.png"), n, icons.render(n))
    icons.write_png(os.path.join(out, "maskable-512.png"), 512, maskable(512))


if __name__ == "__main__":
    main()
