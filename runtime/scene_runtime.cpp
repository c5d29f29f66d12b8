#include "runtime/scene_runtime.h"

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
