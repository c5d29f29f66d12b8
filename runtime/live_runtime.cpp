/*
 * Turns the backend's raw key, pad and focus events into the key events the rules get. It runs
 * ticks on the real clock or, during a replay, an autopilot's periods on virtual time, and it
 * presents the composed frame. Every key and tick reaches the form through Key and Deliver, which
 * tell each listener before the handler and call After once it returns. Now reads virtual time
 * during a replay, the tick's due time inside a tick, and the real clock otherwise, so a timer
 * started in a handler counts from when that tick fell due. Replay shifts the timer bank by
 * -origin_ and EndReplay shifts it back, so the two pair.
 */
#include "runtime/live_runtime.h"

#include <algorithm>

#include "form/keys.h"

namespace ms {

LiveRuntime::LiveRuntime() : SceneRuntime(kTickNanoseconds) {}

LiveRuntime::~LiveRuntime() = default;

std::int64_t LiveRuntime::Now() const {
  // During a replay a handler sees the simulator's count, not the real clock shifted by origin_.
  if (autopilot_) return virtual_now_;
  return in_tick_ ? tick_due_ : Clock();
}

// A replay keeps the simulator's sequence: the reset's reseed leaves it alone.
void LiveRuntime::Randomize() {
  if (!autopilot_) Seed(FreshSeed());
}

void LiveRuntime::Seed(std::uint64_t seed) {
  SceneRuntime::Seed(seed);
  // Listeners hear every seed, Replay's Seed(0) included.
  for (Listener* l : listeners_) l->Seeded(seed, Now());
}

double LiveRuntime::Rnd() {
  // Read before the base Rnd pops the queue; afterwards it would tell whether another draw waits,
  // not whether this one was given.
  const bool given = draws_queued();
  const double r = SceneRuntime::Rnd();
  if (given) {
    for (Listener* l : listeners_) l->Draw(r);
  }
  return r;
}

void LiveRuntime::MsgBox(const std::string& text, const std::string& caption) {
  for (Listener* l : listeners_) l->Box(caption, text);
  // Present comes first, so the box sits on the frame as the rules left it.
  Present();
  ShowBox(text, caption);
  // Keys pressed or released while the box was up were the box's, and so
  // was the pad: what it holds now is its state from here on.
  held_.reset();
  alt_pending_ = alt_used_ = false;
  toggles_.reset();
}

void LiveRuntime::KeyDown(FormEvents& form, int code, int shift) {
  // Codes outside the 256-entry bitsets, such as -1 or 300, are dropped.
  if (code < 0 || code >= static_cast<int>(held_.size())) return;
  const auto key = static_cast<size_t>(code);
  // The window's keys, not the game's: they work during a replay too.
  const bool alt = alt_pending_ || alt_used_ || (shift & vk::kAltBit);
  // With Alt, kOemPlus or kAdd gives +1 and kOemMinus or kSubtract gives -1; any other key, or no
  // Alt, gives 0.
  const int step = !alt ? 0
                   : code == vk::kOemPlus || code == vk::kAdd ? 1
                   : code == vk::kOemMinus || code == vk::kSubtract ? -1
                                                                    : 0;
  // Return without Alt is an ordinary key and goes on to the rules.
  if (code == vk::kF11 || (code == vk::kReturn && alt) || step) {
    // Their auto-repeats do nothing more.
    if (!toggles_[key]) {
      if (step) {
        ChangeScale(step);
      } else {
        ToggleFullscreen();
      }
    }
    // The bit marks this key's repeats and its release as the window's; KeyUp clears it and stops
    // there.
    toggles_.set(key);
    // A held-back Alt that went into a combination is marked used, so its own release is swallowed
    // too.
    if (alt_pending_) alt_used_ = true;
    alt_pending_ = false;
    return;
  }
  // During a replay the rules' keys come from the autopilot; only the window keys above pass.
  if (autopilot_) return;
  if (code == vk::kAlt && !held_[key]) {
    alt_pending_ = true;  // and its auto-repeats wait with it
    return;
  }
  // Any other key shows Alt was not part of a window combination: the rules get Alt down first,
  // then this key, e.g. Alt then Z gives Alt down, Z down.
  if (alt_pending_) {
    alt_pending_ = false;
    held_.set(vk::kAlt);
    Key(form, true, vk::kAlt, shift);
  }
  held_.set(key);
  Key(form, true, code, shift);
}

void LiveRuntime::KeyUp(FormEvents& form, int code, int shift) {
  if (code < 0 || code >= static_cast<int>(held_.size())) return;
  const auto key = static_cast<size_t>(code);
  if (toggles_[key]) {
    toggles_.reset(key);
    return;
  }
  if (autopilot_) return;
  if (code == vk::kAlt) {
    if (alt_used_) {
      alt_used_ = false;
      return;
    }
    if (alt_pending_) {  // Alt alone: a key like any other
      alt_pending_ = false;
      // Alt pressed and released alone reaches the rules as a down here, then the up below.
      held_.set(key);
      Key(form, true, code, shift);
    }
  }
  held_.reset(key);
  Key(form, false, code, shift);
}

bool LiveRuntime::Pad(FormEvents& form, const PadState& state, bool to_rules) {
  // Compared with the old state before it is overwritten, so a button still held does not count
  // twice.
  const bool pressed = (state.a && !pad_.a) || (state.start && !pad_.start);
  const PadState before = pad_;
  pad_ = state;
  // The state is stored even for a box, so buttons held while it was up make no key events once it
  // closes.
  if (!to_rules) return pressed;
  for (const KeyEvent& k : PadKeys(before, state)) {
    if (k.down) {
      KeyDown(form, k.code, 0);
    } else {
      KeyUp(form, k.code, 0);
    }
  }
  return pressed;
}

void LiveRuntime::FocusLost(FormEvents& form) {
  // Cleared first, so the releases below reach the rules as plain key-ups instead of being
  // swallowed as toggles or a used Alt.
  alt_pending_ = alt_used_ = false;
  toggles_.reset();
  for (size_t code = 0; code < held_.size(); ++code) {
    if (held_[code]) KeyUp(form, static_cast<int>(code), 0);
  }
}

void LiveRuntime::Key(FormEvents& form, bool down, int code, int shift) {
  // Listeners get the real clock, not Now(), even inside a tick.
  for (Listener* l : listeners_) l->Key(down, code, Clock());
  SceneRuntime::Key(form, down, code, shift);
  After();
}

void LiveRuntime::Deliver(FormEvents& form, TimerId t) {
  // True only when every other timer has interval 0.
  bool alone = true;
  for (int n = 0; n < kTimerCount; ++n) {
    if (n != static_cast<int>(t) && timers_.Interval(static_cast<TimerId>(n)) != 0) alone = false;
  }
  // During a replay, the period's moment on the real clock; otherwise the due time RunLiveTick
  // set.
  const std::int64_t due = autopilot_ ? origin_ + virtual_now_ : tick_due_;
  for (Listener* l : listeners_) l->Tick(t, alone, due, Clock());
  in_tick_ = true;
  FireTimer(form, t);
  in_tick_ = false;
  After();
}

void LiveRuntime::After() {
  for (Listener* l : listeners_) l->After(AnyTimerRuns(), Clock());
}

void LiveRuntime::Listen(Listener& listener) {
  listeners_.push_back(&listener);
  // A new listener learns at once whether a timer runs, so it does not wait for the next handler.
  listener.After(AnyTimerRuns(), Clock());
}

void LiveRuntime::FlushListeners() {
  for (Listener* l : listeners_) l->Flush(Clock());
}

void LiveRuntime::Replay(std::unique_ptr<Autopilot> autopilot) {
  autopilot_ = std::move(autopilot);
  origin_ = Clock();
  virtual_now_ = 0;
  // Due times become relative to origin_; EndReplay adds the then-current origin_ back.
  timers_.Shift(-origin_);
  Seed(0);  // where the simulator starts
}

void LiveRuntime::EndReplay() {
  autopilot_.reset();
  timers_.Shift(origin_);
}

void LiveRuntime::SetText(TextRasterizer& text) {
  text_ = &text;
  // Present does nothing until a compositor exists.
  compositor_ = std::make_unique<Compositor>(text);
}

void LiveRuntime::RestoreKeys(const KeyState& k) {
  held_ = k.held;
  toggles_ = k.toggles;
  alt_pending_ = k.alt_pending;
  alt_used_ = k.alt_used;
  pad_ = k.pad;
}

void LiveRuntime::Redraw() {
  // A fresh compositor keeps no drawn copy of a scene that is gone.
  if (text_) compositor_ = std::make_unique<Compositor>(*text_);
  Invalidate();
}

void LiveRuntime::ComposeInto(const Scene& scene, Frame& out) const {
  // A temporary compositor, so the window's compositor and its record of the shown frame stay
  // untouched.
  if (text_) Compositor(*text_).Compose(scene, out);
}

std::optional<std::int64_t> LiveRuntime::UntilNextTick() const {
  std::optional<std::int64_t> due;
  if (autopilot_) {
    // NextPeriod is on virtual time and origin_ maps it to the real clock.
    due = origin_ + autopilot_->NextPeriod(*this).value_or(virtual_now_);  // the end is due at once
  } else if (const auto next = timers_.Next()) {
    due = timers_.Due(*next);
  }
  for (const Listener* l : listeners_) {
    // A listener's flush can bring the wake-up earlier, e.g. tick at 100 and flush at 80 gives 80.
    if (const auto flush = l->FlushDue()) due = due ? std::min(*due, *flush) : *flush;
  }
  if (!due) return std::nullopt;
  // E.g. due 100 and Clock 130 give -30: due now.
  return *due - Clock();
}

bool LiveRuntime::RunDueTick(FormEvents& form) {
  const bool ran = autopilot_ ? RunReplay(form) : RunLiveTick(form);
  for (Listener* l : listeners_) {
    // Each listener flushes only once its own time has come, after the tick in the same call.
    if (const auto flush = l->FlushDue(); flush && *flush <= Clock()) l->Flush(Clock());
  }
  return ran;
}

bool LiveRuntime::RunLiveTick(FormEvents& form) {
  const auto next = timers_.Next();
  const std::int64_t start = Clock();
  if (!next || timers_.Due(*next) > start) return false;
  // Set before Deliver, so the handler's Now and the listeners' due are the scheduled time, not
  // the late start.
  tick_due_ = timers_.Due(*next);
  timers_.Fired(*next, start);
  Deliver(form, *next);
  timers_.DropDuring(start, Clock());
  return true;
}

// What takes no time runs at once; each period waits for its moment. One
// period per call, so that the backend shows every one.
bool LiveRuntime::RunReplay(FormEvents& form) {
  // Instants run even when no period is due, e.g. the seed and draws before the first period.
  bool ran = autopilot_->RunInstant(form, *this);
  auto due = autopilot_->NextPeriod(*this);
  if (due && origin_ + *due <= Clock()) {
    ran = true;
    autopilot_->RunPeriod(form, *this);
    // After the box, or a stall, go on from here instead of racing to catch up.
    if (Clock() - (origin_ + virtual_now_) > kTickNanoseconds) origin_ = Clock() - virtual_now_;
    // What follows the period at no time runs in the same call, before the loop waits again.
    autopilot_->RunInstant(form, *this);
    due = autopilot_->NextPeriod(*this);
  }
  if (due) return ran;
  // The replay has ended; true lets a caller that loops go on to live ticks in the same pass.
  EndReplay();
  return true;
}

void LiveRuntime::PresentIfDirty() {
  if (dirty()) Present();
}

void LiveRuntime::Present() {
  if (!compositor_) return;
  if (uncovered_) {
    // Uncovered: the whole frame is composed and shown; otherwise only the rectangles Update
    // reports.
    compositor_->Compose(scene_, frame_);
    Show(frame_, {Rect{0, 0, frame_.width, frame_.height}});
    uncovered_ = false;
  } else {
    const std::vector<Rect>& changed = compositor_->Update(scene_, frame_);
    if (!changed.empty()) Show(frame_, changed);
  }
  // Cleared even when Update found nothing changed.
  clear_dirty();
  if (!first_frame_shown_) {
    first_frame_shown_ = true;
    for (Listener* l : listeners_) l->FirstFrame(Clock());
  }
}

// Shows the kept frame_ without composing, so the scene's later changes stay off screen.
void LiveRuntime::Repaint() { Show(frame_, {Rect{0, 0, frame_.width, frame_.height}}); }

}  // namespace ms
