#include "script/replay.h"

#include <algorithm>
#include <utility>

namespace ms {

Replay::Replay(std::vector<Step> steps) : steps_(std::move(steps)) {}

// A `tick` of periods, or a `timer` whose timer runs; a `timer` whose timer
// does not run cannot come from a checked recording, and is passed over.
bool Replay::IsPeriod(const Step& s, const SceneRuntime& rt) const {
  if (s.kind == Step::Kind::tick) return s.n > 0;
  if (s.kind == Step::Kind::timer) return rt.Interval(static_cast<TimerId>(s.n - 1)) != 0;
  return false;
}

bool Replay::RunInstant(FormEvents& form, SceneRuntime& rt) {
  bool ran = false;
  for (; next_ < steps_.size() && !IsPeriod(steps_[next_], rt); ++next_) {
    const Step& s = steps_[next_];
    if (s.played() && s.kind != Step::Kind::tick && s.kind != Step::Kind::timer) Apply(s, form, rt);
    ran = true;
  }
  return ran;
}

std::optional<std::int64_t> Replay::NextPeriod(const SceneRuntime& rt) const {
  if (next_ == steps_.size()) return std::nullopt;
  const Step& s = steps_[next_];
  if (s.kind == Step::Kind::timer) {
    return std::max(rt.virtual_now(), rt.timers().Due(static_cast<TimerId>(s.n - 1)));
  }
  return rt.virtual_now() + rt.timers().period();
}

void Replay::RunPeriod(FormEvents& form, SceneRuntime& rt) {
  const Step& s = steps_[next_];
  if (s.kind == Step::Kind::timer) {
    rt.TickOf(form, static_cast<TimerId>(s.n - 1));
    ++next_;
    return;
  }
  rt.Tick(form);
  if (++periods_done_ == s.n) {
    periods_done_ = 0;
    ++next_;
  }
}

}  // namespace ms
