// The two faces every build draws with, built into the program from subsets
// of the fonts (made by tools/subset_fonts.py at build time).
#pragma once

#include <cstddef>

namespace ms {

struct EmbeddedFont {
  const unsigned char* data;
  std::size_t size;
};

// The title card's face (a Japanese gothic) and the score's (a sans serif).
EmbeddedFont CardFont();
EmbeddedFont WindowFont();

}  // namespace ms
