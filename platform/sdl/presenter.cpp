#include "platform/sdl/presenter.h"

#include <cstdint>

namespace ms {

namespace {

// X11: the window's own surface, in whatever format it has.
class SurfacePresenter final : public Presenter {
 public:
  Uint32 WindowFlags() const override { return SDL_WINDOW_HIDDEN; }
  bool SizeComesLater() const override { return false; }
  bool PlacesWindows() const override { return true; }

  bool Start(SDL_Window* window) override {
    window_ = window;
    return SDL_GetWindowSurface(window_) != nullptr;
  }

  bool Canvas(PixelTarget& target, bool& fresh) override {
    fresh = false;
    // The surface follows the window's size, which need not be the frame's:
    // a window manager may shrink it, whatever the hints say.
    SDL_Surface* surface = SDL_GetWindowSurface(window_);
    if (!surface) return false;
    if (surface->format->format == SDL_PIXELFORMAT_RGB888) {
      target = PixelTarget{static_cast<std::uint32_t*>(surface->pixels), surface->w, surface->h, surface->pitch / 4};
    } else {
      scratch_.resize(static_cast<size_t>(surface->w) * static_cast<size_t>(surface->h));
      target = PixelTarget{scratch_.data(), surface->w, surface->h, surface->w};
    }
    return true;
  }

  void Flip(const PixelTarget& target, const std::vector<SDL_Rect>& rects) override {
    SDL_Surface* surface = SDL_GetWindowSurface(window_);
    if (target.px == scratch_.data()) {
      for (const SDL_Rect& out : rects) {
        SDL_ConvertPixels(out.w, out.h, SDL_PIXELFORMAT_RGB888,
                          &scratch_[static_cast<size_t>(out.y) * static_cast<size_t>(surface->w) + static_cast<size_t>(out.x)],
                          surface->w * 4, surface->format->format,
                          static_cast<Uint8*>(surface->pixels) + out.y * surface->pitch + out.x * surface->format->BytesPerPixel,
                          surface->pitch);
      }
    }
    if (!rects.empty()) SDL_UpdateWindowSurfaceRects(window_, rects.data(), static_cast<int>(rects.size()));
  }

 private:
  SDL_Window* window_ = nullptr;
  std::vector<std::uint32_t> scratch_;  // the picture, when the surface's format is another
};

// Wayland: a renderer at the output's pixels, one streaming texture as big.
class RendererPresenter final : public Presenter {
 public:
  ~RendererPresenter() override {
    if (texture_) SDL_DestroyTexture(texture_);
    if (renderer_) SDL_DestroyRenderer(renderer_);
  }

  Uint32 WindowFlags() const override { return SDL_WINDOW_HIDDEN | SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_OPENGL; }
  bool SizeComesLater() const override { return true; }
  bool PlacesWindows() const override { return false; }

  bool Start(SDL_Window* window) override { return (renderer_ = SDL_CreateRenderer(window, -1, 0)) != nullptr; }

  void PixelSize(SDL_Window* window, int& w, int& h) const override {
    // SDL takes a size asked at once; the renderer's pixels follow the compositor.
    if (!renderer_) return Presenter::PixelSize(window, w, h);
    SDL_GetRendererOutputSize(renderer_, &w, &h);
  }

  bool Canvas(PixelTarget& target, bool& fresh) override {
    fresh = false;
    int w = 0, h = 0;
    if (SDL_GetRendererOutputSize(renderer_, &w, &h) != 0 || w <= 0 || h <= 0) return false;
    if (!texture_ || w != width_ || h != height_) {
      if (texture_) SDL_DestroyTexture(texture_);
      texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING, w, h);
      if (!texture_) return false;
      width_ = w;
      height_ = h;
      picture_.assign(static_cast<size_t>(w) * static_cast<size_t>(h), 0);
      fresh = true;
    }
    target = PixelTarget{picture_.data(), w, h, w};
    return true;
  }

  void Flip(const PixelTarget& target, const std::vector<SDL_Rect>& rects) override {
    for (const SDL_Rect& out : rects) {
      SDL_UpdateTexture(texture_, &out,
                        &target.px[static_cast<size_t>(out.y) * static_cast<size_t>(target.stride) + static_cast<size_t>(out.x)],
                        target.stride * 4);
    }
    // A GL back buffer holds nothing after a swap: the whole picture each time.
    SDL_RenderCopy(renderer_, texture_, nullptr, nullptr);
    SDL_RenderPresent(renderer_);
  }

 private:
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* texture_ = nullptr;
  int width_ = 0, height_ = 0;
  std::vector<std::uint32_t> picture_;
};

}  // namespace

std::unique_ptr<Presenter> Presenter::For(const std::string& driver) {
  if (driver == "x11") return std::make_unique<SurfacePresenter>();
  return std::make_unique<RendererPresenter>();
}

}  // namespace ms
