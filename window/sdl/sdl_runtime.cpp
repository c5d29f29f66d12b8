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
#include <poll.h>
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

// Nanoseconds on a monotonic clock.
std::int64_t ClockNow() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

}  // namespace

SdlRuntime::~SdlRuntime() {
  presenter_.reset();  // its renderer belongs to the window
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
                             kClientWidth * scale_, kClientHeight * scale_, SDL_WINDOW_HIDDEN);
  if (!window_ || !presenter_->Attach(window_)) return false;
  CloseButtonOnly(window_);
  SetIcon(window_);
  SDL_ShowWindow(window_);
#if defined(SDL_VIDEO_DRIVER_X11)
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(window_, &info) && info.subsystem == SDL_SYSWM_X11) x11_display_ = info.info.x11.display;
#endif
  return true;
}

void SdlRuntime::Present(Compositor& compositor) {
  if (uncovered_) {
    compositor.Compose(scene_, frame_);
    presenter_->Present(frame_, {Rect{0, 0, frame_.width, frame_.height}});
    uncovered_ = false;
  } else {
    presenter_->Present(frame_, compositor.Update(scene_, frame_));
  }
  clear_dirty();
  if (first_frame_ == 0) first_frame_ = ClockNow();
}

void SdlRuntime::WriteTiming() const {
  if (timing_file_.empty()) return;
  std::FILE* f = std::fopen(timing_file_.c_str(), "w");
  if (!f) return;
  std::fprintf(f, "first_frame %lld\n", static_cast<long long>(first_frame_));
  for (const auto& [due, fired] : ticks_) {
    std::fprintf(f, "tick %lld %lld\n", static_cast<long long>(due), static_cast<long long>(fired));
  }
  std::fclose(f);
}

bool SdlRuntime::WaitEvent(SDL_Event& e, std::int64_t nanoseconds) {
#if defined(SDL_VIDEO_DRIVER_X11)
  // SDL waits in whole milliseconds, which makes ticks up to a millisecond
  // late; on X11 wait on the display's connection to the nanosecond instead.
  if (x11_display_) {
    auto* display = static_cast<Display*>(x11_display_);
    if (SDL_PeepEvents(&e, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0) return true;  // queued already
    XFlush(display);
    if (XEventsQueued(display, QueuedAlready) == 0) {
      pollfd fd{ConnectionNumber(display), POLLIN, 0};
      const timespec limit{static_cast<time_t>(nanoseconds / 1'000'000'000),
                           static_cast<long>(nanoseconds % 1'000'000'000)};
      // Nothing arrived in time: skip SDL's pump, which costs a dozen system
      // calls, but pump now and then all the same for what SDL keeps
      // outside the display (a SIGTERM that came during a tick).
      if (ppoll(&fd, 1, &limit, nullptr) == 0 && ++quiet_waits_ % 16 != 0) return false;
    }
    return SDL_PollEvent(&e) != 0;
  }
#endif
  return SDL_WaitEventTimeout(&e, static_cast<int>((nanoseconds + 999'999) / 1'000'000)) != 0;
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
      if (e.window.event == SDL_WINDOWEVENT_EXPOSED) dirty_ = uncovered_ = true;
      break;
    default:
      break;
  }
}

int SdlRuntime::Run(FormEvents& form, TextRasterizer& text) {
  const char* present = SDL_getenv("MOTHERSHIP_PRESENT");
  presenter_ = MakePresenter(present ? present : "", scale_);
  if (!presenter_) {
    std::fprintf(stderr, "mothership: MOTHERSHIP_PRESENT must be surface or renderer, not %s.\n", present);
    return 2;
  }
  if (const char* timing = SDL_getenv("MOTHERSHIP_TIMING")) timing_file_ = timing;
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
      // Wait for events in whole milliseconds, then sleep the last fraction.
      const std::int64_t wait = timers_.Due(*next) - ClockNow();
      if (wait > 0) got = WaitEvent(e, wait);
    }
    if (got) {
      Dispatch(form, e, quit);
      while (!quit && SDL_PollEvent(&e)) Dispatch(form, e, quit);
    } else if (next && ClockNow() >= timers_.Due(*next)) {
      const std::int64_t start = ClockNow();
      tick_due_ = timers_.Due(*next);
      if (!timing_file_.empty()) ticks_.emplace_back(tick_due_, start);
      timers_.Fired(*next, start);
      in_tick_ = true;
      FireTimer(form, *next);
      in_tick_ = false;
      timers_.DropDuring(start, ClockNow());
    }
    if (dirty() && !quit) Present(compositor);
  }
  WriteTiming();
  return 0;
}

}  // namespace ms
