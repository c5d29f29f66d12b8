// The GAME OVER box's inside, where a platform draws the box itself (Linux:
// the system's box would run in a process of its own that the game cannot
// reach or hand a pad to). Drawn with the game's own fonts, in whole
// pixels, so that it scales with the game; the window manager adds the
// caption.
#pragma once

#include <string>

#include "runtime/compositor.h"

namespace ms {

struct BoxPicture {
  Picture picture;
  Rect ok;  // the OK button, in the picture's pixels
};

// The box with this text and one OK button, every pixel a scale x scale block.
BoxPicture DrawBox(TextRasterizer& text, const std::string& message, int scale);

struct BoxOver {
  Frame frame;
  Rect ok;
};
BoxOver DrawBoxOver(TextRasterizer& text, const Frame& under, const std::string& message, const std::string& caption);

}  // namespace ms
