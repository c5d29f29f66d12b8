// The run time of a real window on any platform: real time, the frame the
// compositor keeps, and the tick logic that every backend's event loop
// shares. A backend adds its window, its event translation, how a frame
// reaches the screen and its message box.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "window/clock.h"
#include "window/compositor.h"
#include "window/scene_runtime.h"

namespace ms {

class LiveRuntime : public SceneRuntime {
 public:
  LiveRuntime();
  ~LiveRuntime() override;

  void Randomize() override;
  // Shows the scene as the rules left it (the explosion), then the platform's box.
  void MsgBox(const std::string& text, const std::string& caption) final;

  // The loop's side. Text must be given before the first Present.
  void SetText(TextRasterizer& text);
  // Nanoseconds until the next tick falls due (0 or less: due now); none when no timer runs.
  std::optional<std::int64_t> UntilNextTick() const;
  // Runs the tick that is due, if one is: the handler sees Now() at its due
  // time, and ticks that fall due while it runs (the box included) are dropped.
  bool RunDueTick(FormEvents& form);
  // Shows the frame when the scene changed or the window was uncovered.
  void PresentIfDirty();
  // The window was uncovered: the next present redraws all of it.
  void Invalidate() {
    uncovered_ = true;
    dirty_ = true;
  }
  // Puts the whole of the last frame back on the screen, as drawn (while the box is up).
  void Repaint();

  // Writes the timing log that MOTHERSHIP_TIMING asks for (the loop benchmark reads it).
  void WriteTiming() const;

 protected:
  std::int64_t Now() const override { return in_tick_ ? tick_due_ : ClockNow(); }

  // Puts these rectangles of the frame on the screen.
  virtual void Show(const Frame& frame, const std::vector<Rect>& changed) = 0;
  // The platform's modal box: returns when the player has dismissed it, or
  // when the program is closing.
  virtual void ShowBox(const std::string& text, const std::string& caption) = 0;

  const Frame& frame() const { return frame_; }

 private:
  void Present();

  std::unique_ptr<Compositor> compositor_;
  Frame frame_;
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
