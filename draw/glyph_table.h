// The glyphs the game prints, baked ahead of the build by tools/glyphs from the
// two fonts with FreeType: per face and size, the line's metrics, every
// glyph's hinted box, advance and coverage, and the kerning between them.
// Positions are in 26.6 fixed point, as FreeType gives them. The table
// itself is generated/baked_glyphs.h, which tools/regenerate writes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "form/form.h"

namespace ms {

struct BakedSize {
  Surface face;
  int points;
  int ascent, height;  // whole pixels
};

struct BakedGlyph {
  Surface face;
  int points;
  char32_t code;
  // The box from the hinted outline's metrics, whole pixels, y up.
  int box_left, box_width, box_top, box_height;
  std::int32_t advance;  // 26.6
  // The coverage bitmap: its place against the origin, its size, and where
  // its rows (width bytes each) start in the coverage table.
  int bitmap_left, bitmap_top, width, rows;
  std::uint32_t offset;
};

struct BakedKerning {
  Surface face;
  int points;
  char32_t first, second;
  std::int32_t x;  // 26.6, never 0
};

// One code point from UTF-8 at *at, moving *at past it; malformed bytes
// give some code point, never a read past the end.
constexpr char32_t NextCodePoint(std::string_view utf8, std::size_t* at) {
  const auto b = static_cast<unsigned char>(utf8[*at]);
  const int extra = b < 0x80 ? 0 : b < 0xE0 ? 1 : b < 0xF0 ? 2 : 3;
  char32_t c = extra == 0 ? b : b & (0x3F >> extra);
  for (int k = 1; k <= extra && *at + static_cast<std::size_t>(k) < utf8.size(); ++k) {
    c = (c << 6) | (static_cast<unsigned char>(utf8[*at + static_cast<std::size_t>(k)]) & 0x3F);
  }
  *at += static_cast<std::size_t>(extra) + 1;
  return c;
}

// Where the table holds a size or a glyph, or N when it does not. Indices,
// not pointers: GCC's UndefinedBehaviorSanitizer makes a null test in a
// constant expression no longer constant.
template <std::size_t N>
constexpr std::size_t SizeAt(const BakedSize (&sizes)[N], Surface face, int points) {
  for (std::size_t n = 0; n < N; ++n) {
    if (sizes[n].face == face && sizes[n].points == points) return n;
  }
  return N;
}

template <std::size_t N>
constexpr std::size_t GlyphAt(const BakedGlyph (&glyphs)[N], Surface face, int points, char32_t code) {
  for (std::size_t n = 0; n < N; ++n) {
    if (glyphs[n].face == face && glyphs[n].points == points && glyphs[n].code == code) return n;
  }
  return N;
}

// Whether the table holds the size and every character of the text.
template <std::size_t S, std::size_t G>
constexpr bool TableHolds(const BakedSize (&sizes)[S], const BakedGlyph (&glyphs)[G], Surface face, int points,
                          std::string_view text) {
  if (SizeAt(sizes, face, points) == S) return false;
  for (std::size_t at = 0; at < text.size();) {
    if (GlyphAt(glyphs, face, points, NextCodePoint(text, &at)) == G) return false;
  }
  return true;
}

}  // namespace ms
