// Gets a composed frame onto the window: through the window surface, copying
// only the rectangles that changed, or through an SDL_Renderer texture.
#pragma once

#include <SDL.h>

#include <memory>
#include <string>
#include <vector>

#include "window/compositor.h"

namespace ms {

class Presenter {
 public:
  virtual ~Presenter() = default;
  // Before the window is shown. False with SDL's error set when it cannot.
  virtual bool Attach(SDL_Window* window) = 0;
  // Shows the frame, of which only these rectangles changed since the last one.
  virtual void Present(const Frame& frame, const std::vector<Rect>& changed) = 0;
};

// "surface" (the default) or "renderer", drawing every pixel as a scale x
// scale block; nullptr for an unknown name.
std::unique_ptr<Presenter> MakePresenter(const std::string& name, int scale);

}  // namespace ms
