/*
 * Composes the scene into a frame in layers from back to front. The rows above the panel are
 * cleared to black and get the window's latest text, then the sprites are painted from back to
 * front, and last come the panel's sunken border and its body. Pixels are 0xRRGGBB words, and
 * every helper clips to its destination, so a sprite partly or wholly off the window draws only
 * what falls inside it. The panel's body is rendered into panel_ only when scene.panel_version
 * changes, and that copy is blitted every frame.
 */
#include "window/compositor.h"

#include <algorithm>
#include <cmath>

#include "window/art.h"

namespace ms {

namespace {

// Packs a colour the way Frame stores pixels; RGB(64, 64, 0) becomes 0x404000.
std::uint32_t Pack(Rgb c) { return static_cast<std::uint32_t>(c.r << 16 | c.g << 8 | c.b); }

struct Rect {
  int left, top, width, height;
};

// Everything is clipped to the frame and, for the panel's text, to a clip rectangle.
void Fill(Picture& f, Rect r, Rgb color) {
  // Clips to the frame; a rectangle entirely off the frame gives x0 >= x1 or y0 >= y1 and draws
  // nothing.
  const int x0 = std::max(r.left, 0), x1 = std::min(r.left + r.width, f.width);
  const int y0 = std::max(r.top, 0), y1 = std::min(r.top + r.height, f.height);
  if (x0 >= x1) return;
  const std::uint32_t c = Pack(color);
  for (int y = y0; y < y1; ++y) {
    std::fill_n(f.px.begin() + (y * f.width + x0), x1 - x0, c);
  }
}

void Blit(Picture& f, const Picture& pic, int left, int top, int bottom) {
  const int x0 = std::max(left, 0), x1 = std::min(left + pic.width, f.width);
  // bottom cuts the picture off at a row, so sprites stop at the panel's top edge; (x0 - left) and
  // (y - top) skip the columns and rows clipped away.
  const int y0 = std::max(top, 0), y1 = std::min({top + pic.height, f.height, bottom});
  if (x0 >= x1) return;
  for (int y = y0; y < y1; ++y) {
    const std::uint32_t* src = &pic.px[static_cast<size_t>((y - top) * pic.width + (x0 - left))];
    std::copy(src, src + (x1 - x0), f.px.begin() + (y * f.width + x0));
  }
}

std::uint8_t Mix(std::uint32_t under, std::uint8_t over, unsigned a) {
  // Blends one channel by coverage a out of 255, rounded to nearest: under 0, over 255 and a 128
  // give (0 + 32640 + 127) / 255 = 128.
  return static_cast<std::uint8_t>((under * (255 - a) + over * a + 127) / 255);
}

// Paints the glyphs only: the pixels around them keep what lies beneath.
void DrawText(Picture& f, const GlyphMask& mask, int left, int top, Rgb color, Rect clip) {
  // The painted area is where the mask, the clip rectangle and the frame overlap; when they do not
  // overlap, a loop below never runs.
  const int x0 = std::max({left, clip.left, 0});
  const int x1 = std::min({left + mask.width, clip.left + clip.width, f.width});
  const int y0 = std::max({top, clip.top, 0});
  const int y1 = std::min({top + mask.height, clip.top + clip.height, f.height});
  for (int y = y0; y < y1; ++y) {
    for (int x = x0; x < x1; ++x) {
      const unsigned a = mask.alpha[static_cast<size_t>((y - top) * mask.width + (x - left))];
      // Zero coverage leaves the pixel as it is, which is how the background around the glyphs
      // survives.
      if (a == 0) continue;
      std::uint32_t& p = f.px[static_cast<size_t>(y * f.width + x)];
      p = static_cast<std::uint32_t>(Mix(p >> 16 & 0xff, color.r, a) << 16 |
                                     Mix(p >> 8 & 0xff, color.g, a) << 8 |
                                     Mix(p & 0xff, color.b, a));
    }
  }
}

// A classic sunken edge: shadow on the top and left, light on the bottom and right.
void SunkenBorder(Picture& f, Rect r) {
  struct Ring {
    int inset;
    Rgb top_left, bottom_right;
  };
  // The outer ring lies on the edge of r and the inner ring one pixel in, so the two together fill
  // the kPanelBorder of 2.
  const Ring rings[] = {{0, kBorderOuterTopLeft, kBorderOuterBottomRight},
                        {1, kBorderInnerTopLeft, kBorderInnerBottomRight}};
  for (const Ring& ring : rings) {
    const int l = r.left + ring.inset, t = r.top + ring.inset;
    const int w = r.width - 2 * ring.inset, h = r.height - 2 * ring.inset;
    // Bottom and right edges are full length, while top and left stop one pixel short, so the
    // top-right and bottom-left corners keep the light colour.
    Fill(f, {l, t + h - 1, w, 1}, ring.bottom_right);
    Fill(f, {l + w - 1, t, 1, h}, ring.bottom_right);
    Fill(f, {l, t, w - 1, 1}, ring.top_left);
    Fill(f, {l, t, 1, h - 1}, ring.top_left);
  }
}

}  // namespace

// Rounds half up for negatives too: -2.5 becomes floor(-2.0) = -2, and 2.5 becomes 3.
int Pixel(double v) { return static_cast<int>(std::floor(v + 0.5)); }

void Compositor::Compose(const Scene& scene, Frame& out) {
  const ControlInfo& panel = Info(Control::jimen);
  const Rect outer{Pixel(scene[Control::jimen].left), Pixel(scene[Control::jimen].top),
                   panel.width, panel.height};
  const Rect inner{outer.left + kPanelBorder, outer.top + kPanelBorder,
                   outer.width - 2 * kPanelBorder, outer.height - 2 * kPanelBorder};

  // The panel is wider than the window: nothing below its top edge can show.
  const bool spans = outer.left <= 0 && outer.left + outer.width >= out.width;
  // At load the panel is at left -2 with width 329, so it covers 0 to 327 of the 325-wide window;
  // visible is then its top, 336, and otherwise the full height, clamped to the frame.
  const int visible = std::clamp(spans ? outer.top : out.height, 0, out.height);
  const Rect above{0, 0, out.width, visible};

  // Only the band above the panel is cleared, and the window text is clipped to that same band.
  Fill(out, above, RGB(0, 0, 0));
  if (scene.window_text) {
    const TextRun& run = *scene.window_text;
    DrawText(out, text_.Render(Surface::Form1, run.points, run.text), Pixel(run.x), Pixel(run.y),
             run.color, above);
  }
  // kControls runs front to back, so walking it backwards paints the rearmost sprite first and
  // lets nearer ones overwrite it; the panel is drawn last.
  for (int n = kControlCount - 1; n >= 0; --n) {
    const ControlInfo& info = kControls[static_cast<size_t>(n)];
    if (info.id == Control::jimen) continue;
    if (info.id == Control::fire && !scene.fire_visible) continue;
    const Position& p = scene[info.id];
    Blit(out, PictureOf(info.id), Pixel(p.left), Pixel(p.top), visible);
  }

  // The panel's drawing is rendered on the first compose and again only after panel_version moves,
  // so its accumulated text is not re-rendered every frame.
  if (!panel_drawn_ || panel_version_ != scene.panel_version) {
    panel_.width = inner.width;
    panel_.height = inner.height;
    panel_.px.resize(static_cast<size_t>(inner.width * inner.height));
    Fill(panel_, {0, 0, panel_.width, panel_.height}, scene.panel_back);
    const Rect all{0, 0, panel_.width, panel_.height};
    for (const TextRun& run : scene.panel_texts) {
      DrawText(panel_, text_.Render(Surface::jimen, run.points, run.text), Pixel(run.x), Pixel(run.y),
               run.color, all);
    }
    panel_version_ = scene.panel_version;
    panel_drawn_ = true;
  }
  // The border and panel body are drawn over everything down to the frame's bottom, not limited by
  // visible.
  SunkenBorder(out, outer);
  Blit(out, panel_, inner.left, inner.top, out.height);
}

}  // namespace ms
