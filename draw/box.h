// The GAME OVER box's inside, where a platform draws the box itself (Linux:
// the system's box would run in a process of its own that the game cannot
// reach or hand a pad to). Drawn with the game's own fonts, in whole
// pixels, so that it scales with the game; the window manager adds the
// caption.
#pragma once

#include <string>

#include "draw/compositor.h"

namespace ms {

struct BoxPicture {
  Picture picture;
  Rect ok;  // the OK button, in the picture's pixels
};

// The box with this text and one OK button, every pixel a scale x scale block.
BoxPicture DrawBox(TextRasterizer& text, const std::string& message, int scale);

// Where there is no second window to hold the box (a libretro frontend, a
// Wayland desktop), the box goes into the game's own picture: the same box
// under a caption bar, centred over the frame, whose pixels around it stay
// as they are (the explosion shows). Returns the OK button, in the frame's
// pixels.
Rect DrawBoxOver(Picture& frame, TextRasterizer& text, const std::string& caption, const std::string& message);

}  // namespace ms
