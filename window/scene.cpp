/*
 * Keeps the scene as the rules change it: each setter stores the change and sets dirty_ only when
 * something visible differs. Panel drawing accumulates and is counted in panel_version, while the
 * window keeps only its latest text. Str formats numbers with a leading space for zero and
 * positives.
 */
#include "window/scene.h"

#include <charconv>
#include <cmath>

#include "window/float_chars.h"
#include "window/scene_runtime.h"

namespace ms {

namespace {

constexpr bool TableMatchesEnum() {
  for (int n = 0; n < kControlCount; ++n) {
    if (static_cast<int>(kControls[n].id) != n) return false;
  }
  return true;
}
// Info and Scene index kControls by enum value, so a table out of enum order fails the build.
static_assert(TableMatchesEnum(), "kControls must list the controls in enum order");

}  // namespace

Scene::Scene() {
  for (const ControlInfo& c : kControls) (*this)[c.id] = Position{c.left, c.top};
}

std::string Str(double value) {
  char buf[40] = {' '};
  // Whole values under 9e18 in magnitude, which keeps the cast in range, print as integers, so 3.0
  // gives " 3" and -2.0 gives "-2"; others use the shortest form.
  const bool whole = std::fabs(value) < 9e18 && value == std::trunc(value);
  const auto r = whole ? std::to_chars(buf + 1, buf + sizeof buf, static_cast<long long>(value))
                       : ShortestChars(buf + 1, buf + sizeof buf, value);
  return std::string(value >= 0 ? buf : buf + 1, r.ptr);
}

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
  // A new back colour wipes the panel's text and bumps the version, so the compositor redraws its
  // copy.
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

// The timer counts from Now(), which is virtual, due or real time depending on the runtime.
void SceneRuntime::SetInterval(TimerId t, int interval) { timers_.Set(t, interval, Now()); }

}  // namespace ms
