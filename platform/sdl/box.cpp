// The GAME OVER box: one modal loop, and two views of the box. On X11 the
// box is a small window of ours over the game's; Wayland lets no client
// place a window of its own over another, so there it is drawn inside the
// game's window.
#include <SDL.h>

#include <memory>
#include <string>
#include <utility>

#include "draw/box.h"
#include "draw/scale.h"
#include "platform/sdl/sdl_runtime.h"

namespace ms {

namespace {

// Return, Space or Escape: the keys that press the box's OK.
bool ClosesTheBox(const SDL_Event& e) {
  if (e.type != SDL_KEYDOWN) return false;
  const SDL_Keycode k = e.key.keysym.sym;
  return k == SDLK_RETURN || k == SDLK_KP_ENTER || k == SDLK_SPACE || k == SDLK_ESCAPE;
}

bool Within(const Rect& r, int x, int y) {
  return x >= r.left && x < r.left + r.width && y >= r.top && y < r.top + r.height;
}

bool LeftClick(const SDL_Event& e) { return e.type == SDL_MOUSEBUTTONUP && e.button.button == SDL_BUTTON_LEFT; }

}  // namespace

// What the box looks like, and which events are meant for it.
class SdlRuntime::BoxView {
 public:
  virtual ~BoxView() = default;
  virtual void Draw() = 0;
  // Whether e closes the box: its window closed, a key that presses OK, or
  // a click on OK.
  virtual bool Closes(const SDL_Event& e) const = 0;
  // A window was uncovered by e: what it shows is drawn again.
  virtual void Uncovered(const SDL_Event& e) = 0;
  // The box has gone: what it covered comes back.
  virtual void Closed() = 0;
};

// A window transient for the game's, over its middle, at the game's own scale.
class SdlRuntime::BoxWindow final : public BoxView {
 public:
  // None when no window could be made.
  static std::unique_ptr<BoxView> Open(SdlRuntime& rt, const std::string& text, const std::string& caption) {
    SDL_Surface* game = SDL_GetWindowSurface(rt.window_);
    const int scale = game ? Place(game->w, game->h, rt.scale_, rt.fullscreen_).scale : rt.scale_;
    BoxPicture picture = DrawBox(*rt.text_, text, scale);
    int gx = 0, gy = 0, gw = 0, gh = 0;
    SDL_GetWindowPosition(rt.window_, &gx, &gy);
    SDL_GetWindowSize(rt.window_, &gw, &gh);
    const int w = picture.picture.width, h = picture.picture.height;
    SDL_Window* box = SDL_CreateWindow(caption.c_str(), gx + (gw - w) / 2, gy + (gh - h) / 2, w, h,
                                       SDL_WINDOW_HIDDEN | SDL_WINDOW_SKIP_TASKBAR);
    if (!box) return nullptr;
    SDL_SetWindowModalFor(box, rt.window_);  // kept above the game's window, even in fullscreen
    X11::CloseButtonOnly(box);
    SetIcon(box);
    SDL_ShowWindow(box);
    SDL_RaiseWindow(box);
    return std::unique_ptr<BoxView>(new BoxWindow(rt, std::move(picture), box));
  }

  void Draw() override {
    SDL_Surface* s = SDL_GetWindowSurface(box_);
    if (!s) return;
    Picture& p = picture_.picture;
    if (SDL_Surface* from = SDL_CreateRGBSurfaceWithFormatFrom(p.px.data(), p.width, p.height, 32, p.width * 4,
                                                               SDL_PIXELFORMAT_RGB888)) {
      SDL_BlitSurface(from, nullptr, s, nullptr);
      SDL_FreeSurface(from);
    }
    SDL_UpdateWindowSurface(box_);
  }

  // Keys on the game's window belong to no one.
  bool Closes(const SDL_Event& e) const override {
    return (e.type == SDL_WINDOWEVENT && e.window.windowID == id_ && e.window.event == SDL_WINDOWEVENT_CLOSE) ||
           (ClosesTheBox(e) && e.key.windowID == id_) ||
           (LeftClick(e) && e.button.windowID == id_ && Within(picture_.ok, e.button.x, e.button.y));
  }

  void Uncovered(const SDL_Event& e) override {
    if (e.window.windowID == id_) {
      Draw();
    } else {
      rt_.Repaint();
    }
  }

  void Closed() override {
    SDL_DestroyWindow(box_);
    if (!rt_.quit_) SDL_RaiseWindow(rt_.window_);
  }

 private:
  BoxWindow(SdlRuntime& rt, BoxPicture picture, SDL_Window* box)
      : rt_(rt), picture_(std::move(picture)), box_(box), id_(SDL_GetWindowID(box)) {}

  SdlRuntime& rt_;
  BoxPicture picture_;
  SDL_Window* box_;
  Uint32 id_;
};

// Drawn over the frame under it: always centred over the game, and the
// keyboard never leaves the game.
class SdlRuntime::BoxInside final : public BoxView {
 public:
  BoxInside(SdlRuntime& rt, const std::string& text, const std::string& caption)
      : rt_(rt), boxed_(rt.frame()), ok_(DrawBoxOver(boxed_, *rt.text_, caption, text)) {}

  void Draw() override { rt_.Show(boxed_, {Rect{0, 0, boxed_.width, boxed_.height}}); }

  bool Closes(const SDL_Event& e) const override {
    return ClosesTheBox(e) || (LeftClick(e) && OnOk(e.button.x, e.button.y));
  }

  void Uncovered(const SDL_Event&) override { Draw(); }
  void Closed() override { rt_.Repaint(); }

 private:
  // The window's points to the frame's pixels.
  bool OnOk(int x, int y) const {
    int w = 0, h = 0;
    SDL_GetWindowSize(rt_.window_, &w, &h);
    if (w <= 0 || h <= 0) return false;
    const int cw = rt_.canvas_w_, ch = rt_.canvas_h_;
    const Placement at = Place(cw, ch, rt_.scale_, rt_.fullscreen_);
    return Within(ok_, (x * cw / w - at.left) / at.scale, (y * ch / h - at.top) / at.scale);
  }

  SdlRuntime& rt_;
  Frame boxed_;
  Rect ok_;
};

void SdlRuntime::ShowBox(const std::string& text, const std::string& caption) {
  if (quit_ || !window_ || !text_) return;
  std::unique_ptr<BoxView> box = presenter_->PlacesWindows() ? BoxWindow::Open(*this, text, caption)
                                                             : std::make_unique<BoxInside>(*this, text, caption);
  if (!box) return;
  box->Draw();
  // No tick runs meanwhile: the rules are inside their handler. The box
  // takes Return, Space, Escape, a click on OK, A or Start.
  for (bool closed = false; !closed && !quit_;) {
    SDL_Event e;
    if (!SDL_WaitEventTimeout(&e, pads_.empty() ? 250 : 8)) continue;
    do {
      Ending(e);
      const bool pad = PadDevice(e) && form_ && Pad(*form_, Pads(), false);
      if (Uncovers(e)) box->Uncovered(e);
      closed = pad || box->Closes(e);
    } while (!closed && SDL_PollEvent(&e));
  }
  box->Closed();
  // Keys pressed while the box was up were meant for the box, not the game.
  SDL_PumpEvents();
  SDL_FlushEvents(SDL_KEYDOWN, SDL_TEXTINPUT);
}

}  // namespace ms
