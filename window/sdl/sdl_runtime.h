// The run time in a real window: SDL2 video, the real clock, SDL's message box.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "window/compositor.h"
#include "window/scene_runtime.h"
#include "window/sdl/presenter.h"

namespace ms {

// 64 ticks a second, the shortest period of the system this game was made on.
constexpr std::int64_t kTickNanoseconds = 15'625'000;

class SdlRuntime final : public SceneRuntime {
 public:
  // The window shows every pixel of the game as a scale x scale block.
  explicit SdlRuntime(int scale = 1) : SceneRuntime(kTickNanoseconds), scale_(scale) {}
  ~SdlRuntime() override;

  void Randomize() override;
  void MsgBox(const std::string& text, const std::string& caption) override;

  // Opens the window and runs the event loop until the window is closed.
  // Returns the exit status: 0 when closed, 1 when no window could be opened.
  int Run(FormEvents& form, TextRasterizer& text);

 protected:
  std::int64_t Now() const override;

 private:
  bool Open();
  void Present(Compositor& compositor);
  void Dispatch(FormEvents& form, const SDL_Event& e, bool& quit);
  void WriteTiming() const;
  // Waits up to the given time for an event; true with the event in e.
  bool WaitEvent(SDL_Event& e, std::int64_t nanoseconds);

  int scale_;
  SDL_Window* window_ = nullptr;
  std::unique_ptr<Presenter> presenter_;
  Frame frame_;
  void* x11_display_ = nullptr;  // set when SDL runs on X11
  unsigned quiet_waits_ = 0;
  bool uncovered_ = true;
  bool in_tick_ = false;
  std::int64_t tick_due_ = 0;

  // For the loop benchmark: when the first frame was shown, and each tick's
  // due and actual time. Kept only when MOTHERSHIP_TIMING names a file.
  std::string timing_file_;
  std::int64_t first_frame_ = 0;
  std::vector<std::pair<std::int64_t, std::int64_t>> ticks_;
};

}  // namespace ms
