#include "window/live_runtime.h"

#include <cstdio>
#include <cstdlib>

namespace ms {

LiveRuntime::LiveRuntime() : SceneRuntime(kTickNanoseconds) {
  if (const char* timing = std::getenv("MOTHERSHIP_TIMING")) timing_file_ = timing;
}

LiveRuntime::~LiveRuntime() = default;

void LiveRuntime::Randomize() { generator_.Seed(ClockSeed()); }

void LiveRuntime::MsgBox(const std::string& text, const std::string& caption) {
  Present();
  ShowBox(text, caption);
}

void LiveRuntime::SetText(TextRasterizer& text) { compositor_ = std::make_unique<Compositor>(text); }

std::optional<std::int64_t> LiveRuntime::UntilNextTick() const {
  const auto next = timers_.Next();
  if (!next) return std::nullopt;
  return timers_.Due(*next) - ClockNow();
}

bool LiveRuntime::RunDueTick(FormEvents& form) {
  const auto next = timers_.Next();
  const std::int64_t start = ClockNow();
  if (!next || timers_.Due(*next) > start) return false;
  tick_due_ = timers_.Due(*next);
  if (!timing_file_.empty()) ticks_.emplace_back(tick_due_, start);
  timers_.Fired(*next, start);
  in_tick_ = true;
  FireTimer(form, *next);
  in_tick_ = false;
  timers_.DropDuring(start, ClockNow());
  return true;
}

void LiveRuntime::PresentIfDirty() {
  if (dirty()) Present();
}

void LiveRuntime::Present() {
  if (!compositor_) return;
  if (uncovered_) {
    compositor_->Compose(scene_, frame_);
    Show(frame_, {Rect{0, 0, frame_.width, frame_.height}});
    uncovered_ = false;
  } else {
    const std::vector<Rect>& changed = compositor_->Update(scene_, frame_);
    if (!changed.empty()) Show(frame_, changed);
  }
  clear_dirty();
  if (first_frame_ == 0) first_frame_ = ClockNow();
}

void LiveRuntime::Repaint() { Show(frame_, {Rect{0, 0, frame_.width, frame_.height}}); }

void LiveRuntime::WriteTiming() const {
  if (timing_file_.empty()) return;
  std::FILE* f = std::fopen(timing_file_.c_str(), "w");
  if (!f) return;
  std::fprintf(f, "first_frame %lld\n", static_cast<long long>(first_frame_));
  for (const auto& [due, fired] : ticks_) {
    std::fprintf(f, "tick %lld %lld\n", static_cast<long long>(due), static_cast<long long>(fired));
  }
  std::fclose(f);
}

}  // namespace ms
