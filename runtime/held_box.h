// The run time of a platform that cannot block in the message box (a page,
// a frontend that calls the game once a frame). The box is held here
// instead: the rules' handler runs to its end at once, the platform shows
// the frame as it was when the box opened, and no key or tick reaches the
// rules until the player has closed it. What the player sees and what the
// rules do are those of a box that blocks.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <utility>
#include <vector>

#include "runtime/live_runtime.h"

namespace ms {

class HeldBoxRuntime : public LiveRuntime {
 public:
  struct Box {
    std::string text, caption;
    Scene under;  // the scene as the box opened on it (the explosion)
    Frame frame;  // ... and as drawn
  };

  // The boxes to show, oldest first; the platform shows the first.
  bool BoxOpen() const { return !boxes_.empty(); }
  const Box& box() const { return boxes_.front(); }
  const std::deque<Box>& boxes() const { return boxes_; }
  const std::string& BoxText() const { return boxes_.front().text; }
  const std::string& BoxCaption() const { return boxes_.front().caption; }
  // The player dismissed the box: the rules go on, and the ticks that fell
  // due while it was up are dropped.
  void CloseBox();

  // Runs the ticks that are due, stopping at a box; shows what they drew
  // unless a box holds the frame.
  void RunDueTicks(FormEvents& form);

  // When the first box opened, on Clock(); for a saved state.
  std::int64_t box_opened() const { return box_opened_; }
  // Puts back the boxes a saved state held, each drawn from its scene.
  void RestoreBoxes(std::deque<Box> boxes, std::int64_t opened);

  // True once after each change of what the platform shows: the frame, or
  // the box's. The platform hands a picture over only when it changed.
  bool TakeChanged() { return std::exchange(changed_, false); }
  // What the platform shows must be handed over again (a state was loaded).
  void MarkChanged() { changed_ = true; }

 protected:
  // A platform that keeps pixels of its own puts these rectangles there
  // first, then calls this.
  void Show(const Frame& frame, const std::vector<Rect>& changed) override;
  void ShowBox(const std::string& text, const std::string& caption) override;
  // The box the platform shows has changed: another opened first, one was
  // closed, or they were restored.
  virtual void BoxChanged() {}

 private:
  void OnBoxChanged() {
    changed_ = true;
    BoxChanged();
  }

  std::deque<Box> boxes_;
  std::int64_t box_opened_ = 0;
  bool changed_ = true;
};

}  // namespace ms
