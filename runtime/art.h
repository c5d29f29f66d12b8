// The pictures of the scene and the window icon, built into the program from
// the text pixel maps in art/.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "runtime/runtime.h"

namespace ms {

struct Picture {
  int width = 0, height = 0;
  std::vector<std::uint32_t> px;  // 0xRRGGBB, row by row
  std::uint32_t at(int x, int y) const { return px[static_cast<size_t>(y * width + x)]; }
};

// Reads one pixel map: a `size W H` line, `color C R G B` lines giving each
// character its colour, then `pixels` and H rows of W characters. `#` starts
// a comment line. Throws std::runtime_error naming the line that is wrong.
Picture ParsePicture(const std::string& name, const std::string& text);

// The picture of a sprite; the panel has none and gets an empty picture.
const Picture& PictureOf(Control c);
const Picture& IconPicture();

}  // namespace ms
