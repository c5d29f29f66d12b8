// The pixel types every drawing layer shares: a picture, the frame the
// window shows, a rectangle of either, and pixels that belong to someone
// else (a window's surface) that a frame is written onto.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "form/form.h"

namespace ms {

struct Picture {
  int width = 0, height = 0;
  std::vector<std::uint32_t> px;  // 0xRRGGBB, row by row
  std::uint32_t at(int x, int y) const { return px[static_cast<size_t>(y * width + x)]; }
};

// What the window shows: 325 x 358 pixels.
struct Frame : Picture {
  Frame() : Picture{kClientWidth, kClientHeight, std::vector<std::uint32_t>(kClientWidth * kClientHeight)} {}
};

struct Rect {
  int left = 0, top = 0, width = 0, height = 0;
  bool empty() const { return width <= 0 || height <= 0; }
};

// Pixels the frame is shown on, such as a window's surface: 0xRRGGBB,
// `stride` pixels from the start of one row to the next.
struct PixelTarget {
  std::uint32_t* px = nullptr;
  int width = 0, height = 0, stride = 0;
};

}  // namespace ms
