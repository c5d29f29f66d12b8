#include "window/sdl/presenter.h"


namespace ms {

namespace {

class SurfacePresenter final : public Presenter {
 public:
  bool Attach(SDL_Window* window) override {
    window_ = window;
    return SDL_GetWindowSurface(window) != nullptr;
  }

  void Present(const Frame& frame, const std::vector<Rect>& changed) override {
    SDL_Surface* surface = SDL_GetWindowSurface(window_);
    if (!surface || changed.empty()) return;
    rects_.clear();
    for (const Rect& r : changed) {
      const std::uint32_t* src = &frame.px[static_cast<size_t>(r.top * frame.width + r.left)];
      auto* dst = static_cast<Uint8*>(surface->pixels) + r.top * surface->pitch + r.left * surface->format->BytesPerPixel;
      SDL_ConvertPixels(r.width, r.height, SDL_PIXELFORMAT_RGB888, src, frame.width * 4, surface->format->format, dst,
                        surface->pitch);
      rects_.push_back(SDL_Rect{r.left, r.top, r.width, r.height});
    }
    SDL_UpdateWindowSurfaceRects(window_, rects_.data(), static_cast<int>(rects_.size()));
  }

 private:
  SDL_Window* window_ = nullptr;
  std::vector<SDL_Rect> rects_;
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

std::unique_ptr<Presenter> MakePresenter(const std::string& name) {
  if (name.empty() || name == "surface") return std::make_unique<SurfacePresenter>();
  if (name == "renderer") return std::make_unique<RendererPresenter>();
  return nullptr;
}

}  // namespace ms
