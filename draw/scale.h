// Whole-number enlargement of the composed frame: every pixel becomes an
// n x n block, so the picture stays sharp at any size.
#pragma once

#include "draw/pixels.h"

namespace ms {

constexpr int kMaxScale = 8;

// Writes rectangle r of src, enlarged n times, where it belongs on dst: the
// pixel of src (x, y) becomes the block at (x * n, y * n). Whatever falls
// outside src or dst is left out, so a window smaller than the frame shows
// its top-left part. Returns the rectangle of dst written, empty if none.
Rect EnlargeOnto(const Picture& src, Rect r, int n, const PixelTarget& dst);

// The largest scale, from 1 to `wanted`, at which the frame fits an area this big; 1 if none does.
int FittingScale(int wanted, int area_width, int area_height);

// Where the frame goes on an area of this size: every pixel a scale x
// scale block, the top-left corner at (left, top). A window shows it at the
// window's scale in its corner; a screen filled by the game, at the largest
// whole scale that fits, centred on black.
struct Placement {
  int scale = 1, left = 0, top = 0;
};
Placement Place(int area_width, int area_height, int window_scale, bool fill);

// The default scale for a desktop of this many dots per inch: 96 is 1, and
// so on to the nearest whole number, at least 1.
int ScaleForDpi(double dpi);

}  // namespace ms
