// A window's run time for the unit tests: on a clock the test moves, with
// a seed of the test's, its frames going nowhere and its boxes written down.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "runtime/live_runtime.h"

namespace ms::test {

// Any run time, on the test's clock.
template <typename Base>
class OnTestClock : public Base {
 public:
  std::int64_t now = 1'000'000'000;

 protected:
  std::int64_t Clock() const override { return now; }
};

class FakeWindow : public OnTestClock<LiveRuntime> {
 public:
  std::uint64_t seed = 1;
  std::int64_t box_lasts = 0;      // how long the player takes to dismiss a box
  std::vector<std::string> boxes;  // "caption|text" of each box shown
  std::string asked;               // F: fullscreen toggled, + and -: the scale changed

  void ToggleFullscreen() override { asked += 'F'; }
  void ChangeScale(int step) override { asked += step > 0 ? '+' : '-'; }

 protected:
  std::uint64_t FreshSeed() const override { return seed; }
  void Show(const Frame&, const std::vector<Rect>&) override {}
  void ShowBox(const std::string& text, const std::string& caption) override {
    boxes.push_back(caption + "|" + text);
    now += box_lasts;
  }
};

}  // namespace ms::test
