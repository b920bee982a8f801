#!/usr/bin/env python3
"""Turns the fontsource woff2 files into TTF files whose name tables group by family.

The web builds name every weight as its own family ("Raleway Thin SemiBold"), so desktop font
loaders see one family per weight. We rewrite the names to a single family with the weight as
the style, and set the bold bit only on the bold weight.

usage: convert_fonts.py OUT_DIR FAMILY:WEIGHT:SOURCE.woff2 ...
"""
import os
import sys

from fontTools.ttLib import TTFont

STYLE_NAMES = {
    100: "Thin", 200: "ExtraLight", 300: "Light", 400: "Regular", 500: "Medium",
    600: "SemiBold", 700: "Bold", 800: "ExtraBold", 900: "Black",
}


def convert(out_dir, family, weight, source):
    font = TTFont(source)
    font.flavor = None
    style = STYLE_NAMES[weight]
    # Legacy (ID 1/2) family: only Regular and Bold may share the base name; other weights carry
    # the style in the legacy family, with the typographic family (ID 16/17) grouping them all.
    legacy_family = family if weight in (400, 700) else f"{family} {style}"
    legacy_style = "Bold" if weight == 700 else "Regular"
    full = family if weight == 400 else f"{family} {style}"
    postscript = f"{family.replace(' ', '')}-{style}"
    names = font["name"]
    names.names = [n for n in names.names if n.nameID not in (1, 2, 3, 4, 6, 16, 17, 21, 22)]
    for name_id, text in ((1, legacy_family), (2, legacy_style), (3, f"{postscript};fontsource"),
                          (4, full), (6, postscript), (16, family), (17, style)):
        names.setName(text, name_id, 3, 1, 0x409)
        names.setName(text, name_id, 1, 0, 0)
    os2 = font["OS/2"]
    os2.usWeightClass = weight
    selection = os2.fsSelection & ~0b1100001  # clear ITALIC, BOLD, REGULAR
    if weight == 700:
        selection |= 0b100000
    elif weight == 400:
        selection |= 0b1000000
    os2.fsSelection = selection
    font["head"].macStyle = 1 if weight == 700 else 0
    target = os.path.join(out_dir, f"{postscript}.ttf")
    font.save(target)
    return target


def main(argv):
    if len(argv) < 3:
        print(__doc__, file=sys.stderr)
        return 2
    out_dir = argv[1]
    os.makedirs(out_dir, exist_ok=True)
    for entry in argv[2:]:
        family, weight, source = entry.split(":", 2)
        convert(out_dir, family, int(weight), source)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
