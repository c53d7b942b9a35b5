#!/usr/bin/python3
"""Subsets the OFL fonts the game ships into assets/fonts/.

ui.ttf      Quicksand Bold (fonts-quicksand): ASCII and a few symbols, runtime labels.
ui_cjk.otf  Noto Sans CJK JP Bold (fonts-noto-cjk): ASCII plus every Hangul, kana and kanji
            character of the captions, how-to texts, picture names and a few common words.
Needs python3-fonttools. Rerun after changing captions.py or the picture names (make_names.py).
"""
import os
import shutil
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import captions  # noqa: E402
import make_names  # noqa: E402

ROOT = os.path.normpath(os.path.join(HERE, "..", ".."))
OUT = os.path.join(ROOT, "assets", "fonts")
QUICKSAND = "/usr/share/fonts/truetype/quicksand/Quicksand-Bold.ttf"
NOTO_CJK = "/usr/share/fonts/opentype/noto/NotoSansCJK-Bold.ttc"

ASCII = "".join(chr(c) for c in range(0x20, 0x7F)) + "×−…·©’“”"


def subset(src, dst, text, extra=()):
    cmd = [sys.executable, "-m", "fontTools.subset", src, "--output-file=" + dst,
           "--text=" + text, "--layout-features=*", "--no-hinting", "--desubroutinize",
           "--name-IDs=*", "--name-languages=*"] + list(extra)
    subprocess.run(cmd, check=True)


def main():
    os.makedirs(OUT, exist_ok=True)
    subset(QUICKSAND, os.path.join(OUT, "ui.ttf"), ASCII)
    chars = "".join(sorted(set(captions.all_text() + make_names.all_text() + ASCII + "0123456789")))
    subset(NOTO_CJK, os.path.join(OUT, "ui_cjk.otf"), chars, ["--font-number=0"])
    # licences
    with open("/usr/share/doc/fonts-quicksand/copyright") as f:
        q = f.read()
    with open(os.path.join(OUT, "OFL-Quicksand.txt"), "w") as f:
        f.write("Quicksand Bold, subset for Tessera (assets/fonts/ui.ttf)\n"
                "Copyright 2011 The Quicksand Project Authors\n\n")
        f.write(ofl_body(q))
    with open("/usr/share/doc/fonts-noto-cjk/copyright") as f:
        n = f.read()
    with open(os.path.join(OUT, "OFL-NotoSansCJK.txt"), "w") as f:
        f.write("Noto Sans CJK JP Bold, subset for Tessera (assets/fonts/ui_cjk.otf)\n"
                "Copyright 2014-2021 Adobe (http://www.adobe.com/), with Reserved Font Name "
                "'Source'.\n\n")
        f.write(ofl_body(n))
    print("fonts written to", OUT)


def ofl_body(copyright_text):
    """The SIL OFL 1.1 text as Debian's copyright file quotes it (one leading space per line)."""
    lines = copyright_text.splitlines()
    start = next(i for i, l in enumerate(lines) if "PREAMBLE" in l)
    out = ["SIL OPEN FONT LICENSE Version 1.1 - 26 February 2007", ""]
    for l in lines[start:]:
        if l.startswith("License:") or l.startswith("Files:"):
            break
        s = l[1:] if l.startswith(" ") else l
        out.append("" if s.strip() == "." else s)
    return "\n".join(out).rstrip() + "\n"


if __name__ == "__main__":
    main()
