// Turns the scene into the pixels the window shows. The window, the
// simulator's snapshots and the tests all draw through a Compositor.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "draw/pixels.h"
#include "draw/scene.h"
#include "draw/text.h"

namespace ms {

// The one place a fractional position becomes a pixel: rounded half up.
int Pixel(double v);

// The panel's classic sunken border, outer ring then inner ring.
constexpr Rgb kBorderOuterTopLeft = RGB(128, 128, 128);
constexpr Rgb kBorderInnerTopLeft = RGB(64, 64, 64);
constexpr Rgb kBorderInnerBottomRight = RGB(212, 208, 200);
constexpr Rgb kBorderOuterBottomRight = RGB(255, 255, 255);

class Compositor {
 public:
  explicit Compositor(TextRasterizer& text) : text_(text) {}

  // Draws the whole frame.
  void Compose(const Scene& scene, Frame& out);

  // Redraws in `out`, which holds the frame this compositor drew last, only
  // what changed since then; returns the rectangles redrawn.
  const std::vector<Rect>& Update(const Scene& scene, Frame& out);

 private:
  // What a frame was drawn from, as far as the pixels go.
  struct Drawn {
    std::array<Rect, kControlCount> rects;  // empty when hidden
    Rect text;                              // the window's text
    std::string window_text;
    std::uint64_t panel_version = 0;
  };
  Drawn Describe(const Scene& scene);
  void Draw(const Scene& scene, Frame& out, Rect clip);
  void DrawPanelSurface(const Scene& scene);

  TextRasterizer& text_;
  // The panel's persistent surface, inside its border, redrawn only when its drawing changes.
  Picture panel_;
  std::uint64_t panel_version_ = 0;
  bool panel_drawn_ = false;
  Drawn last_;
  bool have_last_ = false;
  std::vector<Rect> changed_;
};

}  // namespace ms
