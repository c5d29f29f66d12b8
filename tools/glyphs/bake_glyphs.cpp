// Bakes the glyph table: for every face and size in form/texts.h, every
// character printed there, drawn by FreeType from the font files. Writes
// the table as C++ source (one line per glyph and per bitmap row, so that
// two tables compare with diff), and each font's licence, since the
// glyphs come from the fonts.
//
// usage: bake_glyphs CARD_FONT CARD_LICENCE WINDOW_FONT WINDOW_LICENCE TABLE_H LICENCE_DIR
#include <cstdio>
#include <exception>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <utility>

#include "form/texts.h"
#include "draw/glyph_table.h"
#include "tools/glyphs/freetype_text.h"

namespace {

const char* FaceName(ms::Surface face) { return face == ms::Surface::jimen ? "Surface::jimen" : "Surface::Form1"; }

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteAll(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
  if (!out.flush()) throw std::runtime_error("cannot write " + path);
}

std::string Bake(ms::FreeTypeText& ft) {
  // Face and size, then every character printed at them, in code point order.
  std::map<std::pair<int, int>, std::set<char32_t>> wanted;
  for (const ms::PrintedText& p : ms::kPrintedTexts) {
    std::set<char32_t>& codes = wanted[{static_cast<int>(p.face), p.points}];
    const std::string_view text = p.text;
    for (std::size_t at = 0; at < text.size();) codes.insert(ms::NextCodePoint(text, &at));
  }
  std::ostringstream sizes, glyphs, kerning, coverage;
  std::uint32_t offset = 0;
  for (const auto& [key, codes] : wanted) {
    const auto face = static_cast<ms::Surface>(key.first);
    const int points = key.second;
    const ms::FreeTypeText::Line line = ft.LineOf(face, points);
    sizes << "    {" << FaceName(face) << ", " << points << ", " << line.ascent << ", " << line.height << "},\n";
    for (const char32_t code : codes) {
      const ms::FreeTypeText::Glyph g = ft.GlyphOf(face, points, code);
      glyphs << "    {" << FaceName(face) << ", " << points << ", 0x" << std::hex << static_cast<unsigned>(code)
             << std::dec << ", " << g.box_left << ", " << g.box_width << ", " << g.box_top << ", " << g.box_height
             << ", " << g.advance << ", " << g.bitmap_left << ", " << g.bitmap_top << ", " << g.width << ", "
             << g.rows << ", " << offset << "},\n";
      coverage << "    // " << FaceName(face) << " " << points << " U+" << std::hex << static_cast<unsigned>(code)
               << std::dec << "\n";
      for (int row = 0; row < g.rows; ++row) {
        coverage << "   ";
        for (int col = 0; col < g.width; ++col) coverage << " " << int{g.coverage[static_cast<std::size_t>(row * g.width + col)]} << ",";
        coverage << "\n";
      }
      offset += static_cast<std::uint32_t>(g.coverage.size());
      for (const char32_t second : codes) {
        if (const std::int32_t x = ft.Kerning(face, points, code, second)) {
          kerning << "    {" << FaceName(face) << ", " << points << ", 0x" << std::hex << static_cast<unsigned>(code)
                  << ", 0x" << static_cast<unsigned>(second) << std::dec << ", " << x << "},\n";
        }
      }
    }
  }
  std::string kerning_rows = kerning.str();
  // An array cannot be empty: a pair that is never printed, and adds nothing.
  if (kerning_rows.empty()) kerning_rows = "    {Surface::Form1, 0, 0, 0, 0},\n";
  return "// Made by tools/glyphs/bake_glyphs (tools/regenerate) from form/texts.h and the fonts: do not edit.\n"
         "#pragma once\n\n#include \"draw/glyph_table.h\"\n\nnamespace ms {\n\n"
         "// face, points, ascent, height\n"
         "inline constexpr BakedSize kBakedSizes[] = {\n" + sizes.str() + "};\n\n"
         "// face, points, code, box left, width, top, height, advance, bitmap left, top, width, rows, offset\n"
         "inline constexpr BakedGlyph kBakedGlyphs[] = {\n" + glyphs.str() + "};\n\n"
         "// face, points, first, second, x\n"
         "inline constexpr BakedKerning kBakedKerning[] = {\n" + kerning_rows + "};\n\n"
         "inline constexpr std::uint8_t kBakedCoverage[] = {\n" + coverage.str() + "};\n\n"
         "}  // namespace ms\n";
}

std::string Licence(const std::string& family, const char* package, const std::string& licence) {
  return "The game's text is drawn with glyphs rasterised ahead of the build, from\n"
         "the font " + family + ". The font's licence follows unchanged.\n"
         "The font comes with Debian's package " + package + " (apt-get install " + package + "),\n"
         "whose copyright file names where its makers publish it.\n\n" + licence;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 7) {
    std::fprintf(stderr, "usage: bake_glyphs CARD_FONT CARD_LICENCE WINDOW_FONT WINDOW_LICENCE TABLE_H LICENCE_DIR\n");
    return 2;
  }
  try {
    ms::FreeTypeText ft(argv[1], argv[3]);
    WriteAll(argv[5], Bake(ft));
    const std::string dir = argv[6];
    WriteAll(dir + "/mothership-card-gothic.LICENSE.txt",
             Licence(ft.FamilyName(ms::Surface::jimen), "fonts-ipafont-gothic", ReadAll(argv[2])));
    WriteAll(dir + "/mothership-score-sans.LICENSE.txt",
             Licence(ft.FamilyName(ms::Surface::Form1), "fonts-dejavu-core", ReadAll(argv[4])));
  } catch (const std::exception& e) {
    std::fprintf(stderr, "bake_glyphs: %s; check the fonts named to the build (cmake/glyphs.cmake).\n", e.what());
    return 1;
  }
  return 0;
}
