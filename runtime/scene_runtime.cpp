#include "runtime/scene_runtime.h"

#include <sstream>

namespace ms {

void SceneRuntime::Move(Control c, double left, double top) {
  Position& p = scene_[c];
  if (p.left != left || p.top != top) dirty_ = true;
  p = Position{left, top};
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
  const std::uint64_t version = scene_.panel_version;
  scene_ = scene;
  scene_.panel_version = version + 1;
  timers_.Restore(timers);
  virtual_now_ = virtual_now;
  generator_ = generator;
  queued_.clear();
  dirty_ = true;
}

// The engine's text form is the standard's way to save and restore it
// exactly; the standard library every build uses (libstdc++) writes the
// 312 words and then the index, as decimal numbers.
GeneratorState Generator::Save() const {
  if (known_ && known_->engine == engine_) return known_->state;
  std::ostringstream text;
  text << engine_;
  std::istringstream in(text.str());
  GeneratorState state;
  for (std::uint64_t& w : state.words) in >> w;
  in >> state.index;
  known_ = Known{engine_, state};
  return state;
}

bool Generator::Restore(const GeneratorState& state) {
  if (state.index > static_cast<std::uint64_t>(GeneratorState::kWords)) return false;
  if (known_ && known_->state == state) {
    engine_ = known_->engine;
    return true;
  }
  std::ostringstream text;
  for (const std::uint64_t w : state.words) text << w << ' ';
  text << state.index;
  std::istringstream in(text.str());
  std::mt19937_64 engine;
  in >> engine;
  if (!in) return false;
  engine_ = engine;
  known_ = Known{engine_, state};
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
  virtual_now_ += timers_.period();
  for (;;) {
    const auto next = timers_.Next();
    if (!next || timers_.Due(*next) > virtual_now_) break;
    timers_.Fired(*next, virtual_now_);
    Deliver(form, *next);
  }
}

void SceneRuntime::TickOf(FormEvents& form, TimerId t) {
  if (timers_.Due(t) > virtual_now_) virtual_now_ = timers_.Due(t);
  timers_.Fired(t, virtual_now_);
  Deliver(form, t);
}

}  // namespace ms
