// The window's size: the output's scale, the screen it must fit, the
// compositor's answer to a new size, and the frame drawn at that size.
#include <SDL.h>

#include <algorithm>
#include <string>
#include <vector>

#include "draw/scale.h"
#include "platform/sdl/sdl_runtime.h"

namespace ms {

int SdlRuntime::PixelsPerPoint() const {
  int w = 0, h = 0, pw = 0, ph = 0;
  SDL_GetWindowSize(window_, &w, &h);
  presenter_->PixelSize(window_, pw, ph);
  return w > 0 && pw >= w ? std::max(1, (pw + w / 2) / w) : 1;
}

int SdlRuntime::LargestScale() {
  const int ratio = std::max(ratio_, 1);
  SDL_Rect usable;
  if (SDL_GetDisplayUsableBounds(SDL_GetWindowDisplayIndex(window_), &usable) != 0) return kMaxScale;
  return FittingScale(kMaxScale, usable.w * ratio, usable.h * ratio);
}

bool SdlRuntime::FitTheOutput(bool opening, bool now) {
  if (fullscreen_) return false;
  // The output's scale: a Wayland output of scale 2 has two pixels to a point.
  const int ratio = PixelsPerPoint();
  if (ratio == ratio_ && !opening && !now) return false;
  ratio_ = ratio;
  int wanted = asked_scale_ ? asked_scale_ : ratio;
  SDL_Rect usable;
  if (opening && wanted > 1 && SDL_GetDisplayUsableBounds(SDL_GetWindowDisplayIndex(window_), &usable) == 0) {
    const int fitting = FittingScale(wanted, usable.w * ratio, usable.h * ratio);
    if (fitting < wanted) {
      Warn("a scale of " + std::to_string(wanted) + " does not fit the screen's " + std::to_string(usable.w * ratio) +
           " x " + std::to_string(usable.h * ratio) + " usable pixels; using " + std::to_string(fitting) + ".");
      wanted = fitting;
      if (asked_scale_) asked_scale_ = fitting;
    }
  }
  scale_ = wanted;
  // Whole points that hold the picture's pixels; on X11 a point is a pixel.
  const int w = (kClientWidth * scale_ + ratio - 1) / ratio, h = (kClientHeight * scale_ + ratio - 1) / ratio;
  int now_w = 0, now_h = 0;
  SDL_GetWindowSize(window_, &now_w, &now_h);
  Invalidate();
  if (now_w == w && now_h == h) return false;
  SDL_SetWindowSize(window_, w, h);
  if (opening) SDL_SetWindowPosition(window_, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
  return true;
}

bool SdlRuntime::Settled() {
  if (settle_until_ == 0) return true;
  int w = 0, h = 0;
  presenter_->PixelSize(window_, w, h);
  SDL_Rect screen{};
  const int ratio = std::max(ratio_, 1);
  const bool sized = fullscreen_ ? SDL_GetDisplayBounds(SDL_GetWindowDisplayIndex(window_), &screen) != 0 ||
                                       (w == screen.w * ratio && h == screen.h * ratio)
                                 : w == (kClientWidth * scale_ + ratio - 1) / ratio * ratio &&
                                       h == (kClientHeight * scale_ + ratio - 1) / ratio * ratio;
  if (sized || SDL_GetTicks64() >= settle_until_) settle_until_ = 0;
  return settle_until_ == 0;
}

void SdlRuntime::ChangeScale(int step) {
  if (!window_ || fullscreen_) return;
  const int to = std::clamp(scale_ + step, 1, std::max(LargestScale(), 1));
  if (to == scale_) return;
  asked_scale_ = chosen_scale_ = to;
  int x = 0, y = 0, w0 = 0, h0 = 0, w = 0, h = 0;
  SDL_GetWindowPosition(window_, &x, &y);
  SDL_GetWindowSize(window_, &w0, &h0);
  FitTheOutput(false, true);
  SDL_GetWindowSize(window_, &w, &h);
  // About its middle, and all of it on the screen, frame included (where
  // the desktop lets a window place itself: not on Wayland).
  SDL_Rect usable;
  int top = 0, left = 0, bottom = 0, right = 0;
  if (SDL_GetDisplayUsableBounds(SDL_GetWindowDisplayIndex(window_), &usable) == 0) {
    SDL_GetWindowBordersSize(window_, &top, &left, &bottom, &right);
    const auto within = [](int at, int low, int high) { return std::max(low, std::min(at, high)); };
    SDL_SetWindowPosition(window_, within(x - (w - w0) / 2, usable.x + left, usable.x + usable.w - right - w),
                          within(y - (h - h0) / 2, usable.y + top, usable.y + usable.h - bottom - h));
  }
  AwaitSize();
}

void SdlRuntime::AwaitSize() {
  // A Wayland compositor gives the new size a moment later, and shows what
  // is drawn meanwhile at the old size over the new one: wait for it.
  if (presenter_->SizeComesLater()) settle_until_ = SDL_GetTicks64() + 500;
}

void SdlRuntime::Show(const Frame& frame, const std::vector<Rect>& changed) {
  if (changed.empty()) return;
  if (!Settled()) {
    Invalidate();  // drawn whole once the window has its new size
    return;
  }
  FitTheOutput(false);
  PixelTarget target;
  bool fresh = false;
  if (!presenter_->Canvas(target, fresh)) return;
  canvas_w_ = target.width;
  canvas_h_ = target.height;
  // A whole repaint also clears what lies around the picture in fullscreen,
  // and a new canvas is drawn whole.
  const Placement at = Place(target.width, target.height, scale_, fullscreen_);
  const bool whole = changed.size() == 1 && changed[0].width == frame.width && changed[0].height == frame.height;
  const bool around = fresh || (fullscreen_ && whole);
  rects_.clear();
  if (around) {
    for (int y = 0; y < target.height; ++y) std::fill_n(target.px + static_cast<long>(y) * target.stride, target.width, 0u);
    rects_.push_back(SDL_Rect{0, 0, target.width, target.height});
  }
  PixelTarget placed = target;
  placed.px += static_cast<long>(at.top) * target.stride + at.left;
  placed.width -= at.left;
  placed.height -= at.top;
  static const std::vector<Rect> all = {Rect{0, 0, kClientWidth, kClientHeight}};
  for (const Rect& r : fresh ? all : changed) {
    Rect out = EnlargeOnto(frame, r, at.scale, placed);
    if (out.empty()) continue;
    out.left += at.left;
    out.top += at.top;
    if (!around) rects_.push_back(SDL_Rect{out.left, out.top, out.width, out.height});
  }
  presenter_->Flip(target, rects_);
}

}  // namespace ms
