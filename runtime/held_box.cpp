#include "runtime/held_box.h"

#include <utility>

namespace ms {

void HeldBoxRuntime::Show(const Frame&, const std::vector<Rect>& changed) {
  if (!changed.empty()) changed_ = true;
}

void HeldBoxRuntime::ShowBox(const std::string& text, const std::string& caption) {
  // The frame is the one the rules drew up to this call.
  const bool first = boxes_.empty();
  if (first) box_opened_ = Clock();
  boxes_.push_back(Box{text, caption, scene_, frame()});
  if (first) OnBoxChanged();
}

void HeldBoxRuntime::CloseBox() {
  if (boxes_.empty()) return;
  boxes_.pop_front();
  if (boxes_.empty()) timers_.DropDuring(box_opened_, Clock());
  OnBoxChanged();
}

void HeldBoxRuntime::RunDueTicks(FormEvents& form) {
  while (!BoxOpen() && RunDueTick(form)) {
  }
  // While a box is up the platform keeps the frame it opened on; the rules'
  // later changes show once it is closed.
  if (!BoxOpen()) PresentIfDirty();
}

void HeldBoxRuntime::RestoreBoxes(std::deque<Box> boxes, std::int64_t opened) {
  for (Box& b : boxes) ComposeInto(b.under, b.frame);
  boxes_ = std::move(boxes);
  box_opened_ = opened;
  OnBoxChanged();
}

}  // namespace ms
