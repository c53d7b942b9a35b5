#!/usr/bin/python3
"""Writes assets/LEVEL/names.json: each picture's name and category in English, Korean and Japanese.

English comes from the art's own names in assets/LEVEL/manifest.json; Korean and Japanese from the
CLDR emoji annotations of Debian's unicode-cldr-core (the short "tts" names, annotations/ and
annotationsDerived/ for ko and ja). A picture CLDR does not name yet keeps its English name in
that language (listed on stderr). Rerun after make_pictures.py, then make_fonts.py.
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


def annotations(lang):
    names = {}
    for folder in ("annotations", "annotationsDerived"):
        tree = ET.parse(os.path.join(CLDR, folder, lang + ".xml"))
        for a in tree.getroot().iter("annotation"):
            if a.get("type") == "tts" and a.text:
                names.setdefault(a.get("cp"), a.text.strip())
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
    pictures = {}
    for p in manifest["pictures"]:
        cps = "".join(chr(int(h, 16)) for h in p["source"][: -len(".svg")].split("-"))
        entry = {"en": p["name"]}
        for cc, names in (("kr", ko), ("jp", ja)):
            name = lookup(names, cps)
            if name is None:
                print(f"picture {p['number']} ({p['name']}): no {cc} name in CLDR, English kept", file=sys.stderr)
                name = p["name"]
            entry[cc] = name
        entry["category"] = p["category"]
        pictures[str(p["number"])] = entry
    out = {
        "source": "names: the art's own (en); CLDR emoji annotations, Debian unicode-cldr-core (kr, jp)",
        "categories": CATEGORIES,
        "pictures": pictures,
    }
    with open(os.path.join(ROOT, "assets", "LEVEL", "names.json"), "w", encoding="utf-8") as f:
        json.dump(out, f, ensure_ascii=False, indent=1)
        f.write("\n")
    print("names of", len(pictures), "pictures written")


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
