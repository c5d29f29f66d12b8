// Which of SDL's video drivers the game's window goes through, chosen
// before SDL starts: a Wayland session gets a native window, with X11
// (XWayland) behind it.
#pragma once

#include <string>

namespace ms {

struct VideoDriver {
  std::string hint;     // for SDL_HINT_VIDEODRIVER, over SDL's own choice; empty: SDL's
  std::string failure;  // why no window can be opened, the sentence to say; empty: none
};

// From DISPLAY, WAYLAND_DISPLAY, SDL_VIDEODRIVER and what the Wayland
// compositor answers.
VideoDriver ChooseVideoDriver();

// Why SDL (already started on `driver`) made no window, with the fix.
std::string NoWindow(const std::string& driver);

}  // namespace ms
