/*
 * Applies the rules' drawing calls to the scene, setting dirty_ only when something shown changes.
 * It keeps timers on the Now a backend gives and holds a Mersenne Twister whose state is plain
 * words, so a saved game restores it exactly. Rnd serves queued draws before the generator. Tick
 * and TickOf move virtual time and fire timers through Deliver, which a window's run time
 * overrides.
 */
#include "runtime/scene_runtime.h"


namespace ms {

void SceneRuntime::Move(Control c, double left, double top) {
  Position& p = scene_[c];
  // Moving to the same place again leaves dirty_ alone.
  if (p.left != left || p.top != top) dirty_ = true;
  p = Position{left, top};
  // Any move of jimen drops the window text, whatever the position.
  if (c == Control::jimen && scene_.window_text) {
    scene_.window_text.reset();
    dirty_ = true;
  }
}

void SceneRuntime::SetVisible(Control c, bool visible) {
  // Only the flame is ever shown or hidden.
  if (c == Control::fire && scene_.fire_visible != visible) {
    scene_.fire_visible = visible;
    dirty_ = true;
  }
}

void SceneRuntime::SetBackColor(Control c, Rgb color) {
  if (c != Control::jimen) return;
  scene_.panel_back = color;
  // A new back colour wipes the printed panel texts, and the version counts on.
  scene_.panel_texts.clear();
  ++scene_.panel_version;
  dirty_ = true;
}

void SceneRuntime::Print(const TextRun& run) {
  if (run.surface == Surface::jimen) {
    scene_.panel_texts.push_back(run);
    ++scene_.panel_version;
    dirty_ = true;
  } else if (!scene_.window_text || scene_.window_text->text != run.text ||
             scene_.window_text->x != run.x || scene_.window_text->y != run.y) {
    scene_.window_text = run;
    dirty_ = true;
  }
}

void SceneRuntime::SetInterval(TimerId t, int interval) { timers_.Set(t, interval, Now()); }

void SceneRuntime::RestoreScene(const Scene& scene, const TimerBank::State& timers, std::int64_t virtual_now,
                                const Generator& generator) {
  // The version counts on from the current one, not the saved one, so the restored panel never
  // shares a version with the panel drawn before.
  const std::uint64_t version = scene_.panel_version;
  scene_ = scene;
  scene_.panel_version = version + 1;
  timers_.Restore(timers);
  virtual_now_ = virtual_now;
  generator_ = generator;
  // A saved state cannot hold queued draws.
  queued_.clear();
  dirty_ = true;
}

// The 64-bit Mersenne Twister's constants, as the C++ standard gives them.
namespace {
constexpr int kN = GeneratorState::kWords, kM = 156;
constexpr std::uint64_t kMatrix = 0xb5026f5aa96619e9ull;
constexpr std::uint64_t kUpper = ~std::uint64_t{0} << 31, kLower = ~kUpper;
}  // namespace

void Generator::Seed(std::uint64_t seed) {
  auto& x = state_.words;
  x[0] = seed;
  for (int k = 1; k < kN; ++k) x[k] = 6364136223846793005ull * (x[k - 1] ^ (x[k - 1] >> 62)) + static_cast<std::uint64_t>(k);
  // Index kN makes the first Next refill.
  state_.index = kN;
}

// All 312 words at once, as libstdc++ does: the index then counts the
// words used since, which is what the saved game holds.
void Generator::Refill() {
  auto& x = state_.words;
  auto twist = [&](int k, int next, int far) {
    const std::uint64_t y = (x[k] & kUpper) | (x[next] & kLower);
    x[k] = x[far] ^ (y >> 1) ^ ((y & 1) ? kMatrix : 0);
  };
  for (int k = 0; k < kN - kM; ++k) twist(k, k + 1, k + kM);
  for (int k = kN - kM; k < kN - 1; ++k) twist(k, k + 1, k + kM - kN);
  // The last word wraps around to word 0 and word kM - 1.
  twist(kN - 1, 0, kM - 1);
  state_.index = 0;
}

std::uint64_t Generator::Next() {
  // Refills after Seed or once all 312 words are used.
  if (state_.index >= static_cast<std::uint64_t>(kN)) Refill();
  std::uint64_t z = state_.words[state_.index++];
  z ^= (z >> 29) & 0x5555555555555555ull;
  z ^= (z << 17) & 0x71d67fffeda60000ull;
  z ^= (z << 37) & 0xfff7eee000000000ull;
  z ^= z >> 43;
  return z;
}

bool Generator::Restore(const GeneratorState& state) {
  // 312 is accepted and means all words are used; 313 is refused.
  if (state.index > static_cast<std::uint64_t>(GeneratorState::kWords)) return false;
  state_ = state;
  return true;
}

}  // namespace ms

namespace ms {

double SceneRuntime::Rnd() {
  if (queued_.empty()) return generator_.Draw();
  const double r = queued_.front();
  queued_.pop_front();
  return r;
}

void SceneRuntime::Key(FormEvents& form, bool down, int code, int shift) {
  if (down) {
    form.Form_KeyDown(code, shift);
  } else {
    form.Form_KeyUp(code, shift);
  }
}

void SceneRuntime::Tick(FormEvents& form) {
  // Each Fired must move that timer's due time on, or this loop would not end.
  virtual_now_ += timers_.period();
  for (;;) {
    const auto next = timers_.Next();
    if (!next || timers_.Due(*next) > virtual_now_) break;
    timers_.Fired(*next, virtual_now_);
    Deliver(form, *next);
  }
}

void SceneRuntime::TickOf(FormEvents& form, TimerId t) {
  // Virtual time never goes back: a timer already overdue fires at the current time.
  if (timers_.Due(t) > virtual_now_) virtual_now_ = timers_.Due(t);
  timers_.Fired(t, virtual_now_);
  Deliver(form, t);
}

}  // namespace ms
