// The three timers. Each keeps its own schedule on absolute due times from
// the moment it was started, so nothing drifts; the clock's unit is the
// backend's (nanoseconds in the window, whole periods headless).
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "form/runtime.h"

namespace ms {

class TimerBank {
 public:
  explicit TimerBank(std::int64_t period) : period_(period) {}

  // Starting a running timer changes nothing, not even its place in the firing order.
  void Set(TimerId t, int interval, std::int64_t now);
  int Interval(TimerId t) const { return slot(t).interval; }
  std::int64_t Due(TimerId t) const { return slot(t).due; }

  // The running timer that fires next: earliest due time, ties to the one started first.
  std::optional<TimerId> Next() const;

  // Books the tick of t that is about to fire at `now`. Ticks missed by more
  // than a period are skipped, never caught up.
  void Fired(TimerId t, std::int64_t now);

  // Drops the ticks that fell due while a handler ran, from `start` to `end`.
  void DropDuring(std::int64_t start, std::int64_t end);

  std::int64_t period() const { return period_; }

  // Moves every due time by delta, onto another clock.
  void Shift(std::int64_t delta);

  // Everything the bank holds, for a saved state.
  struct Slot {
    int interval = 0;
    std::uint64_t started = 0;  // its place in the firing order
    std::int64_t due = 0;
  };
  struct State {
    std::array<Slot, kTimerCount> slots{};
    std::uint64_t starts = 0;
  };
  State state() const { return State{slots_, starts_}; }
  void Restore(const State& s) {
    slots_ = s.slots;
    starts_ = s.starts;
  }

 private:
  Slot& slot(TimerId t) { return slots_[static_cast<int>(t)]; }
  const Slot& slot(TimerId t) const { return slots_[static_cast<int>(t)]; }
  std::int64_t FirstAfter(std::int64_t due, std::int64_t now) const;

  std::int64_t period_;
  std::uint64_t starts_ = 0;
  std::array<Slot, kTimerCount> slots_{};
};

}  // namespace ms
