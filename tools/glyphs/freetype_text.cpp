/*
 * Rasterises the game's text straight with FreeType from two font files: the card face serves
 * Surface::jimen and the window face every other surface. Faces owns the library and both faces,
 * and each query first sizes the chosen face at kDpi, so a call never relies on the size an
 * earlier call left. LineOf, GlyphOf and Kerning hand the baker raw metrics and bitmaps. Render
 * lays out a whole line from glyphs cached in kept_ and merges them into mask_, which the next
 * Render replaces.
 */
#include "tools/glyphs/freetype_text.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "draw/glyph_table.h"

namespace ms {

namespace {

// Sizes are in points, so at 96 dpi a 12-point face is 16 pixels per em.
constexpr unsigned kDpi = 96;  // the layout's pixels per inch
constexpr FT_Int32 kLoad = FT_LOAD_DEFAULT | FT_LOAD_TARGET_NORMAL;

// 26.6 fixed point to whole pixels.
int Floor(FT_Pos v) { return static_cast<int>((v & -64) / 64); }
// Floor masks off the six fractional bits, which rounds toward negative infinity: -10 becomes -64
// and so -1. Ceil adds 63 first, so 65 gives 2 while 64 stays 1.
int Ceil(FT_Pos v) { return Floor(v + 63); }

// NextCodePoint moves at past each character, so the loop ends once the whole string is consumed.
std::vector<char32_t> CodePoints(const std::string& utf8) {
  std::vector<char32_t> out;
  for (std::size_t at = 0; at < utf8.size();) out.push_back(NextCodePoint(utf8, &at));
  return out;
}

}  // namespace

struct FreeTypeText::Faces {
  FT_Library library = nullptr;
  FT_Face card = nullptr;
  FT_Face window = nullptr;
  // Frees only what was created, so a constructor that throws partway still releases the library
  // and any face it opened, because faces_ already exists by then.
  ~Faces() {
    if (card) FT_Done_Face(card);
    if (window) FT_Done_Face(window);
    if (library) FT_Done_FreeType(library);
  }
  // Picks the card face for Surface::jimen and the window face otherwise, then sets the size in
  // 26.6 points at kDpi on both axes.
  FT_Face Sized(Surface surface, int points) {
    FT_Face face = surface == Surface::jimen ? card : window;
    if (FT_Set_Char_Size(face, 0, points * 64, kDpi, kDpi) != 0) {
      throw std::runtime_error("FreeType cannot size a face at " + std::to_string(points) + " points");
    }
    return face;
  }
};

FreeTypeText::FreeTypeText(const std::string& card_font, const std::string& window_font)
    : faces_(std::make_unique<Faces>()) {
  if (FT_Init_FreeType(&faces_->library) != 0) throw std::runtime_error("FreeType could not start");
  // The card font is opened first, so a bad card font is reported before the window font is tried.
  for (auto [path, face] : {std::pair{&card_font, &faces_->card}, std::pair{&window_font, &faces_->window}}) {
    if (FT_New_Face(faces_->library, path->c_str(), 0, face) != 0) {
      throw std::runtime_error("FreeType cannot read the font " + *path);
    }
  }
}

FreeTypeText::~FreeTypeText() = default;

std::string FreeTypeText::FamilyName(Surface face) const {
  const FT_Face f = face == Surface::jimen ? faces_->card : faces_->window;
  // A font without a family name yields an empty string.
  return f->family_name ? f->family_name : "";
}

FreeTypeText::Line FreeTypeText::LineOf(Surface surface, int points) {
  const FT_Face face = faces_->Sized(surface, points);
  const FT_Fixed scale = face->size->metrics.y_scale;
  // FreeType's descender is negative, so ascender minus descender is the full line height. Both
  // scale by the face's y scale into 26.6 pixels and round up.
  return Line{Ceil(FT_MulFix(face->ascender, scale)), Ceil(FT_MulFix(face->ascender - face->descender, scale))};
}

FreeTypeText::Glyph FreeTypeText::GlyphOf(Surface surface, int points, char32_t code) {
  const FT_Face face = faces_->Sized(surface, points);
  // Index 0 is the missing glyph, so an absent character fails here instead of baking that glyph's
  // box.
  const FT_UInt index = FT_Get_Char_Index(face, code);
  if (index == 0) throw std::runtime_error("the font " + FamilyName(surface) + " has no glyph for U+" + std::to_string(code));
  if (FT_Load_Glyph(face, index, kLoad) != 0) throw std::runtime_error("FreeType cannot load a glyph");
  Glyph g;
  const FT_Glyph_Metrics& m = face->glyph->metrics;
  g.box_left = Floor(m.horiBearingX);
  // The box runs from the floored left bearing to the rounded-up right edge, so a fractional edge
  // widens it. A bearing of 0.5 px and a width of 3 px give left 0 and width 4.
  g.box_width = Ceil(m.horiBearingX + m.width) - g.box_left;
  g.box_top = Floor(m.horiBearingY);
  g.box_height = Ceil(m.height);
  // The advance stays in 26.6 units because Render adds it to a 26.6 pen.
  g.advance = static_cast<std::int32_t>(face->glyph->advance.x);
  if (FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL) != 0) throw std::runtime_error("FreeType cannot draw a glyph");
  const FT_Bitmap& bm = face->glyph->bitmap;
  g.bitmap_left = face->glyph->bitmap_left;
  g.bitmap_top = face->glyph->bitmap_top;
  g.width = static_cast<int>(bm.width);
  g.rows = static_cast<int>(bm.rows);
  // Rows are copied one at a time because pitch may pad each row past width. Coverage keeps
  // exactly rows times width bytes.
  for (int row = 0; row < g.rows; ++row) {
    const unsigned char* src = bm.buffer + row * bm.pitch;
    g.coverage.insert(g.coverage.end(), src, src + g.width);
  }
  return g;
}

std::int32_t FreeTypeText::Kerning(Surface surface, int points, char32_t first, char32_t second) {
  const FT_Face face = faces_->Sized(surface, points);
  // A face without kerning data gives 0 for every pair.
  if (!FT_HAS_KERNING(face)) return 0;
  FT_Vector delta{};
  // Unfitted kerning is the scaled offset in 26.6 units, left unrounded.
  FT_Get_Kerning(face, FT_Get_Char_Index(face, first), FT_Get_Char_Index(face, second), FT_KERNING_UNFITTED, &delta);
  return static_cast<std::int32_t>(delta.x);
}

// FreeType draws a glyph the same wherever it lands: each is hinted and
// drawn once per size, as a million score lines would otherwise hint and
// draw the same eleven glyphs millions of times. The lines are still laid
// out here, by FreeType's advances and kerning.
const FreeTypeText::Glyph& FreeTypeText::KeptGlyph(Surface surface, int points, char32_t code) {
  const auto key = std::make_tuple(static_cast<int>(surface), points, code);
  // Elements of a std::map never move on insertion, so the glyph references that Render keeps for
  // its line stay valid while later characters add entries.
  auto it = kept_.find(key);
  if (it == kept_.end()) it = kept_.emplace(key, GlyphOf(surface, points, code)).first;
  return it->second;
}

const GlyphMask& FreeTypeText::Render(Surface surface, double points, const std::string& text) {
  // Points round to the nearest whole size, with halves going away from zero, so 10.5 renders at
  // 11 and shares cached glyphs with 11.
  const int size = static_cast<int>(std::lround(points));
  GlyphMask mask;
  FT_Face face = surface == Surface::jimen ? faces_->card : faces_->window;
  // With empty text, or a size FreeType refuses, the mask stays default-constructed.
  if (!text.empty() && FT_Set_Char_Size(face, 0, size * 64, kDpi, kDpi) == 0) {
    const FT_Fixed scale = face->size->metrics.y_scale;
    const int ascent = Ceil(FT_MulFix(face->ascender, scale));
    const int height = Ceil(FT_MulFix(face->ascender - face->descender, scale));

    // Lay the line out on hinted advances with the font's kerning, in 26.6
    // units; each glyph's box comes from its hinted outline's metrics.
    struct Placed {
      const Glyph* glyph;
      FT_Pos x;
    };
    std::vector<Placed> line;
    FT_Pos x = 0;
    FT_UInt previous = 0;
    // The extents start at the pen origin and the full line height, so the mask is never shorter
    // than the line.
    int minx = 0, maxx = 0, miny = 0, maxy = height;
    for (const char32_t c : CodePoints(text)) {
      const FT_UInt index = FT_Get_Char_Index(face, c);
      // A character the face lacks throws here, from GlyphOf.
      const Glyph& g = KeptGlyph(surface, size, c);
      // Kerning needs the previous index and this one, so the first character and any unmapped one
      // add no kerning.
      if (previous && index && FT_HAS_KERNING(face)) {
        FT_Vector delta{};
        FT_Get_Kerning(face, previous, index, FT_KERNING_UNFITTED, &delta);
        x += delta.x;
      }
      previous = index;
      line.push_back({&g, x});
      // The glyph's pixel box starts at its pen, floored to a whole pixel, plus its left bearing.
      // Its top is measured down from the ascent.
      const int px = Floor(x) + g.box_left;
      const int py = ascent - g.box_top;
      minx = std::min(minx, px);
      maxx = std::max(maxx, px + g.box_width);
      miny = std::min(miny, py);
      maxy = std::max(maxy, py + g.box_height);
      x += g.advance;
    }
    // The final pen position counts too, so a line of spaces still has width.
    maxx = std::max(maxx, Floor(x));

    if (maxx > minx) {
      mask.width = maxx - minx;
      mask.height = maxy - miny;
      mask.alpha.assign(static_cast<size_t>(mask.width) * static_cast<size_t>(mask.height), 0);
      // Everything shifts so the leftmost and topmost pixels land at 0. A glyph that reaches one
      // pixel left of the pen gives minx -1 and moves the whole line one pixel right.
      const int xstart = -minx, ystart = -miny;
      for (const Placed& p : line) {
        const Glyph& g = *p.glyph;
        const int gx = xstart + Floor(p.x) + g.bitmap_left;
        const int gy = ystart + ascent - g.bitmap_top;
        for (int row = 0; row < g.rows; ++row) {
          const int y = gy + row;
          if (y < 0 || y >= mask.height) continue;
          const std::uint8_t* src = g.coverage.data() + static_cast<size_t>(row) * static_cast<size_t>(g.width);
          for (int col = 0; col < g.width; ++col) {
            const int px = gx + col;
            if (px < 0 || px >= mask.width) continue;
            // Overlapping glyphs keep the stronger coverage.
            std::uint8_t& a = mask.alpha[static_cast<size_t>(y) * static_cast<size_t>(mask.width) + static_cast<size_t>(px)];
            a = std::max<std::uint8_t>(a, src[col]);
          }
        }
      }
    }
  }
  // The new mask replaces the previous one, and the returned reference lasts until the next
  // Render.
  mask_ = std::move(mask);
  return mask_;
}

}  // namespace ms
