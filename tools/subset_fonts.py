#!/usr/bin/python3
"""Cuts the game's two faces down to the characters the game can
print, renames them as the fonts' licences ask of a changed font, and writes
them as C++ arrays, with each font's licence beside it.

usage: subset_fonts.py CARD_FONT CARD_LICENCE WINDOW_FONT WINDOW_LICENCE OUT_DIR
"""
import sys
from pathlib import Path

from fontTools import subset
from fontTools.ttLib import TTFont

# The title card: ASCII, the arrows, Japanese punctuation, kana and the
# full-width forms; the score: ASCII.
CARD_RANGES = [(0x20, 0x7E), (0x2025, 0x2026), (0x2190, 0x2193), (0x3000, 0x303F),
               (0x3041, 0x309F), (0x30A0, 0x30FF), (0xFF01, 0xFF5E)]
WINDOW_RANGES = [(0x20, 0x7E)]

# Family names of the subsets: neither may carry the original's name.
CARD_NAME = "Mothership Card Gothic"
WINDOW_NAME = "Mothership Score Sans"

NOTE = ("This font is a subset of {original}, cut down to the characters the game\n"
        "prints and renamed \"{name}\". Its licence follows unchanged.\n"
        "The original font comes with Debian's package {package} (apt-get install {package}),\n"
        "whose copyright file names where its makers publish it.\n\n")


def make_subset(src, name, ranges, out):
    options = subset.Options()
    options.hinting = True          # the same hinted pixels as the full font
    options.legacy_kern = True      # the kerning FreeType reads
    options.name_IDs = ["*"]
    options.name_languages = ["*"]
    options.name_legacy = True
    options.notdef_outline = True
    options.drop_tables += ["GSUB", "GPOS", "GDEF", "MATH", "FFTM", "vhea", "vmtx"]
    # The source font's own dates stay, so that every build writes the same bytes.
    font = TTFont(src, recalcTimestamp=False)
    sub = subset.Subsetter(options)
    sub.populate(unicodes=[c for lo, hi in ranges for c in range(lo, hi + 1)])
    sub.subset(font)
    names = font["name"]
    original_family = names.getDebugName(1)
    # Names the font by: family, unique id, full name, PostScript name,
    # typographic family and its variant of the Macintosh naming.
    for record in list(names.names):
        if record.nameID in (1, 3, 4, 6, 16, 17, 18, 21, 22):
            names.removeNames(nameID=record.nameID)
    style = "Regular"
    names.setName(name, 1, 3, 1, 0x409)
    names.setName(style, 2, 3, 1, 0x409)
    names.setName(name + " " + style, 3, 3, 1, 0x409)
    names.setName(name, 4, 3, 1, 0x409)
    names.setName(name.replace(" ", "") + "-" + style, 6, 3, 1, 0x409)
    names.setName(name, 1, 1, 0, 0)
    names.setName(name, 4, 1, 0, 0)
    names.setName(name.replace(" ", "") + "-" + style, 6, 1, 0, 0)
    font.save(out)
    return original_family


def as_cpp(symbol, data):
    rows = [", ".join(str(b) for b in data[i:i + 24]) for i in range(0, len(data), 24)]
    return ("const unsigned char k%s[] = {\n  %s\n};\n" % (symbol, ",\n  ".join(rows)) +
            "EmbeddedFont %sFont() { return EmbeddedFont{k%s, sizeof k%s}; }\n" % (symbol, symbol, symbol))


def main(argv):
    if len(argv) != 6:
        sys.exit(__doc__)
    card_font, card_licence, window_font, window_licence, out_dir = argv[1:]
    out = Path(out_dir)
    out.mkdir(parents=True, exist_ok=True)
    faces = [("Card", card_font, card_licence, CARD_NAME, CARD_RANGES, "fonts-ipafont-gothic",
              "mothership-card-gothic"),
             ("Window", window_font, window_licence, WINDOW_NAME, WINDOW_RANGES, "fonts-dejavu-core",
              "mothership-score-sans")]
    cpp = ['// Made by tools/subset_fonts.py: do not edit.',
           '#include "runtime/embedded_fonts.h"', "", "namespace ms {", ""]
    for symbol, src, licence, name, ranges, package, stem in faces:
        ttf = out / (stem + ".ttf")
        original = make_subset(src, name, ranges, ttf)
        note = NOTE.format(original=original, name=name, package=package)
        (out / (stem + ".LICENSE.txt")).write_text(note + Path(licence).read_text(encoding="utf-8"),
                                                   encoding="utf-8")
        cpp.append(as_cpp(symbol, ttf.read_bytes()))
    cpp.append("}  // namespace ms")
    (out / "embedded_fonts.cpp").write_text("\n".join(cpp) + "\n", encoding="utf-8")


if __name__ == "__main__":
    main(sys.argv)
