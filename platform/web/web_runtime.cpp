/*
 * Adapts the held-box runtime to a page that drives it through separate calls. Key, focus and pad
 * input is dropped or rerouted while a box is open, and Advance runs the due ticks and reports the
 * wait. Each shown frame's changed rectangles are copied as RGBA into rgba_, and the frame a box
 * opens on is copied whole into under_, which Pixels() hands out while the box is open.
 */
#include "platform/web/web_runtime.h"

#include <algorithm>

#include "draw/scene.h"

namespace ms {

int WebRuntime::Run(FormEvents&, TextRasterizer& text, int, bool) {
  SetText(text);
  PresentIfDirty();
  return 0;
}

void WebRuntime::PageKey(FormEvents& form, bool down, int code, int shift) {
  // The box has the keys while it is up.
  if (BoxOpen()) return;
  if (down) {
    KeyDown(form, code, shift);
  } else {
    KeyUp(form, code, shift);
  }
  PresentIfDirty();
}

void WebRuntime::PageFocusLost(FormEvents& form) {
  if (BoxOpen()) return;
  FocusLost(form);
  PresentIfDirty();
}

bool WebRuntime::PagePad(FormEvents& form, const PadState& state) {
  const bool box = BoxOpen();
  // The pad reaches the game only without a box; with one, a press only asks the page to close it.
  const bool pressed = Pad(form, state, !box);
  if (!box) PresentIfDirty();
  return box && pressed;
}

std::int64_t WebRuntime::Advance(FormEvents& form) {
  RunDueTicks(form);
  if (BoxOpen()) return -1;
  const auto wait = UntilNextTick();
  if (!wait) return -1;
  // An overdue tick gives a negative wait, clamped to 0 so the page calls again at once: -2 ms
  // becomes 0.
  return *wait > 0 ? *wait : 0;
}

namespace {

void ToRgba(const Frame& frame, Rect r, std::vector<std::uint8_t>& rgba) {
  // The rectangle is clipped to the frame, and each 0xRRGGBB pixel becomes R, G, B bytes with
  // opaque alpha.
  const int x0 = std::max(r.left, 0), x1 = std::min(r.left + r.width, frame.width);
  const int y0 = std::max(r.top, 0), y1 = std::min(r.top + r.height, frame.height);
  for (int y = y0; y < y1; ++y) {
    for (int x = x0; x < x1; ++x) {
      const size_t at = static_cast<size_t>(y) * static_cast<size_t>(frame.width) + static_cast<size_t>(x);
      const std::uint32_t p = frame.px[at];
      std::uint8_t* out = &rgba[at * 4];
      out[0] = static_cast<std::uint8_t>(p >> 16);
      out[1] = static_cast<std::uint8_t>(p >> 8);
      out[2] = static_cast<std::uint8_t>(p);
      out[3] = 255;
    }
  }
}

}  // namespace

void WebRuntime::Show(const Frame& frame, const std::vector<Rect>& changed) {
  for (const Rect& r : changed) ToRgba(frame, r, rgba_);
  HeldBoxRuntime::Show(frame, changed);
}

void WebRuntime::BoxChanged() {
  // The whole client area is copied because the page shows the box over this frame.
  if (BoxOpen()) ToRgba(box().frame, Rect{0, 0, kClientWidth, kClientHeight}, under_);
}

}  // namespace ms
