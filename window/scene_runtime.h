// The part of the run time that both backends share: the scene state, the
// timers and the random generator. A backend adds its clock, its message box
// and how it reseeds.
#pragma once

#include <cstdint>
#include <random>

#include "window/runtime.h"
#include "window/scene.h"
#include "window/timers.h"

namespace ms {

// Uniform reals in [0, 1) from a 64-bit Mersenne Twister.
class Generator {
 public:
  void Seed(std::uint64_t seed) { engine_.seed(seed); }
  double Draw() { return static_cast<double>(engine_() >> 11) * 0x1.0p-53; }

 private:
  std::mt19937_64 engine_{0};
};

class SceneRuntime : public Runtime {
 public:
  explicit SceneRuntime(std::int64_t timer_period) : timers_(timer_period) {}

  void Move(Control c, double left, double top) override;
  void SetVisible(Control c, bool visible) override;
  void SetBackColor(Control c, Rgb color) override;
  void Print(const TextRun& run) override;
  void SetInterval(TimerId t, int interval) override;
  int Interval(TimerId t) const override { return timers_.Interval(t); }
  double Rnd() override { return generator_.Draw(); }

  const Scene& scene() const { return scene_; }
  const TimerBank& timers() const { return timers_; }

  // Set by every change of the scene; the window redraws only then.
  bool dirty() const { return dirty_; }
  void clear_dirty() { dirty_ = false; }

 protected:
  // The time at which a timer started now counts its first period.
  virtual std::int64_t Now() const = 0;

  Scene scene_;
  TimerBank timers_;
  Generator generator_;
  bool dirty_ = true;
};

}  // namespace ms
