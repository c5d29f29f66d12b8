// The part of the run time that every backend shares: the scene state, the
// timers, the random generator with its queue of given draws, and the two
// ways a handler is reached. A backend adds its clock, its message box and
// how it reseeds.
#pragma once

#include <array>
#include <cstdint>
#include <deque>

#include "form/runtime.h"
#include "draw/scene.h"
#include "runtime/timers.h"

namespace ms {

// The generator's whole state: its 312 words and the index of the next
// word it tempers (312: all used, the next draw regenerates them).
struct GeneratorState {
  static constexpr int kWords = 312;
  std::array<std::uint64_t, kWords> words{};
  std::uint64_t index = 0;
  friend bool operator==(const GeneratorState& a, const GeneratorState& b) {
    return a.index == b.index && a.words == b.words;
  }
};

// Uniform reals in [0, 1) from a 64-bit Mersenne Twister of our own: the
// numbers std::mt19937_64 gives, with a state that is plain words, so that
// every standard library saves and loads it alike (their text forms differ).
class Generator {
 public:
  Generator() { Seed(0); }
  void Seed(std::uint64_t seed);
  std::uint64_t Next();
  double Draw() { return static_cast<double>(Next() >> 11) * 0x1.0p-53; }

  // The state, exactly; Restore refuses an index past the words and leaves
  // the generator as it was.
  const GeneratorState& Save() const { return state_; }
  bool Restore(const GeneratorState& state);

 private:
  void Refill();
  GeneratorState state_;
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
  // The queued draws first, in order, then the generator.
  double Rnd() override;

  // Every seeding of the generator comes through here, a script's and the
  // reset's alike; a window's run time overrides it to tell its listeners.
  virtual void Seed(std::uint64_t seed) {
    generator_.Seed(seed);
    last_seed_ = seed;
  }
  // The seed last given.
  std::uint64_t last_seed() const { return last_seed_; }
  // The next draws return this, before the generator resumes: how a
  // script or a replay hands the rules their random numbers.
  void QueueDraw(double r) { queued_.push_back(r); }

  // Every key and every tick reaches the form through these two; a window's
  // run time overrides them to tell its listeners.
  virtual void Key(FormEvents& form, bool down, int code, int shift);
  virtual void Deliver(FormEvents& form, TimerId t) { FireTimer(form, t); }

  // Virtual time, for the simulator and for a replay. One period: every
  // timer running when it begins fires once, in the order they were
  // started, unless an earlier handler stops it.
  void Tick(FormEvents& form);
  // One tick of t alone, on its own schedule, as the window runs timers
  // that were started at different moments: time moves on to when t falls
  // due, if it has not yet come. t must be running.
  void TickOf(FormEvents& form, TimerId t);

  std::int64_t virtual_now() const { return virtual_now_; }
  const Scene& scene() const { return scene_; }
  const TimerBank& timers() const { return timers_; }
  const Generator& generator() const { return generator_; }
  // Draws given by a script, not yet used; a saved state cannot hold them.
  bool draws_queued() const { return !queued_.empty(); }

  // Puts back what a saved state held (checked by its reader). The
  // scene's drawing counts on from here, so no drawn copy is taken for it.
  void RestoreScene(const Scene& scene, const TimerBank::State& timers, std::int64_t virtual_now,
                    const Generator& generator);

  // Set by every change of the scene; the window redraws only then.
  bool dirty() const { return dirty_; }
  void clear_dirty() { dirty_ = false; }

 protected:
  // The time at which a timer started now counts its first period.
  virtual std::int64_t Now() const = 0;

  Scene scene_;
  TimerBank timers_;
  Generator generator_;
  std::deque<double> queued_;
  std::uint64_t last_seed_ = 0;
  std::int64_t virtual_now_ = 0;
  bool dirty_ = true;
};

}  // namespace ms
