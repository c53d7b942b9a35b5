#!/usr/bin/python3
"""Renders pictures on one review image, each scaled up by whole pixels (no smoothing) on a
checkerboard so holes show, with its number below.

Usage: tools/art/contact_sheet.py [--group small|middle|large] [--tile 80] [--cols 30]
                                  [--from N --to M] [-o sheet.png]
"""
import argparse
import json
import os

from PIL import Image, ImageDraw, ImageFont

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
LEVEL = os.path.join(ROOT, "assets", "LEVEL")


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--group")
    ap.add_argument("--tile", type=int, default=80)
    ap.add_argument("--cols", type=int, default=30)
    ap.add_argument("--from", dest="first", type=int, default=1)
    ap.add_argument("--to", dest="last", type=int, default=993)
    ap.add_argument("-o", "--output", default="contact_sheet.png")
    a = ap.parse_args()
    pics = json.load(open(os.path.join(LEVEL, "manifest.json")))["pictures"]
    pics = [p for p in pics if a.first <= p["number"] <= a.last and (not a.group or p["group"] == a.group)]
    t, lab = a.tile, 14
    rows = (len(pics) + a.cols - 1) // a.cols
    sheet = Image.new("RGBA", (a.cols * (t + 4), rows * (t + lab + 4)), (255, 255, 255, 255))
    font = ImageFont.truetype(os.path.join(ROOT, "assets", "fonts", "ui.ttf"), 12)
    d = ImageDraw.Draw(sheet)
    for i, p in enumerate(pics):
        im = Image.open(os.path.join(LEVEL, f"{p['number']}.png")).convert("RGBA")
        k = max(1, t // max(im.size))
        im = im.resize((im.width * k, im.height * k), Image.NEAREST)
        x0, y0 = (i % a.cols) * (t + 4) + 2, (i // a.cols) * (t + lab + 4) + 2
        for yy in range(0, t, 8):
            for xx in range(0, t, 8):
                if (xx // 8 + yy // 8) % 2:
                    d.rectangle([x0 + xx, y0 + yy, x0 + xx + 7, y0 + yy + 7], fill=(232, 232, 232, 255))
        sheet.alpha_composite(im, (x0 + (t - im.width) // 2, y0 + (t - im.height) // 2))
        d.text((x0 + t // 2, y0 + t + 1), f"{p['number']} {p['group'][0]}{p['colours']}", font=font,
               fill=(60, 60, 60, 255), anchor="mt")
    sheet.save(a.output)
    print(f"{len(pics)} pictures -> {a.output}")


if __name__ == "__main__":
    main()
