#!/usr/bin/python3
"""Writes assets/LEVEL/names.json: each picture's name and category in English, Korean and Japanese.

English comes from the art's own names in assets/LEVEL/manifest.json; Korean and Japanese from the
CLDR emoji annotations of Debian's unicode-cldr-core (the short "tts" names, annotations/ and
annotationsDerived/ for ko and ja). A picture CLDR does not name yet keeps its English name in
that language (listed on stderr) unless HAND names it. Also writes assets/LEVEL/keywords.json:
each picture's CLDR keywords (the annotations' other words) in the three languages, which the
title's search takes as further names. Rerun after make_pictures.py, then make_fonts.py.
"""
import json
import os
import sys
import xml.etree.ElementTree as ET

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.normpath(os.path.join(HERE, "..", ".."))
CLDR = "/usr/share/unicode/cldr/common"

# The art's categories in the three languages, as the title's filters show them.
CATEGORIES = {
    "Smileys & Emotion": {"en": "Smileys & Emotion", "kr": "표정과 감정", "jp": "顔と感情"},
    "People & Body": {"en": "People & Body", "kr": "사람과 몸", "jp": "人と体"},
    "Animals & Nature": {"en": "Animals & Nature", "kr": "동물과 자연", "jp": "動物と自然"},
    "Food & Drink": {"en": "Food & Drink", "kr": "음식과 음료", "jp": "食べ物と飲み物"},
    "Travel & Places": {"en": "Travel & Places", "kr": "여행과 장소", "jp": "旅行と場所"},
    "Activities": {"en": "Activities", "kr": "활동", "jp": "アクティビティ"},
    "Objects": {"en": "Objects", "kr": "사물", "jp": "もの"},
}


# Pictures newer than Debian's CLDR (41): named by hand in Korean and Japanese.
HAND = {
    22: {"kr": "접부채", "jp": "せんす"},
    41: {"kr": "마라카스", "jp": "マラカス"},
    228: {"kr": "오른쪽으로 미는 손", "jp": "右に押す手"},
    285: {"kr": "히아신스", "jp": "ヒヤシンス"},
    389: {"kr": "완두콩 꼬투리", "jp": "えんどうのさや"},
    457: {"kr": "생강", "jp": "しょうが"},
    459: {"kr": "검은 새", "jp": "黒い鳥"},
    488: {"kr": "해파리", "jp": "クラゲ"},
    494: {"kr": "플루트", "jp": "フルート"},
    650: {"kr": "흔들리는 얼굴", "jp": "ふるえる顔"},
    749: {"kr": "왼쪽으로 미는 손", "jp": "左に押す手"},
    950: {"kr": "말코손바닥사슴", "jp": "ヘラジカ"},
    960: {"kr": "분홍색 하트", "jp": "ピンクのハート"},
}


def annotations(lang, kind="tts"):
    """CLDR's short names (kind "tts") or keyword lists (kind "keywords") by code points."""
    names = {}
    for folder in ("annotations", "annotationsDerived"):
        tree = ET.parse(os.path.join(CLDR, folder, lang + ".xml"))
        for a in tree.getroot().iter("annotation"):
            if not a.text or (a.get("type") == "tts") != (kind == "tts"):
                continue
            value = a.text.strip() if kind == "tts" else [w.strip() for w in a.text.split("|") if w.strip()]
            names.setdefault(a.get("cp"), value)
    return names


def lookup(names, cps):
    for key in (cps, cps.replace("\ufe0f", ""), cps + "\ufe0f"):
        if key in names:
            return names[key]
    return None


def main():
    with open(os.path.join(ROOT, "assets", "LEVEL", "manifest.json"), encoding="utf-8") as f:
        manifest = json.load(f)
    ko, ja = annotations("ko"), annotations("ja")
    words = {"en": annotations("en", "keywords"), "kr": annotations("ko", "keywords"),
             "jp": annotations("ja", "keywords")}
    pictures, keywords = {}, {}
    for p in manifest["pictures"]:
        cps = "".join(chr(int(h, 16)) for h in p["source"][: -len(".svg")].split("-"))
        entry = {"en": p["name"]}
        kw = {}
        for cc, table in words.items():
            found = lookup(table, cps)
            if found:
                kw[cc] = found
        if kw:
            keywords[str(p["number"])] = kw
        for cc, names in (("kr", ko), ("jp", ja)):
            name = lookup(names, cps) or HAND.get(p["number"], {}).get(cc)
            if name is None:
                print(f"picture {p['number']} ({p['name']}): no {cc} name in CLDR, English kept", file=sys.stderr)
                name = p["name"]
            entry[cc] = name
        entry["category"] = p["category"]
        pictures[str(p["number"])] = entry
    out = {
        "source": "names: the art's own (en); CLDR emoji annotations, Debian unicode-cldr-core 41 (kr, jp);"
                  " translated by hand (kr, jp) where CLDR 41 has none: pictures "
                  + ", ".join(str(n) for n in sorted(HAND)),
        "categories": CATEGORIES,
        "pictures": pictures,
    }
    with open(os.path.join(ROOT, "assets", "LEVEL", "names.json"), "w", encoding="utf-8") as f:
        json.dump(out, f, ensure_ascii=False, indent=1)
        f.write("\n")
    print("names of", len(pictures), "pictures written")
    out = {
        "source": "CLDR emoji annotations' keywords, Debian unicode-cldr-core 41 (en, kr from ko, jp from ja)",
        "pictures": keywords,
    }
    with open(os.path.join(ROOT, "assets", "LEVEL", "keywords.json"), "w", encoding="utf-8") as f:
        json.dump(out, f, ensure_ascii=False, separators=(",", ":"))
        f.write("\n")
    print("keywords of", len(keywords), "pictures written")


def all_text():
    """Every character the names and categories show, for the font subset."""
    path = os.path.join(ROOT, "assets", "LEVEL", "names.json")
    if not os.path.exists(path):
        return ""
    with open(path, encoding="utf-8") as f:
        data = json.load(f)
    parts = [v for c in data["categories"].values() for v in c.values()]
    parts += [v for p in data["pictures"].values() for k, v in p.items() if k != "category"]
    return "".join(parts)


if __name__ == "__main__":
    main()
