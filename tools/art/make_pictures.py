#!/usr/bin/python3
"""Builds assets/LEVEL/1.png ... 993.png and assets/LEVEL/manifest.json from the Twemoji SVGs.

Usage: tools/art/make_pictures.py [--jobs 8]
Needs: npm install in tools/art, rsvg-convert (librsvg2-bin), python3-pil, python3-numpy.
Work files go to tools/art/build/ (ignored by git); the result is deterministic.
"""
import argparse
import json
import os
import random
import sys
from multiprocessing import Pool

import numpy as np

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import pixelart as px  # noqa: E402

ROOT = os.path.normpath(os.path.join(HERE, "..", ".."))
SVG_DIR = os.path.join(HERE, "node_modules", "@twemoji", "svg")
EMOJI_JSON = os.path.join(HERE, "node_modules", "emoji-datasource-twitter", "emoji.json")
BUILD = os.path.join(HERE, "build")
OUT = os.path.join(ROOT, "assets", "LEVEL")

SIZES = {
    "small": [20, 22, 24, 26, 28, 30],
    "middle": [32, 36, 40, 44, 48, 52, 56, 60],
    "large": [64, 70, 76, 82, 88, 94, 100],
}
WANT = {"small": 300, "middle": 403, "large": 290}
MAX_CHANGE = 0.11
TOTAL = 993

DROP_CATEGORIES = {"Flags", "Component"}
DROP_SUBCATEGORIES = {
    "alphanum", "arrow", "av-symbol", "geometric", "keycap", "math", "currency", "zodiac",
    "gender", "punctuation", "family", "religion", "warning", "transport-sign", "other-symbol",
    "person-symbol",
}
# Not for a children's colouring book, or near-duplicates of a kept subject.
DROP_WORDS = [
    "beer", "wine", "cocktail", "sake", "champagne", "tumbler", "clinking", "popping cork",
    "cigarette", "syringe", "pistol", "dagger", "hocho", "knife", "bomb", "skull", "coffin",
    "urn", "blood", "middle finger", "vomiting", "symbols on mouth", "zombie", "vampire",
    "ogre", "goblin", "bow and arrow", "razor", "breast-feeding", "pregnant", "slot machine",
    "headstone", "crossed swords", "pill", "face exhaling", "pile of poo", "bikini",
    "o'clock", "thirty", "quarter moon", "gibbous", "crescent moon face", "new moon",
    "waning", "waxing", "kiss mark", "lips", "tongue", "mouth", "anatomical", "lungs",
    "brain", "bone", "x-ray", "eye in speech", "shushing", "lying face", "nauseated",
    "sneezing", "mask", "passport", "identification card", "smoking", "tropical drink",
]
RECOLOURED = ["heart", "book", "circle", "square", "ball"]  # colour series: keep one each
COLOUR_WORDS = ["red", "orange", "yellow", "green", "blue", "purple", "brown", "black",
                "white", "pink", "light blue", "grey"]


def svg_for(e):
    for code in (e["unified"], e["unified"].replace("-FE0F", ""), e.get("non_qualified") or ""):
        if code:
            p = os.path.join(SVG_DIR, code.lower() + ".svg")
            if os.path.exists(p):
                return p
    return None


def subjects():
    data = json.load(open(EMOJI_JSON))
    seen_series = set()
    out = []
    for e in sorted(data, key=lambda e: e["sort_order"]):
        name = (e.get("name") or e["short_name"]).title()
        low = name.lower()
        if e["category"] in DROP_CATEGORIES or e["subcategory"] in DROP_SUBCATEGORIES:
            continue
        if not e.get("has_img_twitter", True):
            continue
        words = low.replace(":", " ").split()
        if any(w in ("man", "woman", "men", "women", "boy", "girl") for w in words) and \
                e["category"] == "People & Body" and low not in ("man", "woman", "boy", "girl"):
            continue
        if ":" in low or "skin tone" in low:
            continue
        if any(w in low for w in DROP_WORDS):
            continue
        series = None
        for r in RECOLOURED:
            for c in COLOUR_WORDS:
                if low == f"{c} {r}" or low == f"large {c} {r}" or low == f"{c} {r}s":
                    series = r
        if series:
            if series in seen_series:
                continue
            seen_series.add(series)
        p = svg_for(e)
        if p:
            out.append({"name": name, "category": e["category"], "sub": e["subcategory"], "svg": p,
                        "order": e["sort_order"]})
    return out


def convert(rgba, bbox, L, outline=True):
    """Returns the samples, the reduced grid and the grid as shipped (outlined when the
    subject has only one or two colours and the grid is big enough for a rim)."""
    s = px.sample_grid(rgba, bbox, L)
    base = px.reduce_palette(px.cells_from_samples(s))
    keys = base
    if outline and len(np.unique(base[base >= 0])) <= 2 and L >= 32:
        keys = px.add_outline(base)
    return s, base, keys


def analyse(subj):
    rgba = px.rasterise(subj["svg"], os.path.join(BUILD, "raster"))
    bbox = px.alpha_bbox(rgba)
    res = dict(subj)
    res["ok"] = {}
    if bbox is None:
        return res
    ref = px.reference_colours(px.sample_grid(rgba, bbox, 100))
    res["ref"] = int(len(ref))
    for group, sizes in SIZES.items():
        for L in sizes:
            s, base, keys = convert(rgba, bbox, L)
            cols = np.unique(keys[keys >= 0])
            ch = px.change_fraction(s, base)
            lost = px.loses_colour(ref, cols)
            c = px.crop(keys)
            area = int(c.shape[0] * c.shape[1])
            in_group = {"small": area <= 900, "middle": 900 < area <= 3600, "large": area > 3600}[group]
            good = (ch <= MAX_CHANGE and not lost and 2 <= len(cols) <= px.MAX_COLOURS and in_group
                    and px.palette_ok(cols) and (group != "large" or len(cols) >= 5))
            if good:
                res["ok"][str(L)] = {"colours": int(len(cols)), "change": round(ch, 4), "area": area}
    return res


def interleave(items, rng):
    """Orders items so that neighbours come from different categories where possible."""
    by_cat = {}
    for it in items:
        by_cat.setdefault(it["category"], []).append(it)
    for v in by_cat.values():
        rng.shuffle(v)
    cats = list(by_cat)
    out = []
    while any(by_cat.values()):
        # weight: take from the category with the most left, avoiding the previous one
        cats.sort(key=lambda c: (-len(by_cat[c]), rng.random()))
        pick = next((c for c in cats if by_cat[c] and (not out or out[-1]["category"] != c)),
                    next(c for c in cats if by_cat[c]))
        out.append(by_cat[pick].pop())
    return out


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--jobs", type=int, default=8)
    args = ap.parse_args()
    subs = subjects()
    print(f"{len(subs)} subjects after the filter", flush=True)
    cache = os.path.join(BUILD, "analysis.json")
    if os.path.exists(cache):
        results = json.load(open(cache))
    else:
        os.makedirs(BUILD, exist_ok=True)
        with Pool(args.jobs) as pool:
            results = pool.map(analyse, subs, chunksize=4)
        json.dump(results, open(cache, "w"))
    rng = random.Random(993)

    def ok_sizes(r, g):
        return [int(L) for L in SIZES[g] if str(L) in r["ok"]]

    usable = [r for r in results if r["ok"] and not any(w in r["name"].lower() for w in DROP_WORDS)]
    print(f"{len(usable)} subjects convert well at some size", flush=True)
    chosen = {"small": [], "middle": [], "large": []}
    taken = set()
    # Large: the richest subjects that hold up at a large size.
    cand = [r for r in usable if ok_sizes(r, "large")]
    cand.sort(key=lambda r: (-max(r["ok"][str(L)]["colours"] for L in ok_sizes(r, "large")), r["order"]))
    for r in cand[:WANT["large"]]:
        chosen["large"].append(r)
        taken.add(r["name"])
    # Small: the simplest of the rest.
    cand = [r for r in usable if r["name"] not in taken and ok_sizes(r, "small")]
    cand.sort(key=lambda r: (r.get("ref", 99), min(ok_sizes(r, "small")), r["order"]))
    for r in cand[:WANT["small"]]:
        chosen["small"].append(r)
        taken.add(r["name"])
    cand = [r for r in usable if r["name"] not in taken and ok_sizes(r, "middle")]
    need_mid = TOTAL - len(chosen["small"]) - len(chosen["large"])
    cand.sort(key=lambda r: r["order"])
    if len(cand) < need_mid:
        sys.exit(f"only {len(cand)} middle candidates for {need_mid} places")
    # keep a spread of categories: interleave, then cut
    chosen["middle"] = interleave(cand, rng)[:need_mid]
    for g in chosen:
        print(f"{g}: {len(chosen[g])}", flush=True)

    # Sizes: any good size of the group, for variety.
    plan = []
    for g, lst in chosen.items():
        for r in lst:
            L = rng.choice(ok_sizes(r, g))
            plan.append((g, r, L))

    # Numbering: every group reads as a varied sequence, the groups are mixed.
    seqs = {}
    for g in chosen:
        items = [p for p in plan if p[0] == g]
        order = interleave([dict(p[1], _p=p) for p in items], rng)
        seqs[g] = [o["_p"] for o in order]
    slots = []
    for g, seq in seqs.items():
        n = len(seq)
        for i, p in enumerate(seq):
            slots.append(((i + rng.random() * 0.5) / n, p))
    slots.sort(key=lambda t: t[0])
    numbered = [p for _, p in slots]
    # The fallback pictures the game opens by itself: make them inviting middle-sized ones.
    fallbacks = {500: ["Rainbow", "Tropical Fish", "Octopus", "Butterfly", "Hatching Chick"],
                 244: ["Turtle", "Hatching Chick", "Sunflower", "Strawberry", "Parrot", "Butterfly"]}
    for number, wanted in fallbacks.items():
        for name in wanted:
            idx = next((i for i, p in enumerate(numbered) if p[1]["name"] == name
                        and p[0] == "middle" and i + 1 not in fallbacks), None)
            if idx is not None:
                numbered[idx], numbered[number - 1] = numbered[number - 1], numbered[idx]
                break

    os.makedirs(OUT, exist_ok=True)
    manifest = []
    for n, (g, r, L) in enumerate(numbered, start=1):
        rgba = px.rasterise(r["svg"], os.path.join(BUILD, "raster"))
        bbox = px.alpha_bbox(rgba)
        _, _, keys = convert(rgba, bbox, L)
        keys = px.crop(keys)
        img = px.keys_to_image(keys)
        img.save(os.path.join(OUT, f"{n}.png"), optimize=True)
        cols = len(np.unique(keys[keys >= 0]))
        area = keys.shape[0] * keys.shape[1]
        group = "small" if area <= 900 else ("middle" if area <= 3600 else "large")
        assert group == g, (r["name"], L, keys.shape)
        manifest.append({"number": n, "name": r["name"], "category": r["category"], "group": g,
                         "width": int(keys.shape[1]), "height": int(keys.shape[0]),
                         "colours": int(cols),
                         "source": os.path.basename(r["svg"])})
    with open(os.path.join(OUT, "manifest.json"), "w") as f:
        json.dump({"source": "@twemoji/svg 15.0.0 (CC BY 4.0), names from emoji-datasource-twitter 15.1.2",
                   "groups": {"small": "area <= 900", "middle": "900 < area <= 3600",
                              "large": "area > 3600"},
                   "counts": {g: len(v) for g, v in chosen.items()},
                   "merge_limit_de76": px.MERGE_DE, "merge_limit_grey_de76": px.MERGE_DE_GREY,
                   "grey_chroma": px.GREY_CHROMA,
                   "pictures": manifest}, f, indent=1, ensure_ascii=False)
    print(f"wrote {len(manifest)} pictures")


if __name__ == "__main__":
    main()
