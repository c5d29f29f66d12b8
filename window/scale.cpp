/*
 * Enlarges a rectangle of a picture by a whole-number factor: each source row is widened into the
 * first of its n destination rows, and that row is copied into the other n - 1.
 */
#include "window/scale.h"

#include <algorithm>

namespace ms {

void Enlarge(const Picture& src, Rect r, int n, std::uint32_t* dst, int stride) {
  for (int y = 0; y < r.height; ++y) {
    const std::uint32_t* in = &src.px[static_cast<size_t>((r.top + y) * src.width + r.left)];
    std::uint32_t* first = dst + static_cast<long>(y) * n * stride;
    for (int x = 0; x < r.width; ++x) std::fill_n(first + x * n, n, in[x]);
    for (int k = 1; k < n; ++k) std::copy_n(first, r.width * n, first + static_cast<long>(k) * stride);
  }
}

}  // namespace ms
