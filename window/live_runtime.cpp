/*
 * Runs the game against the real clock, or during a replay against virtual time counted in whole
 * periods and placed at origin_ plus that time. Every key and timer handler passes through Key or
 * Fire, which tell the recorder, and every draw is recorded as it is taken. The backend's loop
 * waits for the time UntilNextTick gives, calls RunDueTick and then PresentIfDirty. Present
 * composes the whole frame after an uncover and otherwise shows only the rectangles that changed.
 */
#include "window/live_runtime.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace ms {

LiveRuntime::LiveRuntime()
    : SceneRuntime(kTickNanoseconds),
      recorder_([](const std::string& sentence) { std::fprintf(stderr, "mothership: %s\n", sentence.c_str()); }) {
  // When MOTHERSHIP_TIMING is set, the tick log that WriteTiming writes is kept.
  if (const char* timing = std::getenv("MOTHERSHIP_TIMING")) timing_file_ = timing;
}

LiveRuntime::~LiveRuntime() = default;

std::int64_t LiveRuntime::Now() const {
  if (replaying_) return virtual_now_;
  // Inside a live tick, Now() is the tick's due time rather than the clock, so a timer set by a
  // handler counts from that due time however late the tick ran.
  return in_tick_ ? tick_due_ : Clock();
}

// A replay keeps the simulator's sequence: the reset's reseed leaves it alone.
void LiveRuntime::Randomize() {
  if (!replaying_) generator_.Seed(FreshSeed());
}

double LiveRuntime::Rnd() {
  double r;
  // Queued replay draws come first; every value goes to the recorder, whichever source it came
  // from.
  if (draws_.empty()) {
    r = SceneRuntime::Rnd();
  } else {
    r = draws_.front();
    draws_.pop_front();
  }
  recorder_.Draw(r);
  return r;
}

void LiveRuntime::MsgBox(const std::string& text, const std::string& caption) {
  recorder_.Box(caption, text);
  Present();
  ShowBox(text, caption);
}

void LiveRuntime::KeyDown(FormEvents& form, int code, int shift) {
  if (!replaying_) Key(form, true, code, shift);
}

void LiveRuntime::KeyUp(FormEvents& form, int code, int shift) {
  if (!replaying_) Key(form, false, code, shift);
}

void LiveRuntime::Key(FormEvents& form, bool down, int code, int shift) {
  // The key is written before the handler runs, so the draws the handler takes follow it in the
  // script.
  recorder_.Key(down, code, Clock());
  if (down) {
    form.Form_KeyDown(code, shift);
  } else {
    form.Form_KeyUp(code, shift);
  }
  recorder_.After(AnyTimerRuns(), Clock());
}

void LiveRuntime::Fire(FormEvents& form, TimerId t) {
  bool alone = true;
  // The tick is alone only if every other timer has interval 0; otherwise the recorder writes it
  // as its own `timer` line.
  for (int n = 0; n < kTimerCount; ++n) {
    if (n != static_cast<int>(t) && timers_.Interval(static_cast<TimerId>(n)) != 0) alone = false;
  }
  recorder_.Tick(t, alone);
  in_tick_ = true;
  FireTimer(form, t);
  in_tick_ = false;
  recorder_.After(AnyTimerRuns(), Clock());
}

bool LiveRuntime::Record(const std::string& path, const std::string& version, std::string& error) {
  const bool opened = recorder_.Open(path, version, Clock(), error);
  recorder_.After(AnyTimerRuns(), Clock());
  return opened;
}

void LiveRuntime::Replay(std::vector<Step> steps) {
  steps_ = std::move(steps);
  next_step_ = 0;
  periods_done_ = 0;
  replaying_ = true;
  origin_ = Clock();
  virtual_now_ = 0;
  // Timers hold real clock times when live and virtual times during a replay; EndReplay shifts
  // them back by the origin_ current at that moment.
  timers_.Shift(-origin_);
  generator_.Seed(0);  // where the simulator starts
}

void LiveRuntime::EndReplay() {
  replaying_ = false;
  timers_.Shift(origin_);
  steps_.clear();
}

void LiveRuntime::SetText(TextRasterizer& text) { compositor_ = std::make_unique<Compositor>(text); }

std::int64_t LiveRuntime::ReplayDue() const {
  // After the last step the end is due at once, so the next RunDueTick finishes the replay.
  if (next_step_ == steps_.size()) return virtual_now_;  // the end, due at once
  const Step& s = steps_[next_step_];
  // A `tick` period falls one period after the current virtual time, and a running timer's step
  // falls at its due time but never before now; any other step is due at once.
  if (s.kind == Step::Kind::tick && s.n > 0) return virtual_now_ + kTickNanoseconds;
  if (s.kind == Step::Kind::timer) {
    const auto t = static_cast<TimerId>(s.n);
    if (timers_.Interval(t) != 0) return std::max(virtual_now_, timers_.Due(t));
  }
  return virtual_now_;
}

std::optional<std::int64_t> LiveRuntime::UntilNextTick() const {
  std::optional<std::int64_t> due;
  if (replaying_) {
    // Adding origin_ puts the virtual due time back on the real clock.
    due = origin_ + ReplayDue();
  } else if (const auto next = timers_.Next()) {
    due = timers_.Due(*next);
  }
  // A pending write of the recording may fall due before the tick, and the earlier of the two
  // wins.
  if (const auto flush = recorder_.FlushDue()) due = due ? std::min(*due, *flush) : *flush;
  if (!due) return std::nullopt;
  return *due - Clock();
}

bool LiveRuntime::RunDueTick(FormEvents& form) {
  const bool ran = replaying_ ? RunReplay(form) : RunLiveTick(form);
  if (const auto flush = recorder_.FlushDue(); flush && *flush <= Clock()) recorder_.Flush(Clock());
  return ran;
}

bool LiveRuntime::RunLiveTick(FormEvents& form) {
  const auto next = timers_.Next();
  const std::int64_t start = Clock();
  // Returns false until the earliest timer's due time has come.
  if (!next || timers_.Due(*next) > start) return false;
  tick_due_ = timers_.Due(*next);
  if (!timing_file_.empty()) ticks_.emplace_back(tick_due_, start);
  // The timer is rescheduled from start, and ticks that fell due while the handler ran are then
  // dropped, so a long handler or box leaves no backlog to fire in a burst.
  timers_.Fired(*next, start);
  Fire(form, *next);
  timers_.DropDuring(start, Clock());
  return true;
}

// Steps that take no time run at once; each period waits for its moment, and
// runs the way the simulator's `tick` and `timer` do. One period per call, so
// that the backend shows every one.
bool LiveRuntime::RunReplay(FormEvents& form) {
  bool ran = false;
  bool period_ran = false;
  for (;;) {
    // Zero-time steps (seed, rand, keys, `tick 0`, a `timer` for a stopped timer) run at once; the
    // first step that takes a period stops the scan with next_step_ on it.
    for (; next_step_ < steps_.size(); ++next_step_) {
      const Step& s = steps_[next_step_];
      if (s.kind == Step::Kind::seed) {
        generator_.Seed(s.n);
      } else if (s.kind == Step::Kind::rand) {
        draws_.push_back(s.r);
      } else if (s.kind == Step::Kind::down || s.kind == Step::Kind::up) {
        Key(form, s.kind == Step::Kind::down, static_cast<int>(s.n), 0);
      } else if ((s.kind == Step::Kind::tick && s.n > 0) ||
                 (s.kind == Step::Kind::timer && timers_.Interval(static_cast<TimerId>(s.n)) != 0)) {
        break;
      }
      ran = true;
    }
    if (next_step_ == steps_.size()) {
      EndReplay();
      return true;
    }
    // A second pass only runs the zero-time steps that follow the period, then returns.
    if (period_ran) return ran;
    const std::int64_t due = ReplayDue();
    // The step is not yet due on the real clock, so the loop must wait.
    if (origin_ + due > Clock()) return ran;

    virtual_now_ = due;
    const Step& s = steps_[next_step_];
    if (s.kind == Step::Kind::timer) {
      const auto t = static_cast<TimerId>(s.n);
      timers_.Fired(t, virtual_now_);
      Fire(form, t);
      ++next_step_;
    } else {
      // A `tick` period fires every timer due by the new virtual time; the step ends only after
      // its n periods, so `tick 3` takes three calls.
      for (auto t = timers_.Next(); t && timers_.Due(*t) <= virtual_now_; t = timers_.Next()) {
        timers_.Fired(*t, virtual_now_);
        Fire(form, *t);
      }
      if (++periods_done_ == s.n) {
        periods_done_ = 0;
        ++next_step_;
      }
    }
    // After the box, or a stall, go on from here instead of racing to catch up.
    if (Clock() - (origin_ + virtual_now_) > kTickNanoseconds) origin_ = Clock() - virtual_now_;
    ran = period_ran = true;
  }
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
  // Only the first present's time is kept, for the timing log.
  if (first_frame_ == 0) first_frame_ = Clock();
}

// Shows the stored frame without composing again, so the scene stays as it was when the box came
// up.
void LiveRuntime::Repaint() { Show(frame_, {Rect{0, 0, frame_.width, frame_.height}}); }

void LiveRuntime::WriteTiming() const {
  if (timing_file_.empty()) return;
  // A log file that cannot be opened is skipped silently; each tick line holds the due time and
  // the time the tick started.
  std::FILE* f = std::fopen(timing_file_.c_str(), "w");
  if (!f) return;
  std::fprintf(f, "first_frame %lld\n", static_cast<long long>(first_frame_));
  for (const auto& [due, fired] : ticks_) {
    std::fprintf(f, "tick %lld %lld\n", static_cast<long long>(due), static_cast<long long>(fired));
  }
  std::fclose(f);
}

}  // namespace ms
