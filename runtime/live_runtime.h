// The run time of a real window on any platform: real time, the frame the
// compositor keeps, and the pacing that every backend's event loop shares.
// A backend adds its window, its event translation, how a frame reaches the
// screen and its message box. Recording and the timing log listen beside
// the loop; a replay drives it on virtual time.
#pragma once

#include <bitset>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "runtime/clock.h"
#include "draw/compositor.h"
#include "runtime/listener.h"
#include "runtime/pad.h"
#include "runtime/scene_runtime.h"

namespace ms {

// In fullscreen the pointer hides once it has rested this long, in milliseconds.
inline constexpr int kPointerRestMs = 2000;

// Plays the game instead of the player for a while, on the run time's
// virtual time: a replay. The window shows each of its periods in real time.
class Autopilot {
 public:
  virtual ~Autopilot() = default;
  // Runs what takes no time (seeds, draws, keys) up to the next period;
  // true when there was any.
  virtual bool RunInstant(FormEvents& form, SceneRuntime& rt) = 0;
  // When that period falls due on rt's virtual time; none once it has ended.
  virtual std::optional<std::int64_t> NextPeriod(const SceneRuntime& rt) const = 0;
  // Runs that period.
  virtual void RunPeriod(FormEvents& form, SceneRuntime& rt) = 0;
};

class LiveRuntime : public SceneRuntime {
 public:
  LiveRuntime();
  ~LiveRuntime() override;

  void Randomize() override;
  void Seed(std::uint64_t seed) override;
  double Rnd() override;
  // Shows the scene as the rules left it (the explosion), then the platform's box.
  void MsgBox(const std::string& text, const std::string& caption) final;
  void Key(FormEvents& form, bool down, int code, int shift) override;
  void Deliver(FormEvents& form, TimerId t) override;

  // The backend hands every key event here, auto-repeats included, as
  // Windows virtual-key codes; while an autopilot plays, the keyboard is
  // ignored. Alt+Enter and F11 toggle fullscreen, Alt+Plus and Alt+Minus
  // change the window's scale, and none of them reach the rules; Alt is
  // held back until the next key shows it is not one of these.
  void KeyDown(FormEvents& form, int code, int shift);
  void KeyUp(FormEvents& form, int code, int shift);
  // A pad's new state: the keys it stands for go the keyboard's way, unless
  // a box has the pad (to_rules false). True when A or Start went down,
  // which also dismisses a box.
  bool Pad(FormEvents& form, const PadState& state, bool to_rules = true);
  // The window lost the keyboard: a key released elsewhere sends it no
  // key-up, so every key still held is released now, through the same
  // path, and a recording holds the releases too.
  void FocusLost(FormEvents& form);

  // Hears everything from now on; the listener must outlive the loop.
  void Listen(Listener& listener);
  // Tells every listener to write out what it holds.
  void FlushListeners();
  // Plays the autopilot in real time, from the simulator's first seed, before
  // the player takes over.
  void Replay(std::unique_ptr<Autopilot> autopilot);
  bool replaying() const { return autopilot_ != nullptr; }

  // The loop's side. Text must be given before the first Present.
  void SetText(TextRasterizer& text);
  // Nanoseconds until the next tick (or replayed period, or listener's
  // flush) falls due (0 or less: due now); none when nothing will.
  std::optional<std::int64_t> UntilNextTick() const;
  // Runs the tick that is due, if one is: the handler sees Now() at its due
  // time, and ticks that fall due while it runs (the box included) are
  // dropped. During a replay, runs its next period instead.
  bool RunDueTick(FormEvents& form);
  // Fullscreen on or off: the backend's answer to Alt+Enter and F11.
  virtual void ToggleFullscreen() {}
  // The window one scale bigger (+1) or smaller (-1): the backend's answer
  // to Alt+Plus and Alt+Minus.
  virtual void ChangeScale(int /*step*/) {}

  // Shows the frame when the scene changed or the window was uncovered.
  void PresentIfDirty();
  // The window was uncovered: the next present redraws all of it.
  void Invalidate() {
    uncovered_ = true;
    dirty_ = true;
  }
  // Puts the whole of the last frame back on the screen, as drawn (while the box is up).
  void Repaint();

  // What the key path holds between events, for a saved state.
  struct KeyState {
    std::bitset<256> held;     // keys down, by virtual-key code
    std::bitset<256> toggles;  // toggle keys down, whose releases are not the rules'
    bool alt_pending = false;  // Alt is down, not yet handed on
    bool alt_used = false;     // Alt went into Alt+Enter: its release is not the rules'
    PadState pad;
  };
  KeyState keys() const { return KeyState{held_, toggles_, alt_pending_, alt_used_, pad_}; }
  void RestoreKeys(const KeyState& k);
  // The scene was replaced: the next present draws the whole frame afresh.
  void Redraw();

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
  // Draws this scene whole, with the window's text, into `out`.
  void ComposeInto(const Scene& scene, Frame& out) const;

 private:
  void Present();
  bool RunLiveTick(FormEvents& form);
  bool RunReplay(FormEvents& form);
  void EndReplay();
  void After();
  bool AnyTimerRuns() const { return timers_.Next().has_value(); }

  std::unique_ptr<Compositor> compositor_;
  Frame frame_;
  bool uncovered_ = true;
  bool in_tick_ = false;
  bool first_frame_shown_ = false;
  std::int64_t tick_due_ = 0;
  std::vector<Listener*> listeners_;
  TextRasterizer* text_ = nullptr;
  std::bitset<256> held_;
  bool alt_pending_ = false;
  bool alt_used_ = false;
  std::bitset<256> toggles_;
  PadState pad_;

  // A replay runs on virtual time from 0, as the simulator counts it, shown
  // at origin_ + that time on the real clock.
  std::unique_ptr<Autopilot> autopilot_;
  std::int64_t origin_ = 0;
};

}  // namespace ms
