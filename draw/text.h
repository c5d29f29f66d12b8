// The text rasterizer of every platform, for the window, the simulator and
// the tests alike: it draws from the glyph table baked at build time
// (draw/glyph_table.h), so no font or font library is needed where the
// game runs, and every CPU draws the same pixels.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "form/form.h"

namespace ms {

// A text's coverage: one alpha byte per pixel, top-left at the print position.
struct GlyphMask {
  int width = 0, height = 0;
  std::vector<std::uint8_t> alpha;
};

class TextRasterizer {
 public:
  virtual ~TextRasterizer() = default;
  // The face is the surface's font: the card's on the panel, the window's default on Form1.
  virtual const GlyphMask& Render(Surface face, double points, const std::string& text) = 0;
};

std::unique_ptr<TextRasterizer> MakeTextRasterizer();

// Whether the table holds the face at exactly these points and every
// character of the text. A text it does not hold is drawn as nothing; the
// rules print none, and a saved game holding one is refused.
bool CanDraw(Surface face, double points, const std::string& text);

}  // namespace ms
