/*
 * Enlarges the frame by a whole factor onto a target's pixels, and chooses the scale and offset
 * for a window, a filled screen or a desktop's DPI. Place and ScaleForDpi settle on a whole scale;
 * EnlargeOnto then writes each source pixel as an n by n block.
 */
#include "draw/scale.h"

#include <algorithm>
#include <cmath>

namespace ms {

namespace {

// Two rectangles that do not overlap give zero width or height, never a negative one.
Rect Intersect(Rect a, Rect b) {
  const int left = std::max(a.left, b.left), top = std::max(a.top, b.top);
  const int right = std::min(a.left + a.width, b.left + b.width);
  const int bottom = std::min(a.top + a.height, b.top + b.height);
  return Rect{left, top, std::max(0, right - left), std::max(0, bottom - top)};
}

}  // namespace

Rect EnlargeOnto(const Picture& src, Rect r, int n, const PixelTarget& dst) {
  if (n < 1 || !dst.px) return Rect{};
  r = Intersect(r, Rect{0, 0, src.width, src.height});
  const Rect out = Intersect(Rect{r.left * n, r.top * n, r.width * n, r.height * n},
                             Rect{0, 0, dst.width, dst.height});
  if (out.empty()) return Rect{};
  for (int y = out.top; y < out.top + out.height; ++y) {
    std::uint32_t* row = dst.px + static_cast<long>(y) * dst.stride;
    // A row repeats the one above it inside a block.
    if (y > out.top && y % n != 0) {
      std::copy_n(row - dst.stride + out.left, out.width, row + out.left);
      continue;
    }
    // The source row is y / n: with n = 3, target rows 6, 7 and 8 read row 2. Only a block's first
    // row, or the first row written, is filled here.
    const std::uint32_t* in = &src.px[static_cast<size_t>((y / n) * src.width)];
    for (int x = out.left; x < out.left + out.width;) {
      // Each fill stops at the end of the current n-wide block or at the clipped edge, whichever
      // comes first.
      const int block_end = std::min((x / n + 1) * n, out.left + out.width);
      std::fill(row + x, row + block_end, in[x / n]);
      x = block_end;
    }
  }
  return out;
}

Placement Place(int area_width, int area_height, int window_scale, bool fill) {
  if (!fill) return Placement{window_scale, 0, 0};
  // Starts at the number of whole frame widths that fit across, then lowers until the height fits
  // too. For 1300 by 800 it starts at 4; heights 1432 and 1074 exceed 800, so the result is 2,
  // offset (325, 42).
  const int n = FittingScale(std::max(area_width / kClientWidth, 1), area_width, area_height);
  return Placement{n, std::max(0, (area_width - kClientWidth * n) / 2), std::max(0, (area_height - kClientHeight * n) / 2)};
}

int ScaleForDpi(double dpi) {
  if (!(dpi > 0)) return 1;
  // Rounds to the nearest multiple of 96, so 144 dpi (1.5) gives 2.
  const long n = std::lround(dpi / 96.0);
  return static_cast<int>(std::clamp<long>(n, 1, kMaxScale));
}

int FittingScale(int wanted, int area_width, int area_height) {
  int n = wanted;
  while (n > 1 && (kClientWidth * n > area_width || kClientHeight * n > area_height)) --n;
  return n;
}

}  // namespace ms
