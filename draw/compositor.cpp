/*
 * Composes a Scene into a Frame: Draw paints, inside a clip rectangle, the black background, the
 * window text, the sprites and last the panel, whose inside is cached in panel_ and repainted only
 * when panel_version changes. Compose draws everything and records a Drawn summary; Update
 * compares the next scene's summary with that record and redraws only the rectangles that changed,
 * returning them. Before any Compose or Update, Update redraws the whole frame.
 */
#include "draw/compositor.h"

#include <algorithm>
#include <cmath>

#include "draw/art.h"

namespace ms {

namespace {

std::uint32_t Pack(Rgb c) { return static_cast<std::uint32_t>(c.r << 16 | c.g << 8 | c.b); }

// No overlap gives zero width or height, never negative.
Rect Intersect(Rect a, Rect b) {
  const int l = std::max(a.left, b.left), t = std::max(a.top, b.top);
  const int r = std::min(a.left + a.width, b.left + b.width), btm = std::min(a.top + a.height, b.top + b.height);
  return Rect{l, t, std::max(0, r - l), std::max(0, btm - t)};
}

bool Same(Rect a, Rect b) {
  return a.left == b.left && a.top == b.top && a.width == b.width && a.height == b.height;
}

// Every drawing is clipped to the picture and to a clip rectangle.
void Fill(Picture& f, Rect r, Rgb color, Rect clip) {
  r = Intersect(r, clip);
  const int x0 = std::max(r.left, 0), x1 = std::min(r.left + r.width, f.width);
  const int y0 = std::max(r.top, 0), y1 = std::min(r.top + r.height, f.height);
  if (x0 >= x1) return;
  const std::uint32_t c = Pack(color);
  for (int y = y0; y < y1; ++y) {
    std::fill_n(f.px.begin() + (y * f.width + x0), x1 - x0, c);
  }
}

void Blit(Picture& f, const Picture& pic, int left, int top, Rect clip) {
  const int x0 = std::max({left, 0, clip.left}), x1 = std::min({left + pic.width, f.width, clip.left + clip.width});
  const int y0 = std::max({top, 0, clip.top}), y1 = std::min({top + pic.height, f.height, clip.top + clip.height});
  if (x0 >= x1) return;
  for (int y = y0; y < y1; ++y) {
    // The source row and column are the frame position's offsets from the picture's top-left
    // corner.
    const std::uint32_t* src = &pic.px[static_cast<size_t>((y - top) * pic.width + (x0 - left))];
    std::copy(src, src + (x1 - x0), f.px.begin() + (y * f.width + x0));
  }
}

std::uint8_t Mix(std::uint32_t under, std::uint8_t over, unsigned a) {
  return static_cast<std::uint8_t>((under * (255 - a) + over * a + 127) / 255);
}

// Paints the glyphs only: the pixels around them keep what lies beneath.
void DrawText(Picture& f, const GlyphMask& mask, int left, int top, Rgb color, Rect clip) {
  const int x0 = std::max({left, clip.left, 0});
  const int x1 = std::min({left + mask.width, clip.left + clip.width, f.width});
  const int y0 = std::max({top, clip.top, 0});
  const int y1 = std::min({top + mask.height, clip.top + clip.height, f.height});
  for (int y = y0; y < y1; ++y) {
    for (int x = x0; x < x1; ++x) {
      const unsigned a = mask.alpha[static_cast<size_t>((y - top) * mask.width + (x - left))];
      if (a == 0) continue;
      std::uint32_t& p = f.px[static_cast<size_t>(y * f.width + x)];
      p = static_cast<std::uint32_t>(Mix(p >> 16 & 0xff, color.r, a) << 16 |
                                     Mix(p >> 8 & 0xff, color.g, a) << 8 |
                                     Mix(p & 0xff, color.b, a));
    }
  }
}

// A classic sunken edge: shadow on the top and left, light on the bottom and right.
void SunkenBorder(Picture& f, Rect r, Rect clip) {
  struct Ring {
    int inset;
    Rgb top_left, bottom_right;
  };
  const Ring rings[] = {{0, kBorderOuterTopLeft, kBorderOuterBottomRight},
                        {1, kBorderInnerTopLeft, kBorderInnerBottomRight}};
  for (const Ring& ring : rings) {
    const int l = r.left + ring.inset, t = r.top + ring.inset;
    const int w = r.width - 2 * ring.inset, h = r.height - 2 * ring.inset;
    // Bottom and right edges are drawn full length first; top and left stop one pixel short, so
    // the top-right and bottom-left corners keep the bottom-right colour.
    Fill(f, {l, t + h - 1, w, 1}, ring.bottom_right, clip);
    Fill(f, {l + w - 1, t, 1, h}, ring.bottom_right, clip);
    Fill(f, {l, t, w - 1, 1}, ring.top_left, clip);
    Fill(f, {l, t, 1, h - 1}, ring.top_left, clip);
  }
}

Rect PanelRect(const Scene& scene) {
  const ControlInfo& panel = Info(Control::jimen);
  return Rect{Pixel(scene[Control::jimen].left), Pixel(scene[Control::jimen].top), panel.width, panel.height};
}

Rect Inside(Rect outer) {
  return Rect{outer.left + kPanelBorder, outer.top + kPanelBorder, outer.width - 2 * kPanelBorder,
              outer.height - 2 * kPanelBorder};
}

}  // namespace

// Rounds half up: 2.5 gives 3, -2.5 gives -2.
int Pixel(double v) { return static_cast<int>(std::floor(v + 0.5)); }

Compositor::Drawn Compositor::Describe(const Scene& scene) {
  Drawn d;
  for (const ControlInfo& info : kControls) {
    // A hidden fire's entry is left as a default Rect, which Update then compares against its
    // shown rectangle when it appears or disappears.
    const bool shown = info.id != Control::fire || scene.fire_visible;
    const Position& p = scene[info.id];
    if (shown) d.rects[static_cast<size_t>(info.id)] = Rect{Pixel(p.left), Pixel(p.top), info.width, info.height};
  }
  if (scene.window_text) {
    const TextRun& run = *scene.window_text;
    const GlyphMask& mask = text_.Render(Surface::Form1, run.points, run.text);
    // The text's rectangle is sized from its rendered mask, so Update can redraw exactly where it
    // was.
    d.text = Rect{Pixel(run.x), Pixel(run.y), mask.width, mask.height};
    d.window_text = run.text;
  }
  d.panel_version = scene.panel_version;
  return d;
}

void Compositor::DrawPanelSurface(const Scene& scene) {
  // The cached inside is reused until the scene's panel_version changes.
  if (panel_drawn_ && panel_version_ == scene.panel_version) return;
  const Rect inner = Inside(PanelRect(scene));
  panel_.width = inner.width;
  panel_.height = inner.height;
  panel_.px.resize(static_cast<size_t>(inner.width * inner.height));
  const Rect all{0, 0, panel_.width, panel_.height};
  Fill(panel_, all, scene.panel_back, all);
  for (const TextRun& run : scene.panel_texts) {
    // Panel texts are placed in the panel's own coordinates, clipped to its inside.
    DrawText(panel_, text_.Render(Surface::jimen, run.points, run.text), Pixel(run.x), Pixel(run.y), run.color,
             all);
  }
  panel_version_ = scene.panel_version;
  panel_drawn_ = true;
}

void Compositor::Draw(const Scene& scene, Frame& out, Rect clip) {
  const Rect outer = PanelRect(scene);
  // The panel is wider than the window: nothing below its top edge can show.
  const bool spans = outer.left <= 0 && outer.left + outer.width >= out.width;
  // With the panel's top at 300 in a 480-row frame, only rows 0 to 299 are cleared and given
  // sprites; clamp keeps the count between 0 and the frame height.
  const int visible = std::clamp(spans ? outer.top : out.height, 0, out.height);
  const Rect above = Intersect(clip, Rect{0, 0, out.width, visible});

  Fill(out, above, RGB(0, 0, 0), above);
  if (scene.window_text) {
    const TextRun& run = *scene.window_text;
    DrawText(out, text_.Render(Surface::Form1, run.points, run.text), Pixel(run.x), Pixel(run.y), run.color, above);
  }
  // Sprites are drawn from the last control to the first, so earlier entries in kControls end up
  // on top.
  for (int n = kControlCount - 1; n >= 0; --n) {
    const ControlInfo& info = kControls[static_cast<size_t>(n)];
    if (info.id == Control::jimen) continue;
    if (info.id == Control::fire && !scene.fire_visible) continue;
    const Position& p = scene[info.id];
    Blit(out, PictureOf(info.id), Pixel(p.left), Pixel(p.top), above);
  }

  DrawPanelSurface(scene);
  // The panel is drawn last and with the whole clip, so it covers anything beneath it.
  SunkenBorder(out, outer, clip);
  const Rect inner = Inside(outer);
  Blit(out, panel_, inner.left, inner.top, clip);
}

void Compositor::Compose(const Scene& scene, Frame& out) {
  Draw(scene, out, Rect{0, 0, out.width, out.height});
  last_ = Describe(scene);
  have_last_ = true;
}

const std::vector<Rect>& Compositor::Update(const Scene& scene, Frame& out) {
  const Rect whole{0, 0, out.width, out.height};
  changed_.clear();
  Drawn now = Describe(scene);
  // With no record yet, the whole frame counts as changed.
  if (!have_last_) {
    changed_.push_back(whole);
  } else {
    auto add = [&](Rect r) {
      r = Intersect(r, whole);
      if (!r.empty()) changed_.push_back(r);
    };
    // A rectangle that moved or changed size needs its old place redrawn as well as its new one.
    auto moved = [&](Rect before, Rect after) {
      if (Same(before, after)) return;
      add(before);
      add(after);
    };
    for (size_t n = 0; n < now.rects.size(); ++n) moved(last_.rects[n], now.rects[n]);
    if (now.window_text != last_.window_text) {
      add(last_.text);
      add(now.text);
    }
    if (now.panel_version != last_.panel_version) add(now.rects[static_cast<size_t>(Control::jimen)]);
  }
  // Each changed rectangle is redrawn in full by Draw clipped to it; overlapping rectangles are
  // simply drawn twice. The returned vector is the member changed_, replaced on the next call.
  for (const Rect& r : changed_) Draw(scene, out, r);
  last_ = std::move(now);
  have_last_ = true;
  return changed_;
}

}  // namespace ms
