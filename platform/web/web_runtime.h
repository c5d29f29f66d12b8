// The run time in a browser page. The page owns the event loop: it hands
// keys in, calls Advance at each tick's due time and puts Pixels() on its
// canvas. A page cannot block in MsgBox: the box is held (HeldBoxRuntime),
// and the page shows it over the frame it opened on.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "app/launch.h"
#include "runtime/held_box.h"

namespace ms {

class WebRuntime : public HeldBoxRuntime, public Platform {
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

  // What the canvas shows now, as RGBA rows of kClientWidth pixels.
  // TakeChanged() says when it changed.
  const std::uint8_t* Pixels() const { return BoxOpen() ? under_.data() : rgba_.data(); }

 protected:
  void Show(const Frame& frame, const std::vector<Rect>& changed) override;
  void BoxChanged() override;

 private:
  std::vector<std::uint8_t> rgba_ = std::vector<std::uint8_t>(static_cast<size_t>(kClientWidth) * kClientHeight * 4);
  std::vector<std::uint8_t> under_ = rgba_;  // the frame under the box shown
  int fullscreen_toggles_ = 0;
  std::string said_;
};

}  // namespace ms
