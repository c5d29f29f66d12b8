#include "platform/sdl/sdl_runtime.h"

#include <SDL.h>
#include <SDL_syswm.h>

#include <atomic>
#include <cstdio>
#include <string>
#include <thread>

#include "runtime/art.h"
#include "runtime/scale.h"
#include "runtime/scene.h"
#include "platform/sdl/keys.h"

#if defined(SDL_VIDEO_DRIVER_X11)
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <poll.h>
#endif
#if defined(__linux__)
#include <dirent.h>
#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#endif

namespace ms {

namespace {

constexpr const char* kCaption = "ぽむＫ";

#if defined(SDL_VIDEO_DRIVER_X11)
Display* X11Display(SDL_Window* window, ::Window* xwindow = nullptr) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return nullptr;
  if (xwindow) *xwindow = info.info.x11.window;
  return info.info.x11.display;
}
#endif

// A fixed frame with a close button only. SDL has no call for this, so on X11
// the Motif hints say it, before the window is mapped.
void CloseButtonOnly(SDL_Window* window) {
#if defined(SDL_VIDEO_DRIVER_X11)
  ::Window xwindow = 0;
  Display* display = X11Display(window, &xwindow);
  if (!display) return;
  struct {
    unsigned long flags, functions, decorations;
    long input_mode;
    unsigned long status;
  } hints = {1 | 2,       // functions and decorations are given
             4 | 32,      // move, close
             2 | 8 | 16,  // border, title, menu
             0, 0};
  const Atom motif = XInternAtom(display, "_MOTIF_WM_HINTS", False);
  XChangeProperty(display, xwindow, motif, motif, 32, PropModeReplace, reinterpret_cast<unsigned char*>(&hints), 5);
#else
  (void)window;  // elsewhere a non-resizable window is the nearest SDL offers
#endif
}

// SDL writes the legacy title property in the locale's encoding, and under
// the C locale that is the caption's UTF-8 bytes labelled as Latin-1. Say
// what they are, whatever the locale.
void CaptionInAnyLocale(SDL_Window* window) {
#if defined(SDL_VIDEO_DRIVER_X11)
  ::Window xwindow = 0;
  Display* display = X11Display(window, &xwindow);
  if (!display) return;
  const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
  XChangeProperty(display, xwindow, XA_WM_NAME, utf8, 8, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(kCaption), static_cast<int>(SDL_strlen(kCaption)));
  XChangeProperty(display, xwindow, XA_WM_ICON_NAME, utf8, 8, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(kCaption), static_cast<int>(SDL_strlen(kCaption)));
#else
  (void)window;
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

// SDL's box on X11 runs in a child process of ours; when the program has to
// end while it is up, the box must go too.
void EndChildProcesses() {
#if defined(__linux__)
  const pid_t self = getpid();
  DIR* proc = opendir("/proc");
  if (!proc) return;
  while (const dirent* entry = readdir(proc)) {
    const pid_t pid = static_cast<pid_t>(std::atoi(entry->d_name));
    if (pid <= 0) continue;
    std::ifstream stat("/proc/" + std::string(entry->d_name) + "/stat");
    std::string line;
    if (!std::getline(stat, line)) continue;
    // pid (comm) state ppid ...; comm may hold blanks and parentheses.
    const size_t close = line.rfind(')');
    if (close == std::string::npos) continue;
    char state = 0;
    int ppid = 0;
    if (std::sscanf(line.c_str() + close + 1, " %c %d", &state, &ppid) == 2 && ppid == self) kill(pid, SIGKILL);
  }
  closedir(proc);
#endif
}

#if defined(SDL_VIDEO_DRIVER_X11)
// Another client may destroy the window outright (xdotool windowclose)
// instead of asking it to close. What the game then sends to it fails, and
// Xlib's default answer to a failed request is to end the program on the
// spot, before the recording and the state are written. Such failures are
// taken as the window having gone; any other goes to the handler before.
std::atomic<unsigned long> g_game_window{0};
std::atomic<bool> g_window_gone{false};
XErrorHandler g_previous_handler = nullptr;

int OnXError(Display* display, XErrorEvent* error) {
  if (g_game_window != 0 && error->resourceid == g_game_window) {
    g_window_gone = true;
    return 0;
  }
  return g_previous_handler ? g_previous_handler(display, error) : 0;
}
#endif

bool Uncovers(const SDL_Event& e) {
  if (e.type != SDL_WINDOWEVENT) return false;
  switch (e.window.event) {
    case SDL_WINDOWEVENT_EXPOSED:
    case SDL_WINDOWEVENT_SHOWN:
    case SDL_WINDOWEVENT_RESTORED:
    case SDL_WINDOWEVENT_SIZE_CHANGED:
      return true;
    default:
      return false;
  }
}

}  // namespace

SdlRuntime::~SdlRuntime() {
#if defined(SDL_VIDEO_DRIVER_X11)
  // A window destroyed from outside cannot be destroyed again, and SDL
  // closes the display with Xlib's own handler back in place, which would
  // end the program with status 1 over the failure: leave both to the exit.
  if (g_window_gone) return;
#endif
  if (window_) SDL_DestroyWindow(window_);
  SDL_Quit();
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
  SDL_Rect usable;
  if (scale_ > 1 && SDL_GetDisplayUsableBounds(0, &usable) == 0) {
    const int fitting = FittingScale(scale_, usable.w, usable.h);
    if (fitting < scale_) {
      Complain("a scale of " + std::to_string(scale_) + " does not fit the screen's " + std::to_string(usable.w) +
               " x " + std::to_string(usable.h) + " usable pixels; using " + std::to_string(fitting) + ".");
      scale_ = fitting;
    }
  }
  box_closed_event_ = SDL_RegisterEvents(1);
  window_ = SDL_CreateWindow(kCaption, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                             kClientWidth * scale_, kClientHeight * scale_, SDL_WINDOW_HIDDEN);
  if (!window_ || !SDL_GetWindowSurface(window_)) return false;
  CloseButtonOnly(window_);
  CaptionInAnyLocale(window_);
  SetIcon(window_);
  SDL_ShowWindow(window_);
#if defined(SDL_VIDEO_DRIVER_X11)
  ::Window xwindow = 0;
  x11_display_ = X11Display(window_, &xwindow);
  if (x11_display_) {
    g_game_window = xwindow;
    g_previous_handler = XSetErrorHandler(OnXError);
    SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);  // to hear of the window's destruction
  }
#endif
  return true;
}

void SdlRuntime::Show(const Frame& frame, const std::vector<Rect>& changed) {
  // The surface follows the window's size, which need not be the frame's:
  // a window manager may shrink it, whatever the hints say.
  SDL_Surface* surface = SDL_GetWindowSurface(window_);
  if (!surface || changed.empty()) return;
  const bool direct = surface->format->format == SDL_PIXELFORMAT_RGB888;
  PixelTarget target{static_cast<std::uint32_t*>(surface->pixels), surface->w, surface->h, surface->pitch / 4};
  if (!direct) {
    scratch_.resize(static_cast<size_t>(surface->w) * static_cast<size_t>(surface->h));
    target = PixelTarget{scratch_.data(), surface->w, surface->h, surface->w};
  }
  rects_.clear();
  for (const Rect& r : changed) {
    const Rect out = EnlargeOnto(frame, r, scale_, target);
    if (out.empty()) continue;
    if (!direct) {
      SDL_ConvertPixels(out.width, out.height, SDL_PIXELFORMAT_RGB888,
                        &scratch_[static_cast<size_t>(out.top) * static_cast<size_t>(surface->w) + static_cast<size_t>(out.left)],
                        surface->w * 4, surface->format->format,
                        static_cast<Uint8*>(surface->pixels) + out.top * surface->pitch + out.left * surface->format->BytesPerPixel,
                        surface->pitch);
    }
    rects_.push_back(SDL_Rect{out.left, out.top, out.width, out.height});
  }
  if (!rects_.empty()) SDL_UpdateWindowSurfaceRects(window_, rects_.data(), static_cast<int>(rects_.size()));
}

void SdlRuntime::ShowBox(const std::string& text, const std::string& caption) {
  if (quit_) return;
  // SDL's box blocks whoever calls it until it is dismissed. It waits on a
  // helper thread, so that this one keeps the window painted under it and
  // still hears a request to end. No tick runs meanwhile: the rules are
  // inside their handler, and keys are the box's.
  std::atomic<bool> closed{false};
  std::thread box([&] {
    SDL_ShowSimpleMessageBox(0, caption.c_str(), text.c_str(), window_);
    closed = true;
    SDL_Event e{};
    e.type = box_closed_event_;
    SDL_PushEvent(&e);
  });
  while (!closed) {
    SDL_Event e;
    if (!SDL_WaitEventTimeout(&e, quit_ ? 20 : 250)) e.type = SDL_FIRSTEVENT;
    do {
      if (e.type == SDL_QUIT) quit_ = true;
      if (Uncovers(e)) Repaint();
    } while (SDL_PollEvent(&e));
    if (quit_) EndChildProcesses();
  }
  box.join();
  // Keys pressed while the box was up were meant for the box, not the game.
  SDL_PumpEvents();
  SDL_FlushEvents(SDL_KEYDOWN, SDL_TEXTINPUT);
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

void SdlRuntime::Dispatch(FormEvents& form, const SDL_Event& e) {
  switch (e.type) {
    case SDL_QUIT:
      quit_ = true;
      break;
#if defined(SDL_VIDEO_DRIVER_X11)
    case SDL_SYSWMEVENT:
      if (e.syswm.msg && e.syswm.msg->subsystem == SDL_SYSWM_X11 &&
          e.syswm.msg->msg.x11.event.type == DestroyNotify &&
          e.syswm.msg->msg.x11.event.xdestroywindow.window == g_game_window) {
        g_window_gone = true;
      }
      break;
#endif
    case SDL_KEYDOWN:  // auto-repeats too: the flame and steering rely on them
      KeyDown(form, VirtualKey(e.key.keysym), ShiftState(e.key.keysym.mod));
      break;
    case SDL_KEYUP:
      KeyUp(form, VirtualKey(e.key.keysym), ShiftState(e.key.keysym.mod));
      break;
    default:
      if (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) FocusLost(form);
      if (Uncovers(e)) Invalidate();
      break;
  }
}

void SdlRuntime::Say(const std::string& text) { std::fputs(text.c_str(), stdout); }

void SdlRuntime::Complain(const std::string& sentence) { std::fprintf(stderr, "mothership: %s\n", sentence.c_str()); }

int SdlRuntime::Run(FormEvents& form, TextRasterizer& text, int scale) {
  scale_ = scale > 0 ? scale : 1;
  if (!Open()) {
    Complain(std::string("no window could be opened (") + SDL_GetError() + "); run it on a desktop or set DISPLAY.");
    return 1;
  }
  SetText(text);
  PresentIfDirty();

  while (!quit_) {
    SDL_Event e;
    const auto wait = UntilNextTick();
    bool got = false;
    if (!wait) {
      got = SDL_WaitEvent(&e) != 0;  // nothing runs: sleep until the player acts
    } else if (*wait > 0) {
      got = WaitEvent(e, *wait);
    }
    if (got) {
      Dispatch(form, e);
      while (!quit_ && SDL_PollEvent(&e)) Dispatch(form, e);
    } else {
      RunDueTick(form);
    }
#if defined(SDL_VIDEO_DRIVER_X11)
    if (g_window_gone) {
      quit_ = true;
      break;
    }
#endif
    if (!quit_) PresentIfDirty();
  }
  return 0;
}

}  // namespace ms
