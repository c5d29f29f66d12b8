#include "platform/sdl/sdl_runtime.h"

#include <SDL.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>

#include "draw/art.h"
#include "platform/sdl/keys.h"
#include "platform/sdl/video_driver.h"

namespace ms {

namespace {

constexpr const char* kCaption = "ぽむＫ";

}  // namespace

SdlRuntime::~SdlRuntime() {
  // A window destroyed from outside cannot be destroyed again, and SDL
  // closes the display with Xlib's own handler back in place, which would
  // end the program with status 1 over the failure: leave both to the exit
  // (X11's presenter, the window's own surface, holds nothing of SDL's).
  if (X11::Gone()) return;
  presenter_.reset();
  if (window_) SDL_DestroyWindow(window_);
  SDL_Quit();
}

std::string SdlRuntime::Open() {
  // X11's own window surface: no GL context to wake, and SDL never has to
  // recreate the window (which would lose the hints set below).
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  const VideoDriver choice = ChooseVideoDriver();
  if (!choice.failure.empty()) return choice.failure;
  if (!choice.hint.empty()) SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, choice.hint.c_str(), SDL_HINT_OVERRIDE);
  X11::CatchErrors();
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    return std::string("no window could be opened (") + SDL_GetError() + "); run it on a desktop or set DISPLAY.";
  }
  // With no display SDL falls back to drawing nowhere; a player would see nothing.
  const std::string driver = SDL_GetCurrentVideoDriver();
  if ((driver == "offscreen" || driver == "dummy") && !SDL_getenv("SDL_VIDEODRIVER")) {
    return "no window could be opened (no display was found); run it on a desktop or set DISPLAY.";
  }
  if (scale_ == 0 && driver == "x11") scale_ = X11::DesktopScale();
  asked_scale_ = scale_;
  if (scale_ == 0) scale_ = 1;
  // Pads are an extra: without them the game plays as ever. SDL's own
  // database maps them, and SDL_GAMECONTROLLERCONFIG can add more.
  SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER);
  presenter_ = Presenter::For(driver);
  const Uint32 flags = presenter_->WindowFlags();
  window_ = SDL_CreateWindow(kCaption, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, kClientWidth * scale_,
                             kClientHeight * scale_, flags);
  if (!window_) return NoWindow(driver);
  // On Wayland the output's scale is known once a window exists. A window
  // whose size that changes is made again at its size before it shows: a
  // compositor may keep the first size it sees.
  if (FitTheOutput(true) && presenter_->SizeComesLater()) {
    int w = 0, h = 0;
    SDL_GetWindowSize(window_, &w, &h);
    SDL_DestroyWindow(window_);
    window_ = SDL_CreateWindow(kCaption, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h, flags);
    if (!window_) return NoWindow(driver);
  }
  X11::CloseButtonOnly(window_);
  X11::CaptionInAnyLocale(window_, kCaption);
  SetIcon(window_);
  SDL_ShowWindow(window_);
  // A Wayland compositor may size a window for the whole screen only once
  // it has shown it: there fullscreen follows the first picture (Run).
  if (fullscreen_ && !presenter_->SizeComesLater()) {
    fullscreen_ = false;
    ToggleFullscreen();
  }
  if (!presenter_->Start(window_)) return NoWindow(driver);
  x11_.Watch(window_);
  return "";
}

void SdlRuntime::SetIcon(SDL_Window* window) {
  const Picture& icon = IconPicture();
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(
      const_cast<std::uint32_t*>(icon.px.data()), icon.width, icon.height, 32, icon.width * 4,
      SDL_PIXELFORMAT_RGB888);
  if (!s) return;
  SDL_SetWindowIcon(window, s);
  SDL_FreeSurface(s);
}

bool SdlRuntime::Uncovers(const SDL_Event& e) {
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

void SdlRuntime::ToggleFullscreen() {
  if (!window_) {
    fullscreen_ = !fullscreen_;  // at the start, before the window opens
    return;
  }
  // The desktop's own mode: the window covers the screen and the picture is
  // drawn into it; leaving gives back the window's size and place.
  if (SDL_SetWindowFullscreen(window_, fullscreen_ ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP) != 0) return;
  fullscreen_ = !fullscreen_;
  AwaitSize();
  pointer_moved_ = SDL_GetTicks64();
  if (!fullscreen_) {
    SDL_ShowCursor(SDL_ENABLE);
    pointer_shown_ = true;
  }
  Invalidate();
}

void SdlRuntime::HidePointerWhenStill() {
  if (fullscreen_ && pointer_shown_ && SDL_GetTicks64() - pointer_moved_ >= kPointerRestMs) {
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
  if (x11_.Hears(e)) quit_ = true;  // the window destroyed from outside
}

std::int64_t SdlRuntime::Wait() const {
  // The soonest of what wakes the loop, and no less than a nanosecond but
  // for a tick due already.
  std::int64_t wait = UntilNextTick().value_or(INT64_MAX);
  const auto sooner = [&](std::int64_t ns) {
    if (wait > ns) wait = std::max<std::int64_t>(ns, 1);
  };
  const auto until = [&](Uint64 ms) {
    sooner((static_cast<std::int64_t>(ms) - static_cast<std::int64_t>(SDL_GetTicks64())) * 1'000'000);
  };
  // Pads, and a pad plugged in, are seen when SDL pumps, not through the
  // display's connection: while one is there, wake often enough to feel it
  // at once, and with none, now and then.
  sooner(pads_.empty() ? 500'000'000 : 8'000'000);
  if (fullscreen_ && pointer_shown_) until(pointer_moved_ + kPointerRestMs);
  if (settle_until_) until(settle_until_);
  return wait;
}

bool SdlRuntime::WaitEvent(SDL_Event& e, std::int64_t nanoseconds) {
  if (const std::optional<bool> got = x11_.Wait(e, nanoseconds, !pads_.empty())) return *got;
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
  if (fullscreen_ && presenter_->SizeComesLater()) {
    fullscreen_ = false;
    ToggleFullscreen();
    PresentIfDirty();
  }

  while (!quit_) {
    SDL_Event e;
    const std::int64_t wait = Wait();
    const bool got = wait > 0 && WaitEvent(e, wait);
    if (got) {
      Dispatch(form, e);
      while (!quit_ && SDL_PollEvent(&e)) Dispatch(form, e);
    } else {
      RunDueTick(form);
      HidePointerWhenStill();
    }
    if (X11::Gone()) {
      quit_ = true;
      break;
    }
    if (settle_until_ && !quit_ && Settled()) Invalidate();
    if (!quit_) PresentIfDirty();
  }
  return 0;
}

}  // namespace ms
