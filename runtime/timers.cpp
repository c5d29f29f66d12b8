/*
 * Keeps each running timer's next due time on a grid of whole periods counted from its start: Next
 * picks the slot to fire, Fired moves that slot on past `now`, and DropDuring and Shift move every
 * slot at once.
 */
#include "runtime/timers.h"

namespace ms {

void TimerBank::Set(TimerId t, int interval, std::int64_t now) {
  Slot& s = slot(t);
  if (interval != 0 && s.interval == 0) {
    s.started = ++starts_;
    s.due = now + period_;
  }
  s.interval = interval;
}

std::optional<TimerId> TimerBank::Next() const {
  int best = -1;
  for (int n = 0; n < kTimerCount; ++n) {
    const Slot& s = slots_[n];
    if (s.interval == 0) continue;
    if (best < 0 || s.due < slots_[best].due ||
        (s.due == slots_[best].due && s.started < slots_[best].started)) {
      best = n;
    }
  }
  if (best < 0) return std::nullopt;
  return static_cast<TimerId>(best);
}

std::int64_t TimerBank::FirstAfter(std::int64_t due, std::int64_t now) const {
  if (due > now) return due;
  // With period 10, due 5 and now 27: (27 - 5) / 10 + 1 = 3, so 35, the first grid time after now;
  // a due equal to now gives now plus one period.
  return due + ((now - due) / period_ + 1) * period_;
}

void TimerBank::Fired(TimerId t, std::int64_t now) {
  Slot& s = slot(t);
  s.due = FirstAfter(s.due + period_, now);
}

void TimerBank::DropDuring(std::int64_t start, std::int64_t end) {
  for (Slot& s : slots_) {
    if (s.interval != 0 && s.due > start && s.due <= end) s.due = FirstAfter(s.due, end);
  }
}

void TimerBank::Shift(std::int64_t delta) {
  for (Slot& s : slots_) s.due += delta;
}

}  // namespace ms
