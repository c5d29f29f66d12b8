// The platform's text rasterizer, for the window, the simulator and the
// tests alike. Each platform build links exactly one implementation.
#pragma once

#include <memory>
#include <stdexcept>

#include "runtime/compositor.h"
#include "runtime/scene.h"

namespace ms {

// A font the game needs is not installed; what() is one sentence for the player.
class FontError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The title card's face is the first scalable font that has every character
// the panel of this scene prints. Throws FontError.
std::unique_ptr<TextRasterizer> MakeTextRasterizer(const Scene& scene);

}  // namespace ms
