/*
 * Turns a composed Frame into pixels on an SDL window through one of two presenters, which
 * MakePresenter picks by name. Attach binds a presenter to the window once, and Present is then
 * called for each frame with the rectangles that changed. The surface presenter converts only
 * those rectangles into the window surface, enlarging them first when the scale is above 1. The
 * renderer presenter ignores the list and streams the whole frame into a texture that is stretched
 * over the window.
 */
#include "window/sdl/presenter.h"

#include "window/scale.h"


namespace ms {

namespace {

class SurfacePresenter final : public Presenter {
 public:
  explicit SurfacePresenter(int scale) : scale_(scale) {}

  bool Attach(SDL_Window* window) override {
    window_ = window;
    // This only checks that a surface can be had; Present fetches the surface again on every call
    // rather than keeping this pointer.
    return SDL_GetWindowSurface(window) != nullptr;
  }

  void Present(const Frame& frame, const std::vector<Rect>& changed) override {
    SDL_Surface* surface = SDL_GetWindowSurface(window_);
    // With no changed rectangles nothing is converted and the window is not updated.
    if (!surface || changed.empty()) return;
    rects_.clear();
    const int n = scale_;
    for (const Rect& r : changed) {
      // src starts at the rectangle's top-left pixel; the pitch is a full frame row of 4-byte
      // pixels.
      const std::uint32_t* src = &frame.px[static_cast<size_t>(r.top * frame.width + r.left)];
      int src_pitch = frame.width * 4;
      if (n > 1) {
        // For a 10x4 rectangle at scale 3, big_ holds 30x12 = 360 pixels with a 120-byte pitch.
        // The buffer is reused across rectangles and frames.
        big_.resize(static_cast<size_t>(r.width * n * r.height * n));
        Enlarge(frame, r, n, big_.data(), r.width * n);
        src = big_.data();
        src_pitch = r.width * n * 4;
      }
      // Window coordinates: a rectangle at (5, 2) at scale 3 lands at (15, 6).
      const SDL_Rect out{r.left * n, r.top * n, r.width * n, r.height * n};
      auto* dst = static_cast<Uint8*>(surface->pixels) + out.y * surface->pitch + out.x * surface->format->BytesPerPixel;
      SDL_ConvertPixels(out.w, out.h, SDL_PIXELFORMAT_RGB888, src, src_pitch, surface->format->format, dst,
                        surface->pitch);
      rects_.push_back(out);
    }
    // A single update call covers every converted rectangle.
    SDL_UpdateWindowSurfaceRects(window_, rects_.data(), static_cast<int>(rects_.size()));
  }

 private:
  int scale_;
  SDL_Window* window_ = nullptr;
  std::vector<SDL_Rect> rects_;
  std::vector<std::uint32_t> big_;
};

class RendererPresenter final : public Presenter {
 public:
  ~RendererPresenter() override {
    if (texture_) SDL_DestroyTexture(texture_);
    if (renderer_) SDL_DestroyRenderer(renderer_);
  }

  bool Attach(SDL_Window* window) override {
    renderer_ = SDL_CreateRenderer(window, -1, 0);
    if (!renderer_) return false;
    texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING,
                                 kClientWidth, kClientHeight);
    return texture_ != nullptr;
  }

  void Present(const Frame& frame, const std::vector<Rect>&) override {
    SDL_UpdateTexture(texture_, nullptr, frame.px.data(), frame.width * 4);
    SDL_RenderCopy(renderer_, texture_, nullptr, nullptr);
    SDL_RenderPresent(renderer_);
  }

 private:
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* texture_ = nullptr;
};

}  // namespace

std::unique_ptr<Presenter> MakePresenter(const std::string& name, int scale) {
  // An empty name selects the surface presenter. An unknown name gives nullptr, which the caller
  // must report. The renderer presenter takes no scale.
  if (name.empty() || name == "surface") return std::make_unique<SurfacePresenter>(scale);
  if (name == "renderer") return std::make_unique<RendererPresenter>();
  return nullptr;
}

}  // namespace ms
