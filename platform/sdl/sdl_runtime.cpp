#include "platform/sdl/sdl_runtime.h"

#include <SDL.h>
#include <SDL_syswm.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <string>

#include "draw/art.h"
#include "draw/box.h"
#include "form/keys.h"
#include "draw/scale.h"
#include "draw/scene.h"
#include "platform/sdl/keys.h"

#if defined(SDL_VIDEO_DRIVER_X11)
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xresource.h>
#include <poll.h>
#endif

#if defined(MOTHERSHIP_WAYLAND_CLIENT)
#include <wayland-client.h>
#endif

#include <cstdlib>
#include <cstring>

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

#if defined(SDL_VIDEO_DRIVER_X11)
// The desktop's scale, as GNOME, KDE and Xfce set it for X clients: the
// Xft.dpi resource, 96 being 1. 0 when the desktop sets none.
int DesktopScale() {
  Display* display = XOpenDisplay(nullptr);
  if (!display) return 0;
  int scale = 0;
  if (const char* resources = XResourceManagerString(display)) {
    XrmInitialize();
    if (XrmDatabase db = XrmGetStringDatabase(resources)) {
      char* type = nullptr;
      XrmValue value{};
      if (XrmGetResource(db, "Xft.dpi", "Xft.Dpi", &type, &value) && value.addr) {
        scale = ScaleForDpi(std::atof(value.addr));
      }
      XrmDestroyDatabase(db);
    }
  }
  XCloseDisplay(display);
  return scale;
}
#endif

#if defined(SDL_VIDEO_DRIVER_X11)
// Another client may destroy the window outright (xdotool windowclose)
// instead of asking it to close. What the game then sends to it fails, and
// Xlib's default answer to a failed request is to end the program on the
// spot, before the recording and the state are written. Such failures are
// taken as the window having gone. A request to a window that is gone
// already (the box's, just closed, which SDL may still address) is
// harmless; any other failure goes to the handler before.
std::atomic<unsigned long> g_game_window{0};
std::atomic<bool> g_window_gone{false};
XErrorHandler g_previous_handler = nullptr;

int OnXError(Display* display, XErrorEvent* error) {
  if (g_game_window != 0 && error->resourceid == g_game_window) {
    g_window_gone = true;
    return 0;
  }
  if (error->error_code == BadWindow) return 0;
  return g_previous_handler ? g_previous_handler(display, error) : 0;
}
#endif

#if defined(MOTHERSHIP_WAYLAND_CLIENT)
// What the compositor named by WAYLAND_DISPLAY offers. SDL 2.26 crashes in
// SDL_Init on a compositor with no seat, so the game asks first.
enum class WaylandAnswer { kSilent, kSeatless, kWithSeat };
WaylandAnswer AskCompositor() {
  wl_display* display = wl_display_connect(nullptr);
  if (!display) return WaylandAnswer::kSilent;
  bool seat = false;
  static const wl_registry_listener listener = {
      [](void* data, wl_registry*, uint32_t, const char* interface, uint32_t) {
        if (std::strcmp(interface, "wl_seat") == 0) *static_cast<bool*>(data) = true;
      },
      [](void*, wl_registry*, uint32_t) {}};
  wl_registry* registry = wl_display_get_registry(display);
  wl_registry_add_listener(registry, &listener, &seat);
  const bool answered = wl_display_roundtrip(display) >= 0;
  wl_registry_destroy(registry);
  wl_display_disconnect(display);
  if (!answered) return WaylandAnswer::kSilent;
  return seat ? WaylandAnswer::kWithSeat : WaylandAnswer::kSeatless;
}
#endif

// Return, Space or Escape: the keys that press the box's OK.
bool ClosesTheBox(const SDL_Event& e) {
  if (e.type != SDL_KEYDOWN) return false;
  const SDL_Keycode k = e.key.keysym.sym;
  return k == SDLK_RETURN || k == SDLK_KP_ENTER || k == SDLK_SPACE || k == SDLK_ESCAPE;
}

bool Uncovers(const SDL_Event& e) {
  if (e.type != SDL_WINDOWEVENT) return false;
  switch (e.window.event) {
    case SDL_WINDOWEVENT_EXPOSED:
    case SDL_WINDOWEVENT_SHOWN:
    case SDL_WINDOWEVENT_RESTORED:
    case SDL_WINDOWEVENT_SIZE_CHANGED:
    case SDL_WINDOWEVENT_DISPLAY_CHANGED:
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
  if (texture_) SDL_DestroyTexture(texture_);
  if (renderer_) SDL_DestroyRenderer(renderer_);
  if (window_) SDL_DestroyWindow(window_);
  SDL_Quit();
}

std::string SdlRuntime::Open() {
  // X11's own window surface: no GL context to wake, and SDL never has to
  // recreate the window (which would lose the hints set below).
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  const auto set = [](const char* name) { const char* v = SDL_getenv(name); return v && *v; };
  if (!set("DISPLAY") && !set("WAYLAND_DISPLAY") && !set("SDL_VIDEODRIVER")) {
    return "no window could be opened (neither DISPLAY nor WAYLAND_DISPLAY is set); run it on a desktop or set DISPLAY.";
  }
#if defined(MOTHERSHIP_WAYLAND_CLIENT)
  // A Wayland session gets a native window, with X11 (XWayland) behind it.
  const char* forced = SDL_getenv("SDL_VIDEODRIVER");
  const bool wayland = forced && *forced ? std::strstr(forced, "wayland") != nullptr : set("WAYLAND_DISPLAY");
  if (wayland) {
    const char* name = SDL_getenv("WAYLAND_DISPLAY");
    const std::string at = std::string("the Wayland compositor at WAYLAND_DISPLAY=") + (name ? name : "");
    const bool x11 = set("DISPLAY") && !(forced && *forced);
    switch (AskCompositor()) {
      case WaylandAnswer::kWithSeat:
        if (!(forced && *forced)) SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, x11 ? "wayland,x11" : "wayland", SDL_HINT_OVERRIDE);
        break;
      case WaylandAnswer::kSeatless:
        if (!x11) {
          return "no window could be opened (" + at +
                 " has no seat: no keyboard could reach the game); run it in a desktop session with a keyboard, or "
                 "set DISPLAY to use X11.";
        }
        SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, "x11", SDL_HINT_OVERRIDE);
        break;
      case WaylandAnswer::kSilent:
        if (!x11) {
          return "no window could be opened (" + at +
                 " does not answer); run it in a desktop session, or set DISPLAY to use X11.";
        }
        SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, "x11", SDL_HINT_OVERRIDE);
        break;
    }
  }
#endif
#if defined(SDL_VIDEO_DRIVER_X11)
  // Ours before SDL's, so that SDL puts ours back as it ends, not Xlib's:
  // SDL wakes its waits through a second connection, and a wake-up sent to
  // the box's window just as it went fails there, read only when SDL
  // closes that connection; Xlib's handler would end the game with status 1.
  if (!g_previous_handler) g_previous_handler = XSetErrorHandler(OnXError);
#endif
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    return std::string("no window could be opened (") + SDL_GetError() + "); run it on a desktop or set DISPLAY.";
  }
  // With no display SDL falls back to drawing nowhere; a player would see nothing.
  const std::string driver = SDL_GetCurrentVideoDriver();
  if ((driver == "offscreen" || driver == "dummy") && !SDL_getenv("SDL_VIDEODRIVER")) {
    return "no window could be opened (no display was found); run it on a desktop or set DISPLAY.";
  }
  const auto failed = [&] {
    const std::string why = *SDL_GetError() ? SDL_GetError() : "SDL's " + driver + " video driver gave no reason";
    const std::string fix = driver == "wayland" ? "set SDL_VIDEODRIVER=x11 to play through X11 instead"
                                                : "run it on a desktop or set DISPLAY";
    return "no window could be opened (" + why + "); " + fix + ".";
  };
#if defined(SDL_VIDEO_DRIVER_X11)
  if (scale_ == 0 && driver == "x11") scale_ = DesktopScale();
#endif
  asked_scale_ = scale_;
  if (scale_ == 0) scale_ = 1;
  // Pads are an extra: without them the game plays as ever. SDL's own
  // database maps them, and SDL_GAMECONTROLLERCONFIG can add more.
  SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER);
  // X11 draws on the window's own surface. Elsewhere (Wayland) SDL2 has no
  // surface of its own and would draw one through GL at the window's size
  // in points, stretched on a high-DPI output: draw at the output's pixels
  // through a renderer instead. The window's size is in points, its drawing
  // in pixels.
  const bool surface = own_surface_ = driver == "x11";
  const Uint32 flags = SDL_WINDOW_HIDDEN | (surface ? 0 : SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_OPENGL);
  window_ = SDL_CreateWindow(kCaption, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, kClientWidth * scale_,
                             kClientHeight * scale_, flags);
  if (!window_) return failed();
  // On Wayland the output's scale is known once a window exists. A window
  // whose size that changes is made again at its size before it shows: a
  // compositor may keep the first size it sees.
  if (FitTheOutput(true) && !surface) {
    int w = 0, h = 0;
    SDL_GetWindowSize(window_, &w, &h);
    SDL_DestroyWindow(window_);
    window_ = SDL_CreateWindow(kCaption, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h, flags);
    if (!window_) return failed();
  }
  if (surface && !SDL_GetWindowSurface(window_)) return failed();
  CloseButtonOnly(window_);
  CaptionInAnyLocale(window_);
  SetIcon(window_);
  SDL_ShowWindow(window_);
  // A Wayland compositor may size a window for the whole screen only once
  // it has shown it: there fullscreen follows the first picture in the window.
  if (fullscreen_ && surface) {
    fullscreen_ = false;
    ToggleFullscreen();
  }
  if (!surface && !(renderer_ = SDL_CreateRenderer(window_, -1, 0))) return failed();
#if defined(SDL_VIDEO_DRIVER_X11)
  ::Window xwindow = 0;
  x11_display_ = X11Display(window_, &xwindow);
  if (x11_display_) {
    g_game_window = xwindow;
    XSetErrorHandler(OnXError);  // over SDL's, which would hand the failure to Xlib's
    SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);  // to hear of the window's destruction
  }
#endif
  return "";
}

int SdlRuntime::PixelsPerPoint() const {
  int w = 0, h = 0, pw = 0, ph = 0;
  SDL_GetWindowSize(window_, &w, &h);
  if (renderer_) {
    SDL_GetRendererOutputSize(renderer_, &pw, &ph);
  } else {
    SDL_GetWindowSizeInPixels(window_, &pw, &ph);
  }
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

bool SdlRuntime::Canvas(PixelTarget& target, bool& fresh) {
  fresh = false;
  if (!renderer_) {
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
  // The renderer's picture is the window's in pixels; one texture as big.
  int w = 0, h = 0;
  if (SDL_GetRendererOutputSize(renderer_, &w, &h) != 0 || w <= 0 || h <= 0) return false;
  if (!texture_ || w != canvas_w_ || h != canvas_h_) {
    if (texture_) SDL_DestroyTexture(texture_);
    texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING, w, h);
    if (!texture_) return false;
    canvas_w_ = w;
    canvas_h_ = h;
    scratch_.assign(static_cast<size_t>(w) * static_cast<size_t>(h), 0);
    fresh = true;
  }
  target = PixelTarget{scratch_.data(), w, h, w};
  return true;
}

void SdlRuntime::Flip(const PixelTarget& target) {
  if (!renderer_) {
    SDL_Surface* surface = SDL_GetWindowSurface(window_);
    if (target.px == scratch_.data()) {
      for (const SDL_Rect& out : rects_) {
        SDL_ConvertPixels(out.w, out.h, SDL_PIXELFORMAT_RGB888,
                          &scratch_[static_cast<size_t>(out.y) * static_cast<size_t>(surface->w) + static_cast<size_t>(out.x)],
                          surface->w * 4, surface->format->format,
                          static_cast<Uint8*>(surface->pixels) + out.y * surface->pitch + out.x * surface->format->BytesPerPixel,
                          surface->pitch);
      }
    }
    if (!rects_.empty()) SDL_UpdateWindowSurfaceRects(window_, rects_.data(), static_cast<int>(rects_.size()));
    return;
  }
  for (const SDL_Rect& out : rects_) {
    SDL_UpdateTexture(texture_, &out, &target.px[static_cast<size_t>(out.y) * static_cast<size_t>(target.stride) + static_cast<size_t>(out.x)],
                      target.stride * 4);
  }
  // A GL back buffer holds nothing after a swap: the whole picture each time.
  SDL_RenderCopy(renderer_, texture_, nullptr, nullptr);
  SDL_RenderPresent(renderer_);
}

bool SdlRuntime::Settled() {
  if (settle_until_ == 0) return true;
  // SDL takes the size asked at once; the pixels drawn on follow the compositor.
  int w = 0, h = 0;
  SDL_GetRendererOutputSize(renderer_, &w, &h);
  SDL_Rect screen{};
  const int ratio = std::max(ratio_, 1);
  const bool sized = fullscreen_ ? SDL_GetDisplayBounds(SDL_GetWindowDisplayIndex(window_), &screen) != 0 ||
                                       (w == screen.w * ratio && h == screen.h * ratio)
                                 : w == (kClientWidth * scale_ + ratio - 1) / ratio * ratio &&
                                       h == (kClientHeight * scale_ + ratio - 1) / ratio * ratio;
  if (sized || SDL_GetTicks64() >= settle_until_) settle_until_ = 0;
  return settle_until_ == 0;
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
  if (!Canvas(target, fresh)) return;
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
  Flip(target);
}

void SdlRuntime::ToggleFullscreen() {
  if (!window_) {
    fullscreen_ = !fullscreen_;  // at the start, before the window opens
    return;
  }
  // The desktop's own mode: the window covers the screen and the picture is
  // drawn into it; leaving gives back the window's size and place.
  if (SDL_SetWindowFullscreen(window_, fullscreen_ ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP) != 0) return;
  fullscreen_ = !fullscreen_;
  // A Wayland compositor gives the new size a moment later, and shows what
  // is drawn meanwhile at the old size over the new one: wait for it.
  if (renderer_) settle_until_ = SDL_GetTicks64() + 500;
  pointer_moved_ = SDL_GetTicks64();
  if (!fullscreen_) {
    SDL_ShowCursor(SDL_ENABLE);
    pointer_shown_ = true;
  }
  Invalidate();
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
  // As for fullscreen: a Wayland compositor gives the new size a moment later.
  if (renderer_) settle_until_ = SDL_GetTicks64() + 500;
}

void SdlRuntime::HidePointerWhenStill() {
  constexpr Uint64 kStill = 2000;  // ms
  if (fullscreen_ && pointer_shown_ && SDL_GetTicks64() - pointer_moved_ >= kStill) {
    SDL_ShowCursor(SDL_DISABLE);
    pointer_shown_ = false;
  }
}

bool SdlRuntime::PadDevice(const SDL_Event& e) {
  if (e.type == SDL_CONTROLLERDEVICEADDED) {
    if (SDL_GameController* pad = SDL_GameControllerOpen(e.cdevice.which)) pads_.push_back(pad);
    return true;
  }
  if (e.type == SDL_CONTROLLERDEVICEREMOVED) {
    for (auto it = pads_.begin(); it != pads_.end(); ++it) {
      if (SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(*it)) == e.cdevice.which) {
        SDL_GameControllerClose(*it);
        pads_.erase(it);
        break;
      }
    }
    return true;
  }
  return e.type == SDL_CONTROLLERBUTTONDOWN || e.type == SDL_CONTROLLERBUTTONUP || e.type == SDL_CONTROLLERAXISMOTION;
}

PadState SdlRuntime::Pads() const {
  std::vector<PadState> each;
  for (SDL_GameController* pad : pads_) {
    const auto button = [&](SDL_GameControllerButton b) { return SDL_GameControllerGetButton(pad, b) != 0; };
    each.push_back(PadFrom(button(SDL_CONTROLLER_BUTTON_DPAD_LEFT), button(SDL_CONTROLLER_BUTTON_DPAD_RIGHT),
                           SDL_GameControllerGetAxis(pad, SDL_CONTROLLER_AXIS_LEFTX) / 32767.0,
                           button(SDL_CONTROLLER_BUTTON_A), button(SDL_CONTROLLER_BUTTON_START)));
  }
  return AnyOf(each);
}

void SdlRuntime::Ending(const SDL_Event& e) {
  if (e.type == SDL_QUIT) quit_ = true;
  // With the box up there are two windows, and closing the game's sends no SDL_QUIT.
  if (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_CLOSE &&
      e.window.windowID == SDL_GetWindowID(window_)) {
    quit_ = true;
  }
#if defined(SDL_VIDEO_DRIVER_X11)
  if (e.type == SDL_SYSWMEVENT && e.syswm.msg && e.syswm.msg->subsystem == SDL_SYSWM_X11 &&
      e.syswm.msg->msg.x11.event.type == DestroyNotify &&
      e.syswm.msg->msg.x11.event.xdestroywindow.window == g_game_window) {
    g_window_gone = true;
  }
  if (g_window_gone) quit_ = true;
#endif
}

void SdlRuntime::ShowBox(const std::string& text, const std::string& caption) {
  if (quit_ || !window_ || !text_) return;
  if (renderer_) {
    ShowBoxInside(text, caption);
    return;
  }
  // The box is drawn at the game's own scale, over the middle of the game.
  SDL_Surface* game = SDL_GetWindowSurface(window_);
  const int scale = game ? Place(game->w, game->h, scale_, fullscreen_).scale : scale_;
  const BoxPicture picture = DrawBox(*text_, text, scale);
  int gx = 0, gy = 0, gw = 0, gh = 0;
  SDL_GetWindowPosition(window_, &gx, &gy);
  SDL_GetWindowSize(window_, &gw, &gh);
  SDL_Window* box = SDL_CreateWindow(caption.c_str(), gx + (gw - picture.picture.width) / 2,
                                     gy + (gh - picture.picture.height) / 2, picture.picture.width,
                                     picture.picture.height, SDL_WINDOW_HIDDEN | SDL_WINDOW_SKIP_TASKBAR);
  if (!box) return;
  SDL_SetWindowModalFor(box, window_);  // transient for the game's window: kept above it, even in fullscreen
  CloseButtonOnly(box);
  SetIcon(box);
  SDL_ShowWindow(box);
  SDL_RaiseWindow(box);
  const Uint32 box_id = SDL_GetWindowID(box);
  const auto draw = [&] {
    SDL_Surface* s = SDL_GetWindowSurface(box);
    if (!s) return;
    SDL_Surface* from = SDL_CreateRGBSurfaceWithFormatFrom(
        const_cast<std::uint32_t*>(picture.picture.px.data()), picture.picture.width, picture.picture.height, 32,
        picture.picture.width * 4, SDL_PIXELFORMAT_RGB888);
    if (from) {
      SDL_BlitSurface(from, nullptr, s, nullptr);
      SDL_FreeSurface(from);
    }
    SDL_UpdateWindowSurface(box);
  };
  draw();

  // No tick runs meanwhile: the rules are inside their handler. Keys on the
  // game's window belong to no one; the box takes Return, Space, Escape, a
  // click on OK, A or Start.
  for (bool closed = false; !closed && !quit_;) {
    SDL_Event e;
    if (!SDL_WaitEventTimeout(&e, pads_.empty() ? 250 : 8)) continue;
    do {
      Ending(e);
      if (PadDevice(e) && form_ && Pad(*form_, Pads(), false)) closed = true;
      if (e.type == SDL_WINDOWEVENT && e.window.windowID == box_id) {
        if (e.window.event == SDL_WINDOWEVENT_CLOSE) closed = true;
        if (Uncovers(e)) draw();
      } else if (Uncovers(e)) {
        Repaint();
      }
      if (ClosesTheBox(e) && e.key.windowID == box_id) closed = true;
      if (e.type == SDL_MOUSEBUTTONUP && e.button.windowID == box_id && e.button.button == SDL_BUTTON_LEFT &&
          e.button.x >= picture.ok.left && e.button.x < picture.ok.left + picture.ok.width &&
          e.button.y >= picture.ok.top && e.button.y < picture.ok.top + picture.ok.height) {
        closed = true;
      }
    } while (SDL_PollEvent(&e));
  }
  SDL_DestroyWindow(box);
  if (!quit_) SDL_RaiseWindow(window_);
  // Keys pressed while the box was up were meant for the box, not the game.
  SDL_PumpEvents();
  SDL_FlushEvents(SDL_KEYDOWN, SDL_TEXTINPUT);
}

// Wayland lets no client place a window of its own over another, so there
// the box is drawn inside the game's window, over the frame under it: it is
// always centred over the game, and the keyboard never leaves the game.
void SdlRuntime::ShowBoxInside(const std::string& text, const std::string& caption) {
  Frame boxed = frame();
  const Rect ok = DrawBoxOver(boxed, *text_, caption, text);
  const auto draw = [&] { Show(boxed, {Rect{0, 0, boxed.width, boxed.height}}); };
  draw();
  // A click on OK: the window's points to the frame's pixels.
  const auto on_ok = [&](int x, int y) {
    int w = 0, h = 0;
    SDL_GetWindowSize(window_, &w, &h);
    if (w <= 0 || h <= 0) return false;
    const Placement at = Place(canvas_w_, canvas_h_, scale_, fullscreen_);
    const int fx = (x * canvas_w_ / w - at.left) / at.scale, fy = (y * canvas_h_ / h - at.top) / at.scale;
    return fx >= ok.left && fx < ok.left + ok.width && fy >= ok.top && fy < ok.top + ok.height;
  };
  for (bool closed = false; !closed && !quit_;) {
    SDL_Event e;
    if (!SDL_WaitEventTimeout(&e, pads_.empty() ? 250 : 8)) continue;
    do {
      Ending(e);
      if (PadDevice(e) && form_ && Pad(*form_, Pads(), false)) closed = true;
      if (ClosesTheBox(e)) closed = true;
      if (e.type == SDL_MOUSEBUTTONUP && e.button.button == SDL_BUTTON_LEFT && on_ok(e.button.x, e.button.y)) {
        closed = true;
      }
      if (Uncovers(e) && !closed) draw();
    } while (!closed && SDL_PollEvent(&e));
  }
  Repaint();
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
      const bool pump = !pads_.empty() || nanoseconds >= 100'000'000 || ++quiet_waits_ % 16 == 0;
      if (ppoll(&fd, 1, &limit, nullptr) == 0 && !pump) return false;
    }
    return SDL_PollEvent(&e) != 0;
  }
#endif
  return SDL_WaitEventTimeout(&e, static_cast<int>((nanoseconds + 999'999) / 1'000'000)) != 0;
}

void SdlRuntime::Dispatch(FormEvents& form, const SDL_Event& e) {
  Ending(e);
  if (PadDevice(e)) {
    Pad(form, Pads());
    return;
  }
  switch (e.type) {
    case SDL_KEYDOWN:  // auto-repeats too: the flame and steering rely on them
      KeyDown(form, VirtualKey(e.key.keysym), ShiftState(e.key.keysym.mod));
      break;
    case SDL_KEYUP:
      KeyUp(form, VirtualKey(e.key.keysym), ShiftState(e.key.keysym.mod));
      break;
    case SDL_MOUSEMOTION:
      pointer_moved_ = SDL_GetTicks64();
      if (!pointer_shown_) {
        SDL_ShowCursor(SDL_ENABLE);
        pointer_shown_ = true;
      }
      break;
    default:
      if (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) FocusLost(form);
      if (Uncovers(e)) Invalidate();
      break;
  }
}

void SdlRuntime::Say(const std::string& text) { std::fputs(text.c_str(), stdout); }

SettingsStore* SdlRuntime::settings() {
  if (!settings_) {
    // The XDG base directories: a relative XDG_CONFIG_HOME counts as unset.
    const std::optional<std::string> config = Environment("XDG_CONFIG_HOME");
    const std::optional<std::string> home = Environment("HOME");
    if (config && (*config)[0] == '/') {
      settings_ = std::make_unique<SettingsFile>(*config + "/mothership");
    } else if (home) {
      settings_ = std::make_unique<SettingsFile>(*home + "/.config/mothership");
    }
  }
  return settings_.get();
}

void SdlRuntime::Complain(const std::string& sentence) { std::fprintf(stderr, "mothership: %s\n", sentence.c_str()); }

int SdlRuntime::Run(FormEvents& form, TextRasterizer& text, int scale, bool fullscreen) {
  scale_ = scale;
  fullscreen_ = fullscreen;
  form_ = &form;
  text_ = &text;
  if (const std::string failure = Open(); !failure.empty()) {
    Complain(failure);
    return 1;
  }
  SetText(text);
  PresentIfDirty();
  if (fullscreen_ && !own_surface_) {
    fullscreen_ = false;
    ToggleFullscreen();
    PresentIfDirty();
  }

  while (!quit_) {
    SDL_Event e;
    auto wait = UntilNextTick();
    // Pads, and a pad plugged in, are seen when SDL pumps, not through the
    // display's connection: while one is there, wake often enough to feel
    // it at once, and with none, now and then.
    const std::int64_t pads = pads_.empty() ? 500'000'000 : 8'000'000;
    if (!wait || *wait > pads) wait = pads;
    if (fullscreen_ && pointer_shown_) {
      const std::int64_t hide = (static_cast<std::int64_t>(pointer_moved_) + 2000 - static_cast<std::int64_t>(SDL_GetTicks64())) * 1'000'000;
      if (!wait || *wait > hide) wait = std::max<std::int64_t>(hide, 1);
    }
    if (settle_until_) {
      const std::int64_t settle = (static_cast<std::int64_t>(settle_until_) - static_cast<std::int64_t>(SDL_GetTicks64())) * 1'000'000;
      if (!wait || *wait > settle) wait = std::max<std::int64_t>(settle, 1);
    }
    const bool got = *wait > 0 && WaitEvent(e, *wait);
    if (got) {
      Dispatch(form, e);
      while (!quit_ && SDL_PollEvent(&e)) Dispatch(form, e);
    } else {
      RunDueTick(form);
      HidePointerWhenStill();
    }
#if defined(SDL_VIDEO_DRIVER_X11)
    if (g_window_gone) {
      quit_ = true;
      break;
    }
#endif
    if (settle_until_ && !quit_ && Settled()) Invalidate();
    if (!quit_) PresentIfDirty();
  }
  return 0;
}

}  // namespace ms
