#include "window/sdl/sdl_runtime.h"

#include <SDL.h>
#include <SDL_syswm.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "window/art.h"
#include "window/scene.h"
#include "window/sdl/keys.h"

#if defined(SDL_VIDEO_DRIVER_X11)
#include <X11/Xlib.h>
#endif

namespace ms {

namespace {

constexpr const char* kCaption = "ぽむＫ";

// A fixed frame with a close button only. SDL has no call for this, so on X11
// the Motif hints say it, before the window is mapped.
void CloseButtonOnly(SDL_Window* window) {
#if defined(SDL_VIDEO_DRIVER_X11)
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return;
  Display* display = info.info.x11.display;
  struct {
    unsigned long flags, functions, decorations;
    long input_mode;
    unsigned long status;
  } hints = {1 | 2,       // functions and decorations are given
             4 | 32,      // move, close
             2 | 8 | 16,  // border, title, menu
             0, 0};
  const Atom motif = XInternAtom(display, "_MOTIF_WM_HINTS", False);
  XChangeProperty(display, info.info.x11.window, motif, motif, 32, PropModeReplace,
                  reinterpret_cast<unsigned char*>(&hints), 5);
#else
  (void)window;  // elsewhere a non-resizable window is the nearest SDL offers
#endif
}

void SetIcon(SDL_Window* window) {
  const Picture& icon = IconPicture();
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(
      const_cast<std::uint32_t*>(icon.px.data()), icon.width, icon.height, 32, icon.width * 4,
      SDL_PIXELFORMAT_RGB888);
  if (!s) return;
  SDL_SetWindowIcon(window, s);
  SDL_FreeSurface(s);
}

}  // namespace

std::int64_t ClockNow() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

SdlRuntime::~SdlRuntime() {
  if (window_) SDL_DestroyWindow(window_);
  SDL_Quit();
}

void SdlRuntime::Randomize() {
  const auto wall = std::chrono::system_clock::now().time_since_epoch().count();
  generator_.Seed(static_cast<std::uint64_t>(wall) ^ static_cast<std::uint64_t>(ClockNow()));
}

std::int64_t SdlRuntime::Now() const { return in_tick_ ? tick_due_ : ClockNow(); }

void SdlRuntime::MsgBox(const std::string& text, const std::string& caption) {
  SDL_ShowSimpleMessageBox(0, caption.c_str(), text.c_str(), window_);
  // Keys pressed while the box was up were meant for the box, not the game.
  SDL_PumpEvents();
  SDL_FlushEvents(SDL_KEYDOWN, SDL_TEXTINPUT);
}

bool SdlRuntime::Open() {
  // The plain window surface: no GL context to wake, and SDL never has to
  // recreate the window (which would lose the hints set below).
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  const auto set = [](const char* name) { const char* v = SDL_getenv(name); return v && *v; };
  if (!set("DISPLAY") && !set("WAYLAND_DISPLAY") && !set("SDL_VIDEODRIVER")) {
    SDL_SetError("neither DISPLAY nor WAYLAND_DISPLAY is set");
    return false;
  }
  if (SDL_Init(SDL_INIT_VIDEO) != 0) return false;
  // With no display SDL falls back to drawing nowhere; a player would see nothing.
  const std::string driver = SDL_GetCurrentVideoDriver();
  if ((driver == "offscreen" || driver == "dummy") && !SDL_getenv("SDL_VIDEODRIVER")) {
    SDL_SetError("no display was found");
    return false;
  }
  window_ = SDL_CreateWindow(kCaption, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                             kClientWidth, kClientHeight, SDL_WINDOW_HIDDEN);
  if (!window_ || !SDL_GetWindowSurface(window_)) return false;
  CloseButtonOnly(window_);
  SetIcon(window_);
  SDL_ShowWindow(window_);
  return true;
}

void SdlRuntime::Present(Compositor& compositor) {
  compositor.Compose(scene_, frame_);
  SDL_Surface* surface = SDL_GetWindowSurface(window_);
  if (!surface) return;
  SDL_ConvertPixels(frame_.width, frame_.height, SDL_PIXELFORMAT_RGB888, frame_.px.data(),
                    frame_.width * 4, surface->format->format, surface->pixels, surface->pitch);
  SDL_UpdateWindowSurface(window_);
  clear_dirty();
}

void SdlRuntime::Dispatch(FormEvents& form, const SDL_Event& e, bool& quit) {
  switch (e.type) {
    case SDL_QUIT:
      quit = true;
      break;
    case SDL_KEYDOWN:  // auto-repeats too: the flame and steering rely on them
      form.Form_KeyDown(VirtualKey(e.key.keysym), ShiftState(e.key.keysym.mod));
      break;
    case SDL_KEYUP:
      form.Form_KeyUp(VirtualKey(e.key.keysym), ShiftState(e.key.keysym.mod));
      break;
    case SDL_WINDOWEVENT:
      if (e.window.event == SDL_WINDOWEVENT_EXPOSED) dirty_ = true;
      break;
    default:
      break;
  }
}

int SdlRuntime::Run(FormEvents& form, TextRasterizer& text) {
  if (!Open()) {
    std::fprintf(stderr, "mothership: no window could be opened (%s); run it on a desktop or set DISPLAY.\n",
                 SDL_GetError());
    return 1;
  }
  Compositor compositor(text);
  Present(compositor);

  bool quit = false;
  while (!quit) {
    SDL_Event e;
    const auto next = timers_.Next();
    bool got = false;
    if (!next) {
      got = SDL_WaitEvent(&e) != 0;  // nothing runs: sleep until the player acts
    } else {
      const std::int64_t wait = timers_.Due(*next) - ClockNow();
      if (wait > 0) got = SDL_WaitEventTimeout(&e, static_cast<int>((wait + 999'999) / 1'000'000)) != 0;
    }
    if (got) {
      Dispatch(form, e, quit);
      while (!quit && SDL_PollEvent(&e)) Dispatch(form, e, quit);
    } else if (next && ClockNow() >= timers_.Due(*next)) {
      const std::int64_t start = ClockNow();
      tick_due_ = timers_.Due(*next);
      timers_.Fired(*next, start);
      in_tick_ = true;
      FireTimer(form, *next);
      in_tick_ = false;
      timers_.DropDuring(start, ClockNow());
    }
    if (dirty() && !quit) Present(compositor);
  }
  return 0;
}

}  // namespace ms
