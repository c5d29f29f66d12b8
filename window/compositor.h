// Turns the scene into the pixels the window shows. The window, the
// simulator's snapshots and the tests all draw through Compose.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "window/runtime.h"
#include "window/scene.h"

namespace ms {

struct Frame {
  int width = kClientWidth, height = kClientHeight;
  std::vector<std::uint32_t> px = std::vector<std::uint32_t>(kClientWidth * kClientHeight);  // 0xRRGGBB

  std::uint32_t at(int x, int y) const { return px[static_cast<size_t>(y * width + x)]; }
  Rgb rgb(int x, int y) const {
    const std::uint32_t p = at(x, y);
    return RGB(p >> 16 & 0xff, p >> 8 & 0xff, p & 0xff);
  }
};

// A text's coverage: one alpha byte per pixel, top-left at the print position.
struct GlyphMask {
  int width = 0, height = 0;
  std::vector<std::uint8_t> alpha;
};

class TextRasterizer {
 public:
  virtual ~TextRasterizer() = default;
  // The face is the surface's font: the card's on the panel, the window's default on Form1.
  virtual const GlyphMask& Render(Surface face, double points, const std::string& text) = 0;
};

// The one place a fractional position becomes a pixel: rounded half up.
int Pixel(double v);

// The panel's classic sunken border, outer ring then inner ring.
constexpr Rgb kBorderOuterTopLeft = RGB(128, 128, 128);
constexpr Rgb kBorderInnerTopLeft = RGB(64, 64, 64);
constexpr Rgb kBorderInnerBottomRight = RGB(212, 208, 200);
constexpr Rgb kBorderOuterBottomRight = RGB(255, 255, 255);

void Compose(const Scene& scene, TextRasterizer& text, Frame& out);

}  // namespace ms
