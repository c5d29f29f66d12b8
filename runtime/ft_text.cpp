/*
 * Turns a line of UTF-8 text into an 8-bit coverage mask with FreeType, using the two faces built
 * into the program. The constructor starts FreeType, opens both faces from memory and throws when
 * a panel text holds a character the card face lacks. Render measures the line in a first pass
 * over the glyphs, then loads each glyph again to paint it into a mask of that size. Every mask is
 * kept in masks_, keyed by surface, whole point size and text, so a repeated call returns the
 * stored one.
 */
#include "runtime/ft_text.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "runtime/embedded_fonts.h"

namespace ms {

namespace {

constexpr unsigned kDpi = 96;  // the layout's pixels per inch

// 26.6 fixed point to whole pixels.
int Floor(FT_Pos v) { return static_cast<int>((v & -64) / 64); }
// Rounds up by adding 63/64 before flooring: 65 (1 + 1/64 px) becomes 128, so 2 pixels; Floor(-10)
// is -1.
int Ceil(FT_Pos v) { return Floor(v + 63); }

std::vector<char32_t> CodePoints(const std::string& utf8) {
  std::vector<char32_t> out;
  for (size_t n = 0; n < utf8.size();) {
    const auto b = static_cast<unsigned char>(utf8[n]);
    // The lead byte gives the count of following bytes, and a sequence cut short by the string's
    // end uses only the bytes there are. For é, 0xC3 0xA9: extra is 1, c starts as 0x03, then (3
    // << 6) | 0x29 = 0xE9.
    const int extra = b < 0x80 ? 0 : b < 0xE0 ? 1 : b < 0xF0 ? 2 : 3;
    char32_t c = extra == 0 ? b : b & (0x3F >> extra);
    for (int k = 1; k <= extra && n + static_cast<size_t>(k) < utf8.size(); ++k) {
      c = (c << 6) | (static_cast<unsigned char>(utf8[n + static_cast<size_t>(k)]) & 0x3F);
    }
    out.push_back(c);
    n += static_cast<size_t>(extra) + 1;
  }
  return out;
}

}  // namespace

struct FtText::Faces {
  FT_Library library = nullptr;
  FT_Face card = nullptr;
  FT_Face window = nullptr;
  ~Faces() {
    if (card) FT_Done_Face(card);
    if (window) FT_Done_Face(window);
    if (library) FT_Done_FreeType(library);
  }
};

std::unique_ptr<TextRasterizer> MakeTextRasterizer(const Scene& scene) { return std::make_unique<FtText>(scene); }

FtText::FtText(const Scene& scene) : faces_(std::make_unique<Faces>()) {
  const auto open = [&](EmbeddedFont font, FT_Face& face) {
    if (FT_New_Memory_Face(faces_->library, font.data, static_cast<FT_Long>(font.size), 0, &face) != 0) {
      throw FontError("a built-in font could not be read; rebuild the program.");
    }
  };
  // The lambda is called only after this, since opening a face needs the library.
  if (FT_Init_FreeType(&faces_->library) != 0) throw FontError("the font renderer could not start.");
  open(CardFont(), faces_->card);
  open(WindowFont(), faces_->window);
  std::string missing;
  for (const TextRun& run : scene.panel_texts) {
    for (const char32_t c : CodePoints(run.text)) {
      // Spaces and control characters are not checked; each missing code point is listed once, as
      // U+XXXX, separated by spaces.
      if (c <= ' ' || FT_Get_Char_Index(faces_->card, c) != 0) continue;
      char buf[16];
      std::snprintf(buf, sizeof buf, "%sU+%04X", missing.empty() ? "" : " ", static_cast<unsigned>(c));
      if (missing.find(buf + (missing.empty() ? 0 : 1)) == std::string::npos) missing += buf;
    }
  }
  if (!missing.empty()) {
    throw FontError("the built-in title font has no glyph for " + missing +
                    "; add the characters to tools/subset_fonts.py and rebuild.");
  }
}

FtText::~FtText() = default;

const GlyphMask& FtText::Render(Surface surface, double points, const std::string& text) {
  // Sizes are rounded to whole points, so 9.6 and 10.4 share one cached mask; empty text, or a
  // size FreeType refuses, caches an empty mask.
  const int size = static_cast<int>(std::lround(points));
  const auto key = std::make_tuple(static_cast<int>(surface), size, text);
  auto it = masks_.find(key);
  if (it != masks_.end()) return it->second;

  GlyphMask mask;
  FT_Face face = surface == Surface::jimen ? faces_->card : faces_->window;
  // At 96 per inch, 10 points is 10 × 96 / 72 ≈ 13.3 pixels to the em; the size goes in as 26.6,
  // so 10 becomes 640.
  if (!text.empty() && FT_Set_Char_Size(face, 0, size * 64, kDpi, kDpi) == 0) {
    const FT_Fixed scale = face->size->metrics.y_scale;
    const int ascent = Ceil(FT_MulFix(face->ascender, scale));
    const int height = Ceil(FT_MulFix(face->ascender - face->descender, scale));
    constexpr FT_Int32 kLoad = FT_LOAD_DEFAULT | FT_LOAD_TARGET_NORMAL;

    // Lay the line out on hinted advances with the font's kerning, in 26.6
    // units; each glyph's box comes from its hinted outline's metrics.
    struct Placed {
      FT_UInt index;
      FT_Pos x;
    };
    std::vector<Placed> line;
    FT_Pos x = 0;
    FT_UInt previous = 0;
    // The bounds start at the pen origin and span the full line height, so a drawn mask is at
    // least ascender to descender tall.
    int minx = 0, maxx = 0, miny = 0, maxy = height;
    for (const char32_t c : CodePoints(text)) {
      const FT_UInt index = FT_Get_Char_Index(face, c);
      // A glyph that fails to load is left out: no advance, and it does not become the previous
      // glyph for kerning.
      if (FT_Load_Glyph(face, index, kLoad) != 0) continue;
      const FT_Glyph_Metrics& m = face->glyph->metrics;
      if (previous && index && FT_HAS_KERNING(face)) {
        FT_Vector delta{};
        FT_Get_Kerning(face, previous, index, FT_KERNING_UNFITTED, &delta);
        x += delta.x;
      }
      previous = index;
      line.push_back({index, x});
      const int left = Floor(m.horiBearingX);
      const int right = Ceil(m.horiBearingX + m.width);
      const int top = Floor(m.horiBearingY);
      const int bottom = top - Ceil(m.height);
      const int px = Floor(x) + left;
      // The glyph's top row, with the baseline at y = ascent and rows growing downward.
      const int py = ascent - top;
      minx = std::min(minx, px);
      maxx = std::max(maxx, px + (right - left));
      miny = std::min(miny, py);
      maxy = std::max(maxy, py + (top - bottom));
      x += face->glyph->advance.x;
    }
    // The mask also reaches the pen's final position, so a trailing space keeps its width.
    maxx = std::max(maxx, Floor(x));

    if (maxx > minx) {
      mask.width = maxx - minx;
      mask.height = maxy - miny;
      mask.alpha.assign(static_cast<size_t>(mask.width) * static_cast<size_t>(mask.height), 0);
      const int xstart = -minx, ystart = -miny;
      for (const Placed& p : line) {
        // The face has one glyph slot, so each glyph is loaded again here to render it.
        if (FT_Load_Glyph(face, p.index, kLoad) != 0 || FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL) != 0) {
          continue;
        }
        const FT_Bitmap& bm = face->glyph->bitmap;
        const int gx = xstart + Floor(p.x) + face->glyph->bitmap_left;
        const int gy = ystart + ascent - face->glyph->bitmap_top;
        for (int row = 0; row < static_cast<int>(bm.rows); ++row) {
          const int y = gy + row;
          if (y < 0 || y >= mask.height) continue;
          const unsigned char* src = bm.buffer + row * bm.pitch;
          for (int col = 0; col < static_cast<int>(bm.width); ++col) {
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
  // The new mask is stored, and a reference to the stored copy is returned.
  return masks_.emplace(key, std::move(mask)).first->second;
}

}  // namespace ms
