// The run time in a browser page. The page owns the event loop: it hands
// keys in, calls Advance at each tick's due time and puts Pixels() on its
// canvas. A page cannot block in MsgBox, so the box is held here instead:
// the rules' handler runs to its end at once, while the page shows the frame
// as it was when the box opened, and no key or tick reaches the rules until
// the player has closed it. What the player sees and what the rules do are
// those of a box that blocks.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <utility>
#include <vector>

#include "app/launch.h"
#include "runtime/live_runtime.h"

namespace ms {

class WebRuntime : public LiveRuntime, public Platform {
 public:
  LiveRuntime& runtime() override { return *this; }
  // Shows the first frame and returns: the page runs the loop. The page
  // scales the canvas itself.
  int Run(FormEvents& form, TextRasterizer& text, int scale, bool fullscreen) override;
  // Kept for the page to show, as text.
  void Say(const std::string& text) override { said_ += text; }
  void Complain(const std::string& sentence) override { said_ += sentence + "\n"; }
  // A page has no environment.
  std::optional<std::string> Environment(const char*) const override { return std::nullopt; }
  const std::string& said() const { return said_; }

  // A key event from the page; dropped while a box is open.
  void PageKey(FormEvents& form, bool down, int code, int shift);
  // The page lost the keyboard; nothing happens while a box is open.
  void PageFocusLost(FormEvents& form);
  // A pad's state from the page. True when the page should close the open
  // box (A or Start went down while it is up).
  bool PagePad(FormEvents& form, const PadState& state);
  // Alt+Enter or F11 asked for fullscreen on or off: true once for each time.
  bool TakeFullscreenToggle() { return std::exchange(fullscreen_toggles_, 0) % 2 == 1; }
  void ToggleFullscreen() override { ++fullscreen_toggles_; }
  // Runs the ticks that are due and shows what they drew. Returns the
  // nanoseconds until the next tick falls due; -1 when no timer runs or a
  // box is open.
  std::int64_t Advance(FormEvents& form);

  // The box the page must show, oldest first.
  bool BoxOpen() const { return !boxes_.empty(); }
  const std::string& BoxText() const { return boxes_.front().text; }
  const std::string& BoxCaption() const { return boxes_.front().caption; }
  // The player dismissed the box: the rules go on, and the ticks that fell
  // due while it was up are dropped.
  void CloseBox();

  // What the canvas shows now, as RGBA rows of kClientWidth pixels.
  const std::uint8_t* Pixels() const { return boxes_.empty() ? rgba_.data() : boxes_.front().under.data(); }
  // True once after each change of Pixels().
  bool TakeChanged() { return std::exchange(changed_, false); }


 protected:
  void Show(const Frame& frame, const std::vector<Rect>& changed) override;
  void ShowBox(const std::string& text, const std::string& caption) override;

 private:
  struct Box {
    std::string text, caption;
    std::vector<std::uint8_t> under;  // the frame as the box opened on it
  };

  std::vector<std::uint8_t> rgba_ = std::vector<std::uint8_t>(static_cast<size_t>(kClientWidth) * kClientHeight * 4);
  std::deque<Box> boxes_;
  std::int64_t box_opened_ = 0;
  bool changed_ = true;
  int fullscreen_toggles_ = 0;
  std::string said_;
};

}  // namespace ms
