// What SDL leaves undone on X11: the window's frame and caption, the
// desktop's scale, a window destroyed from outside, and waits to the
// nanosecond. Where SDL runs on another driver, or was built without X11,
// each of these does nothing.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <optional>

namespace ms {

class X11 {
 public:
  // Before SDL starts: a failed request to the game's window is taken as
  // the window having gone, not as the end of the program.
  static void CatchErrors();
  // The desktop's scale, as GNOME, KDE and Xfce set it for X clients: the
  // Xft.dpi resource, 96 being 1. 0 when the desktop sets none.
  static int DesktopScale();
  // A fixed frame with a close button only, said before the window is mapped.
  static void CloseButtonOnly(SDL_Window* window);
  // The caption as UTF-8, whatever the locale.
  static void CaptionInAnyLocale(SDL_Window* window, const char* caption);
  // Whether the game's window was destroyed from outside.
  static bool Gone();

  // From now on the game's window is watched for its destruction, and
  // waits go through its connection.
  void Watch(SDL_Window* game);
  // Hears of the game's window's destruction in e; true once it is gone.
  bool Hears(const SDL_Event& e) const;
  // Waits up to the given time for an event on the display's connection;
  // true with the event in e. None when not on X11: wait through SDL.
  // Pads are felt only when SDL pumps: `pads` pumps each time.
  std::optional<bool> Wait(SDL_Event& e, std::int64_t nanoseconds, bool pads);

 private:
  void* display_ = nullptr;  // the game window's, once watched
  unsigned quiet_waits_ = 0;
};

}  // namespace ms
