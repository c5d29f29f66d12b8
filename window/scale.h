// Whole-number enlargement of the composed frame: every pixel becomes an
// n x n block, so the picture stays sharp at any size.
#pragma once

#include <cstdint>

#include "window/art.h"
#include "window/compositor.h"

namespace ms {

constexpr int kMaxScale = 8;

// Writes rectangle r of src, enlarged n times, to dst: the pixel that lands
// on src (r.left, r.top) goes to dst[0]; dst rows are `stride` pixels apart.
void Enlarge(const Picture& src, Rect r, int n, std::uint32_t* dst, int stride);

}  // namespace ms
