// What a Wayland output shows over a rectangle of its points, in its
// pixels, read with grim (sway's screenshots): for the Wayland tests and
// the long-play bench alike. Include stb_image.h before this.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "tests/harness/window.h"

namespace harness {

// Empty when grim or the PNG fails; `png` is a scratch file, removed after.
inline Image Grim(int x, int y, int width, int height, const std::string& png) {
  Image out;
  std::remove(png.c_str());
  const std::string geometry = std::to_string(x) + "," + std::to_string(y) + " " + std::to_string(width) + "x" +
                               std::to_string(height);
  if (std::system(("grim -g '" + geometry + "' " + png + " 2>/dev/null").c_str()) != 0) return out;
  int w = 0, h = 0, channels = 0;
  unsigned char* rgb = stbi_load(png.c_str(), &w, &h, &channels, 3);
  if (rgb) {
    out.width = w;
    out.height = h;
    for (int n = 0; n < w * h; ++n) {
      out.px.push_back(static_cast<std::uint32_t>(rgb[n * 3] << 16 | rgb[n * 3 + 1] << 8 | rgb[n * 3 + 2]));
    }
    stbi_image_free(rgb);
  }
  std::remove(png.c_str());
  return out;
}

}  // namespace harness
