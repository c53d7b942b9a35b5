#!/usr/bin/python3
"""Draws the game's icon, a 4 x 4 mosaic of coloured tiles on a white card (the same design as the
`tessera` tile of the cross-promotion screen), from one description at every size it ships in:

  packaging/icons/hicolor/<n>x<n>/apps/games.tarnwick.tessera.png   the desktop's icon theme
  packaging/icons/hicolor/scalable/apps/games.tarnwick.tessera.svg  the same, as vector art
  assets/ui/app_icon.png                                          the window icon (128 px)

Each size is rasterised on its own (no scaling of a bitmap), so small sizes stay sharp.
Standard library only; the output is deterministic. Run from anywhere: tools/icons/make_icons.py
"""
import math
import os
import struct
import zlib

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
APP_ID = "games.tarnwick.tessera"
SIZES = [16, 22, 24, 32, 48, 64, 128, 256, 512]
WINDOW_SIZE = 128

# The design on a 140-unit square (y down): a shadow card, the white card, and 16 tiles.
UNIT = 140.0
MARGIN = 6.0  # room around the card, so the icon sits among others of the theme
TILE_COLOURS = ["#F25F5C", "#FF9A3C", "#F5B82E", "#3DBE6C", "#2EC4B6", "#3C8CE7", "#8E6CEF", "#F783AC"]


def rgb(hexstr):
    h = hexstr.lstrip("#")
    return tuple(int(h[i:i + 2], 16) / 255.0 for i in (0, 2, 4))


def shapes():
    """(x0, y0, x1, y1, radius, (r, g, b)) in design units, back to front."""
    out = [(0, 4, 140, 140, 32, rgb("#D2D6DE")), (0, 0, 140, 136, 32, rgb("#FFFFFF"))]
    for i in range(4):
        for j in range(4):
            x, y = 26 + i * 23, 24 + j * 23
            out.append((x, y, x + 20, y + 20, 5, rgb(TILE_COLOURS[(i + 2 * j) % len(TILE_COLOURS)])))
    return out


def rounded_box_distance(px, py, x0, y0, x1, y1, r):
    cx, cy = (x0 + x1) / 2, (y0 + y1) / 2
    hx, hy = (x1 - x0) / 2 - r, (y1 - y0) / 2 - r
    qx, qy = abs(px - cx) - hx, abs(py - cy) - hy
    outside = math.hypot(max(qx, 0.0), max(qy, 0.0))
    return outside + min(max(qx, qy), 0.0) - r


def render(n):
    """RGBA rows (top first) of the icon at n x n pixels, straight alpha."""
    scale = n / (UNIT + 2 * MARGIN)
    px = [[0.0, 0.0, 0.0, 0.0] for _ in range(n * n)]  # premultiplied while compositing
    for x0, y0, x1, y1, r, (cr, cg, cb) in shapes():
        X0, Y0, X1, Y1, R = [(v + MARGIN) * scale if k < 4 else v * scale
                             for k, v in enumerate((x0, y0, x1, y1, r))]
        for y in range(max(0, int(Y0) - 1), min(n, int(math.ceil(Y1)) + 1)):
            for x in range(max(0, int(X0) - 1), min(n, int(math.ceil(X1)) + 1)):
                d = rounded_box_distance(x + 0.5, y + 0.5, X0, Y0, X1, Y1, R)
                a = min(1.0, max(0.0, 0.5 - d))  # coverage of the pixel by the edge
                if a <= 0:
                    continue
                p = px[y * n + x]
                k = 1 - a
                p[0], p[1], p[2], p[3] = cr * a + p[0] * k, cg * a + p[1] * k, cb * a + p[2] * k, a + p[3] * k
    rows = []
    for y in range(n):
        row = bytearray()
        for x in range(n):
            r, g, b, a = px[y * n + x]
            if a > 0:
                r, g, b = r / a, g / a, b / a
            row += bytes(int(round(min(1.0, c) * 255)) for c in (r, g, b, a))
        rows.append(bytes(row))
    return rows


def write_png(path, n, rows):
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    raw = b"".join(b"\x00" + r for r in rows)
    png = (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", n, n, 8, 6, 0, 0, 0)) +
           chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(png)


def write_svg(path):
    size = UNIT + 2 * MARGIN
    parts = ['<svg xmlns="http://www.w3.org/2000/svg" width="%g" height="%g" viewBox="0 0 %g %g">' %
             (size, size, size, size)]
    for x0, y0, x1, y1, r, c in shapes():
        colour = "#%02X%02X%02X" % tuple(int(round(v * 255)) for v in c)
        parts.append('  <rect x="%g" y="%g" width="%g" height="%g" rx="%g" fill="%s"/>' %
                     (x0 + MARGIN, y0 + MARGIN, x1 - x0, y1 - y0, r, colour))
    parts.append("</svg>\n")
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w") as f:
        f.write("\n".join(parts))


def main():
    theme = os.path.join(ROOT, "packaging", "icons", "hicolor")
    for n in SIZES:
        write_png(os.path.join(theme, "%dx%d" % (n, n), "apps", APP_ID + ".png"), n, render(n))
    write_svg(os.path.join(theme, "scalable", "apps", APP_ID + ".svg"))
    write_png(os.path.join(ROOT, "assets", "ui", "app_icon.png"), WINDOW_SIZE, render(WINDOW_SIZE))


if __name__ == "__main__":
    main()
