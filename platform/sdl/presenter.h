// How the picture reaches the game's window, chosen once as it opens. X11
// draws on the window's own surface. Elsewhere (Wayland) SDL2 has no
// surface of its own and would draw one through GL at the window's size in
// points, stretched on a high-DPI output: there a renderer draws at the
// output's pixels instead. The window's size is in points, its drawing in
// pixels.
#pragma once

#include <SDL.h>

#include <memory>
#include <string>
#include <vector>

#include "draw/pixels.h"

namespace ms {

class Presenter {
 public:
  // The presenter for SDL's video driver.
  static std::unique_ptr<Presenter> For(const std::string& driver);
  virtual ~Presenter() = default;

  // What the window is made with.
  virtual Uint32 WindowFlags() const = 0;
  // Whether the window takes a new size only a moment after it is asked,
  // when the compositor answers (Wayland): the window is then made again at
  // its first size before it shows, fullscreen follows the first picture,
  // and nothing is drawn until the new size has come.
  virtual bool SizeComesLater() const = 0;
  // Whether a window of the game's may sit over its own (X11); where none
  // may, the box is drawn inside the game's window.
  virtual bool PlacesWindows() const = 0;

  // Ready to draw in the window, once shown; false with SDL's error said.
  virtual bool Start(SDL_Window* window) = 0;
  // The window's size in pixels.
  virtual void PixelSize(SDL_Window* window, int& w, int& h) const { SDL_GetWindowSizeInPixels(window, &w, &h); }
  // Where the next picture is drawn; fresh when it is new and must be
  // drawn whole.
  virtual bool Canvas(PixelTarget& target, bool& fresh) = 0;
  // Puts these rectangles of the canvas on the screen.
  virtual void Flip(const PixelTarget& target, const std::vector<SDL_Rect>& rects) = 0;
};

}  // namespace ms
