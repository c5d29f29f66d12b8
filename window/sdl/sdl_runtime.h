// The run time in a real window: SDL2 video, the real clock, SDL's message box.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <string>

#include "window/compositor.h"
#include "window/scene_runtime.h"

namespace ms {

// 64 ticks a second, the shortest period of the system this game was made on.
constexpr std::int64_t kTickNanoseconds = 15'625'000;

class SdlRuntime final : public SceneRuntime {
 public:
  SdlRuntime() : SceneRuntime(kTickNanoseconds) {}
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

  SDL_Window* window_ = nullptr;
  Frame frame_;
  bool in_tick_ = false;
  std::int64_t tick_due_ = 0;
};

// Nanoseconds on a monotonic clock.
std::int64_t ClockNow();

}  // namespace ms
