// The run time in a real window through SDL2, on X11 or Wayland: the
// window, its events and the game's own box, over the loop logic every
// backend shares.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/launch.h"
#include "app/settings_file.h"
#include "platform/sdl/presenter.h"
#include "platform/sdl/x11.h"
#include "runtime/live_runtime.h"

namespace ms {

class SdlRuntime final : public LiveRuntime, public Platform {
 public:
  ~SdlRuntime() override;

  LiveRuntime& runtime() override { return *this; }
  // Opens the window, every pixel of the game a scale x scale block (0: the
  // desktop's scale), or filling the screen, and runs the event loop until
  // the window is closed or the program is asked to end.
  int Run(FormEvents& form, TextRasterizer& text, int scale, bool fullscreen) override;
  void Say(const std::string& text) override;
  void Complain(const std::string& sentence) override;
  // In $XDG_CONFIG_HOME/mothership/, else ~/.config/mothership/.
  SettingsStore* settings() override;
  std::optional<WindowLook> LookAtClose() const override { return WindowLook{chosen_scale_, fullscreen_}; }
  void ToggleFullscreen() override;
  // In a window: one scale up or down, as far as the screen holds.
  void ChangeScale(int step) override;

 protected:
  void Show(const Frame& frame, const std::vector<Rect>& changed) override;
  // The game's own box: on X11 a small window of ours, transient for the
  // game's; elsewhere drawn inside the game's window.
  void ShowBox(const std::string& text, const std::string& caption) override;

 private:
  // Opening, the run loop, events, pads, fullscreen and the pointer (sdl_runtime.cpp).
  // Empty once the window is open, else the sentence that says why not.
  std::string Open();
  static void SetIcon(SDL_Window* window);
  // Whether e uncovered a window, which must then be drawn again.
  static bool Uncovers(const SDL_Event& e);
  // Nanoseconds the loop may wait for an event before it has work of its own.
  std::int64_t Wait() const;
  // Waits up to the given time for an event; true with the event in e.
  bool WaitEvent(SDL_Event& e, std::int64_t nanoseconds);
  void Dispatch(FormEvents& form, const SDL_Event& e);
  // Events that end the program in every phase.
  void Ending(const SDL_Event& e);
  // Pads plugged in or out; false for an event that is not a pad's.
  bool PadDevice(const SDL_Event& e);
  PadState Pads() const;
  void HidePointerWhenStill();

  // The window's size (window_size.cpp).
  // Pixels to a point of the window's size: the output's scale on Wayland, 1 on X11.
  int PixelsPerPoint() const;
  // Sizes the window for the scale asked, or the output's, when the
  // output's scale is new or `now` (opening: the first time, fitting the
  // screen); true when the window's size changed.
  bool FitTheOutput(bool opening, bool now = false);
  // The largest scale the screen the window is on holds, in a window.
  int LargestScale();
  // Whether the window has the size last asked of it (or has waited long
  // enough for it): a Wayland compositor answers a moment later.
  bool Settled();
  // After a new size is asked: nothing is drawn until it has come.
  void AwaitSize();

  // The GAME OVER box's views (box.cpp).
  class BoxView;
  class BoxWindow;
  class BoxInside;

  int scale_ = 1;        // the frame's pixel as scale_ x scale_ pixels of the screen
  int asked_scale_ = 0;  // by --scale, MOTHERSHIP_SCALE, the settings, the keys or Xft.dpi; 0: the output's
  int chosen_scale_ = 0;  // by the keys while playing; 0: none
  int ratio_ = 0;        // the output's pixels to a point, as last seen
  bool fullscreen_ = false;
  SDL_Window* window_ = nullptr;
  std::unique_ptr<Presenter> presenter_;
  X11 x11_;
  int canvas_w_ = 0, canvas_h_ = 0;  // the pixels last drawn on
  Uint64 settle_until_ = 0;  // while the window waits for its new size, nothing is drawn
  bool quit_ = false;
  FormEvents* form_ = nullptr;
  TextRasterizer* text_ = nullptr;
  std::vector<SDL_GameController*> pads_;
  bool pointer_shown_ = true;
  Uint64 pointer_moved_ = 0;
  std::vector<SDL_Rect> rects_;
  std::unique_ptr<SettingsFile> settings_;
};

}  // namespace ms
