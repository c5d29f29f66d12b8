/*
 * Runs the game without a window. Queued draws are taken before the seeded generator, message
 * boxes go to an optional sink, and time moves only by one period in Tick or up to a timer's due
 * time in Fire.
 */
#include "window/headless.h"

#include <algorithm>

namespace ms {

double HeadlessRuntime::Rnd() {
  if (queued_.empty()) return SceneRuntime::Rnd();
  const double r = queued_.front();
  queued_.pop_front();
  return r;
}

void HeadlessRuntime::MsgBox(const std::string& text, const std::string& caption) {
  if (sink_) sink_(caption, text);
}

void HeadlessRuntime::Tick(FormEvents& form) {
  ++now_;
  for (;;) {
    const auto next = timers_.Next();
    if (!next || timers_.Due(*next) > now_) break;
    timers_.Fired(*next, now_);
    FireTimer(form, *next);
  }
}

void HeadlessRuntime::Fire(FormEvents& form, TimerId t) {
  now_ = std::max(now_, timers_.Due(t));
  timers_.Fired(t, now_);
  FireTimer(form, t);
}

}  // namespace ms
