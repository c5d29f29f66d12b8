/*
 * Draws text from the glyph table baked into the build, and checks at compile time that the table
 * holds each text the game prints. Draw lays a line out in 26.6 units, sizes a mask to fit every
 * glyph box and the pen's end, then copies each glyph's coverage into it. GlyphText caches each
 * mask it draws, keyed by face, rounded size and text, so the reference Render returns stays valid
 * for the rasterizer's life.
 */
#include <algorithm>
#include <cmath>
#include <iterator>
#include <map>
#include <tuple>
#include <vector>

#include "baked_glyphs.h"
#include "draw/text.h"
#include "form/texts.h"

namespace ms {

// Every text the game prints has its glyphs in the table the build baked.
constexpr bool TableHoldsEveryText() {
  for (const PrintedText& p : kPrintedTexts) {
    if (!TableHolds(kBakedSizes, kBakedGlyphs, p.face, p.points, p.text)) return false;
  }
  return true;
}
static_assert(TableHoldsEveryText(), "the baked glyph table lacks a text of form/texts.h: rebake it");

namespace {

// 26.6 fixed point to whole pixels.
int Floor(std::int64_t v) { return static_cast<int>((v & -64) / 64); }

// A linear scan of the kerning table; pairs it does not list kern by 0.
std::int32_t Kerning(Surface face, int points, char32_t first, char32_t second) {
  for (const BakedKerning& k : kBakedKerning) {
    if (k.face == face && k.points == points && k.first == first && k.second == second) return k.x;
  }
  return 0;
}

// Lays a line out as FreeType did when the glyphs were baked: hinted
// advances and the font's kerning in 26.6 units, each glyph at the floor of
// its pen, its box from the hinted metrics; overlapping glyphs keep the
// stronger coverage.
GlyphMask Draw(Surface face, int points, const std::string& text) {
  GlyphMask mask;
  const std::size_t at_size = SizeAt(kBakedSizes, face, points);
  // An empty text, or a size the table lacks, gives an empty mask.
  if (text.empty() || at_size == std::size(kBakedSizes)) return mask;
  const BakedSize* size = &kBakedSizes[at_size];
  struct Placed {
    const BakedGlyph* glyph;
    std::int64_t x;
  };
  std::vector<Placed> line;
  std::int64_t x = 0;
  char32_t previous = 0;
  // The bounds start at the pen origin and cover the size's full line height, so even a line of
  // blanks gets that height.
  int minx = 0, maxx = 0, miny = 0, maxy = size->height;
  for (std::size_t at = 0; at < text.size();) {
    const char32_t c = NextCodePoint(text, &at);
    const std::size_t at_glyph = GlyphAt(kBakedGlyphs, face, points, c);
    // A character the table lacks is skipped: the pen does not move, and the kerning pair spans
    // the gap.
    if (at_glyph == std::size(kBakedGlyphs)) continue;
    const BakedGlyph* g = &kBakedGlyphs[at_glyph];
    // No kerning before the first placed glyph, since previous starts at 0.
    if (previous) x += Kerning(face, points, previous, c);
    previous = c;
    line.push_back({g, x});
    const int px = Floor(x) + g->box_left;
    const int py = size->ascent - g->box_top;
    minx = std::min(minx, px);
    maxx = std::max(maxx, px + g->box_width);
    miny = std::min(miny, py);
    maxy = std::max(maxy, py + g->box_height);
    x += g->advance;
  }
  // Trailing advance widens the mask, so a final space still takes room.
  maxx = std::max(maxx, Floor(x));
  // Nothing was placed and the pen never moved, so there is no mask.
  if (maxx <= minx) return mask;

  mask.width = maxx - minx;
  mask.height = maxy - miny;
  mask.alpha.assign(static_cast<size_t>(mask.width) * static_cast<size_t>(mask.height), 0);
  for (const Placed& p : line) {
    const BakedGlyph& g = *p.glyph;
    // Subtracting minx and miny moves a glyph that reaches left of the origin or above the ascent
    // into the mask.
    const int gx = Floor(p.x) + g.bitmap_left - minx;
    const int gy = size->ascent - g.bitmap_top - miny;
    for (int row = 0; row < g.rows; ++row) {
      const int y = gy + row;
      if (y < 0 || y >= mask.height) continue;
      const std::uint8_t* src = kBakedCoverage + g.offset + static_cast<std::size_t>(row * g.width);
      for (int col = 0; col < g.width; ++col) {
        const int px = gx + col;
        if (px < 0 || px >= mask.width) continue;
        std::uint8_t& a = mask.alpha[static_cast<size_t>(y) * static_cast<size_t>(mask.width) + static_cast<size_t>(px)];
        a = std::max(a, src[col]);
      }
    }
  }
  return mask;
}

class GlyphText final : public TextRasterizer {
 public:
  const GlyphMask& Render(Surface face, double points, const std::string& text) override {
    // The size is rounded to the nearest whole number, so 8.4 draws at 8.
    const int size = static_cast<int>(std::lround(points));
    const auto key = std::make_tuple(static_cast<int>(face), size, text);
    auto it = masks_.find(key);
    // Draws a mask only on the first request for its key; later requests return the cached mask.
    if (it == masks_.end()) it = masks_.emplace(key, Draw(face, size, text)).first;
    return it->second;
  }

 private:
  std::map<std::tuple<int, int, std::string>, GlyphMask> masks_;
};

}  // namespace

std::unique_ptr<TextRasterizer> MakeTextRasterizer() { return std::make_unique<GlyphText>(); }

bool CanDraw(Surface face, double points, const std::string& text) {
  // Written as a negated test so that NaN is rejected as well.
  if (!(points >= 1 && points <= 1000)) return false;
  const int size = static_cast<int>(points);
  // Fractional sizes fail here: 8.5 truncates to 8, which is not equal to 8.5.
  return size == points && TableHolds(kBakedSizes, kBakedGlyphs, face, size, text);
}

}  // namespace ms
