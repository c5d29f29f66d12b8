#include "platform/sdl/x11.h"

#include <SDL.h>
#include <SDL_syswm.h>

#if defined(SDL_VIDEO_DRIVER_X11)
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xresource.h>
#include <poll.h>

#include <atomic>
#include <cstdlib>
#include <ctime>

#include "draw/scale.h"
#endif

namespace ms {

#if defined(SDL_VIDEO_DRIVER_X11)

namespace {

Display* X11Display(SDL_Window* window, ::Window* xwindow = nullptr) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return nullptr;
  if (xwindow) *xwindow = info.info.x11.window;
  return info.info.x11.display;
}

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

}  // namespace

void X11::CatchErrors() {
  // Ours before SDL's, so that SDL puts ours back as it ends, not Xlib's:
  // SDL wakes its waits through a second connection, and a wake-up sent to
  // the box's window just as it went fails there, read only when SDL
  // closes that connection; Xlib's handler would end the game with status 1.
  if (!g_previous_handler) g_previous_handler = XSetErrorHandler(OnXError);
}

int X11::DesktopScale() {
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

// SDL has no call for this: the Motif hints say it.
void X11::CloseButtonOnly(SDL_Window* window) {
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
}

// SDL writes the legacy title property in the locale's encoding, and under
// the C locale that is the caption's UTF-8 bytes labelled as Latin-1. Say
// what they are.
void X11::CaptionInAnyLocale(SDL_Window* window, const char* caption) {
  ::Window xwindow = 0;
  Display* display = X11Display(window, &xwindow);
  if (!display) return;
  const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
  const auto* bytes = reinterpret_cast<const unsigned char*>(caption);
  const int length = static_cast<int>(SDL_strlen(caption));
  XChangeProperty(display, xwindow, XA_WM_NAME, utf8, 8, PropModeReplace, bytes, length);
  XChangeProperty(display, xwindow, XA_WM_ICON_NAME, utf8, 8, PropModeReplace, bytes, length);
}

bool X11::Gone() { return g_window_gone; }

void X11::Watch(SDL_Window* game) {
  ::Window xwindow = 0;
  Display* display = X11Display(game, &xwindow);
  display_ = display;
  if (!display) return;
  g_game_window = xwindow;
  XSetErrorHandler(OnXError);  // over SDL's, which would hand the failure to Xlib's
  SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);  // to hear of the window's destruction
}

bool X11::Hears(const SDL_Event& e) const {
  if (e.type == SDL_SYSWMEVENT && e.syswm.msg && e.syswm.msg->subsystem == SDL_SYSWM_X11 &&
      e.syswm.msg->msg.x11.event.type == DestroyNotify &&
      e.syswm.msg->msg.x11.event.xdestroywindow.window == g_game_window) {
    g_window_gone = true;
  }
  return g_window_gone;
}

// SDL waits in whole milliseconds, which makes ticks up to a millisecond
// late; on X11 wait on the display's connection to the nanosecond instead.
std::optional<bool> X11::Wait(SDL_Event& e, std::int64_t nanoseconds, bool pads) {
  if (!display_) return std::nullopt;
  auto* display = static_cast<Display*>(display_);
  if (SDL_PeepEvents(&e, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0) return true;  // queued already
  XFlush(display);
  if (XEventsQueued(display, QueuedAlready) == 0) {
    pollfd fd{ConnectionNumber(display), POLLIN, 0};
    const timespec limit{static_cast<time_t>(nanoseconds / 1'000'000'000),
                         static_cast<long>(nanoseconds % 1'000'000'000)};
    // Nothing arrived in time: skip SDL's pump, which costs a dozen system
    // calls, but pump now and then all the same for what SDL keeps outside
    // the display (a SIGTERM that came during a tick).
    const bool pump = pads || nanoseconds >= 100'000'000 || ++quiet_waits_ % 16 == 0;
    if (ppoll(&fd, 1, &limit, nullptr) == 0 && !pump) return false;
  }
  return SDL_PollEvent(&e) != 0;
}

#else  // SDL without X11

void X11::CatchErrors() {}
int X11::DesktopScale() { return 0; }
void X11::CloseButtonOnly(SDL_Window*) {}  // a non-resizable window is the nearest SDL offers
void X11::CaptionInAnyLocale(SDL_Window*, const char*) {}
bool X11::Gone() { return false; }
void X11::Watch(SDL_Window*) {}
bool X11::Hears(const SDL_Event&) const { return false; }
std::optional<bool> X11::Wait(SDL_Event&, std::int64_t, bool) { return std::nullopt; }

#endif

}  // namespace ms
