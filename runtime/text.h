// The text rasterizer of every platform, for the window, the simulator and
// the tests alike: it draws from the glyph table baked at build time
// (runtime/glyph_table.h), so no font or font library is needed where the
// game runs, and every CPU draws the same pixels.
#pragma once

#include <memory>
#include <string>

#include "runtime/compositor.h"

namespace ms {

std::unique_ptr<TextRasterizer> MakeTextRasterizer();

// Whether the table holds the face at exactly these points and every
// character of the text. A text it does not hold is drawn as nothing; the
// rules print none, and a saved game holding one is refused.
bool CanDraw(Surface face, double points, const std::string& text);

}  // namespace ms
