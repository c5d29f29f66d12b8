#include "runtime/stepped_runtime.h"

#include "form/keys.h"

namespace ms {

void SteppedRuntime::Step(FormEvents& form, const Keys& keys) {
  const Keys pressed = keys & ~input_, released = input_ & ~keys;
  input_ = keys;
  if (BoxOpen()) {
    // The box's OK has the focus: Return presses it, and so does the pad's A.
    if (pressed[vk::kReturn] || pressed[vk::kZ]) {
      CloseBox();
      if (!BoxOpen()) PresentIfDirty();
    }
    return;
  }
  // Releases first, then presses, each in key-code order.
  for (int code = 0; code < static_cast<int>(keys.size()); ++code) {
    if (released[static_cast<size_t>(code)]) KeyUp(form, code, 0);
  }
  for (int code = 0; code < static_cast<int>(keys.size()); ++code) {
    if (pressed[static_cast<size_t>(code)]) KeyDown(form, code, 0);
  }
  ++periods_;
  RunDueTicks(form);
}

}  // namespace ms
