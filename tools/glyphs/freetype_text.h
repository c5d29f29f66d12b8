// The game's text drawn straight with FreeType, from the two font files, as
// every build once drew it at run time: hinted glyphs on whole-pixel
// advances, kerned in 26.6 units, each at the floor of its pen, merged by
// the larger coverage. On the build machine only: the glyph baker reads
// its glyphs from here, and a test checks the baked table against it.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <tuple>
#include <string>
#include <vector>

#include "draw/compositor.h"

namespace ms {

class FreeTypeText final : public TextRasterizer {
 public:
  // Throws std::runtime_error when FreeType cannot start or read a font.
  FreeTypeText(const std::string& card_font, const std::string& window_font);
  ~FreeTypeText() override;
  FreeTypeText(const FreeTypeText&) = delete;
  FreeTypeText& operator=(const FreeTypeText&) = delete;

  // The mask stays until the next call.
  const GlyphMask& Render(Surface face, double points, const std::string& text) override;

  // What the baker keeps. Each throws std::runtime_error when the face
  // lacks the character or FreeType fails.
  struct Line {
    int ascent, height;
  };
  struct Glyph {
    int box_left, box_width, box_top, box_height;
    std::int32_t advance;
    int bitmap_left, bitmap_top, width, rows;
    std::vector<std::uint8_t> coverage;  // rows x width
  };
  Line LineOf(Surface face, int points);
  Glyph GlyphOf(Surface face, int points, char32_t code);
  std::int32_t Kerning(Surface face, int points, char32_t first, char32_t second);
  std::string FamilyName(Surface face) const;

 private:
  struct Faces;
  const Glyph& KeptGlyph(Surface face, int points, char32_t code);
  std::unique_ptr<Faces> faces_;
  std::map<std::tuple<int, int, char32_t>, Glyph> kept_;
  GlyphMask mask_;
};

}  // namespace ms
