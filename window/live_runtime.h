// The run time of a real window on any platform: real time, the frame the
// compositor keeps, and the tick logic that every backend's event loop
// shares. A backend adds its window, its event translation, how a frame
// reaches the screen and its message box.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "window/clock.h"
#include "window/compositor.h"
#include "window/recording.h"
#include "window/scene_runtime.h"

namespace ms {

class LiveRuntime : public SceneRuntime {
 public:
  LiveRuntime();
  ~LiveRuntime() override;

  void Randomize() override;
  double Rnd() override;
  // Shows the scene as the rules left it (the explosion), then the platform's box.
  void MsgBox(const std::string& text, const std::string& caption) final;

  // The backend hands every key event here, auto-repeats included, as
  // Windows virtual-key codes; during a replay the keyboard is ignored.
  void KeyDown(FormEvents& form, int code, int shift);
  void KeyUp(FormEvents& form, int code, int shift);

  // Writes the session to path as a simulator script from now on. False,
  // with the reason in error, when the file cannot be created. A file that
  // stops taking writes later ends the recording, not the game.
  bool Record(const std::string& path, const std::string& version, std::string& error);
  // Plays these steps (a script the simulator accepted) in real time, with
  // the simulator's generator and draws, before the player takes over.
  void Replay(std::vector<Step> steps);
  bool replaying() const { return replaying_; }

  // The loop's side. Text must be given before the first Present.
  void SetText(TextRasterizer& text);
  // Nanoseconds until the next tick (or replayed step, or write of the
  // recording) falls due (0 or less: due now); none when nothing will.
  std::optional<std::int64_t> UntilNextTick() const;
  // Runs the tick that is due, if one is: the handler sees Now() at its due
  // time, and ticks that fall due while it runs (the box included) are
  // dropped. During a replay, runs the recording's next period instead.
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
  std::int64_t Now() const override;
  // The real time and a fresh seed; tests put their own in.
  virtual std::int64_t Clock() const { return ClockNow(); }
  virtual std::uint64_t FreshSeed() const { return ClockSeed(); }

  // Puts these rectangles of the frame on the screen.
  virtual void Show(const Frame& frame, const std::vector<Rect>& changed) = 0;
  // The platform's modal box: returns when the player has dismissed it, or
  // when the program is closing.
  virtual void ShowBox(const std::string& text, const std::string& caption) = 0;

  const Frame& frame() const { return frame_; }

 private:
  void Present();
  bool RunLiveTick(FormEvents& form);
  bool RunReplay(FormEvents& form);
  std::int64_t ReplayDue() const;
  void EndReplay();
  // Every handler call goes through these two, which tell the recording.
  void Fire(FormEvents& form, TimerId t);
  void Key(FormEvents& form, bool down, int code, int shift);
  bool AnyTimerRuns() const { return timers_.Next().has_value(); }

  std::unique_ptr<Compositor> compositor_;
  Frame frame_;
  bool uncovered_ = true;
  bool in_tick_ = false;
  std::int64_t tick_due_ = 0;

  Recorder recorder_;
  std::deque<double> draws_;  // replayed draws, taken before the generator's

  // A replay runs on virtual time, in whole periods from 0 as the simulator
  // counts them, shown at origin_ + that time on the real clock.
  bool replaying_ = false;
  std::vector<Step> steps_;
  size_t next_step_ = 0;
  std::uint64_t periods_done_ = 0;  // of the `tick` step at next_step_
  std::int64_t origin_ = 0;
  std::int64_t virtual_now_ = 0;

  // For the loop benchmark: when the first frame was shown, and each tick's
  // due and actual time. Kept only when MOTHERSHIP_TIMING names a file.
  std::string timing_file_;
  std::int64_t first_frame_ = 0;
  std::vector<std::pair<std::int64_t, std::int64_t>> ticks_;
};

}  // namespace ms
