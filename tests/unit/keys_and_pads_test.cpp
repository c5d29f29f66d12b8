// What reaches the rules from the keyboard and from a pad: Alt+Enter and
// F11 toggle fullscreen, Alt+Plus and Alt+Minus change the window's scale,
// none of them reach the rules, Alt alone is still a key, and
// a pad stands for the keys it maps to, in the keyboard's path.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "form/keys.h"
#include "runtime/live_runtime.h"
#include "runtime/pad.h"
#include "platform/win32/xinput_pad.h"
#include "tests/unit/fake_window.h"

namespace ms {
namespace {

struct Keys final : FormEvents {
  std::vector<std::string> seen;  // "down 18", "up 13", ...
  void Form_Load() override {}
  void Form_KeyDown(int code, int) override { seen.push_back("down " + std::to_string(code)); }
  void Form_KeyUp(int code, int) override { seen.push_back("up " + std::to_string(code)); }
  void Timer1_Timer() override {}
  void Timer2_Timer() override {}
  void Timer3_Timer() override {}
};

// A press (d), a release (u) or an auto-repeat (r, another press) of a key,
// with Alt held per the platform's modifier state (a).
struct Press {
  char what;
  int code;
  bool alt = false;
};

TEST(Keys, TheWindowsKeysNeverReachTheRulesAndAltAloneStillDoes) {
  const struct {
    const char* name;
    std::vector<Press> presses;
    std::string asked;
    std::vector<std::string> seen;
  } cases[] = {
      {"Alt+Enter", {{'d', vk::kAlt}, {'d', vk::kReturn, true}, {'u', vk::kReturn, true}, {'u', vk::kAlt}}, "F", {}},
      {"Alt held, Enter twice", {{'d', vk::kAlt}, {'r', vk::kAlt}, {'d', vk::kReturn}, {'u', vk::kReturn},
                                 {'d', vk::kReturn}, {'u', vk::kReturn}, {'u', vk::kAlt}}, "FF", {}},
      {"F11 held", {{'d', vk::kF11}, {'r', vk::kF11}, {'u', vk::kF11}}, "F", {}},
      {"Enter with Alt down before the window had the keys", {{'d', vk::kReturn, true}, {'u', vk::kReturn}}, "F", {}},
      {"Alt alone", {{'d', vk::kAlt}, {'r', vk::kAlt}, {'u', vk::kAlt}}, "", {"down 18", "up 18"}},
      {"Alt, then an arrow", {{'d', vk::kAlt}, {'d', vk::kLeft, true}, {'u', vk::kLeft, true}, {'u', vk::kAlt}}, "",
       {"down 18", "down 37", "up 37", "up 18"}},
      {"Enter alone", {{'d', vk::kReturn}, {'u', vk::kReturn}}, "", {"down 13", "up 13"}},
      {"Alt held, Plus held, then Minus", {{'d', vk::kAlt}, {'d', vk::kOemPlus}, {'r', vk::kOemPlus}, {'u', vk::kOemPlus},
                                           {'d', vk::kOemMinus}, {'u', vk::kOemMinus}, {'u', vk::kAlt}}, "+-", {}},
      {"the keypad's + and - with Alt down before the window had the keys",
       {{'d', vk::kAdd, true}, {'u', vk::kAdd, true}, {'d', vk::kSubtract, true}, {'u', vk::kSubtract}}, "+-", {}},
      {"Alt+Enter, then Alt+Plus", {{'d', vk::kAlt}, {'d', vk::kReturn}, {'u', vk::kReturn}, {'d', vk::kOemPlus},
                                    {'u', vk::kOemPlus}, {'u', vk::kAlt}}, "F+", {}},
      {"Minus alone", {{'d', vk::kOemMinus}, {'u', vk::kOemMinus}}, "", {"down 189", "up 189"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::FakeWindow w;
    Keys rules;
    for (const Press& p : c.presses) {
      const int shift = p.alt ? vk::kAltBit : 0;
      if (p.what == 'u') {
        w.KeyUp(rules, p.code, shift);
      } else {
        w.KeyDown(rules, p.code, shift);
      }
    }
    EXPECT_EQ(w.asked, c.asked);
    EXPECT_EQ(rules.seen, c.seen);
  }
}

TEST(Pads, TheStickSteersOnlyPastHalfItsRange) {
  const struct {
    bool dpad_left, dpad_right;
    double stick;
    bool left, right;
  } cases[] = {
      {false, false, 0.0, false, false},  {false, false, -0.5, false, false}, {false, false, -0.51, true, false},
      {false, false, 0.49, false, false}, {false, false, 0.9, false, true},   {true, false, 0.0, true, false},
      {false, true, -0.2, false, true},   {true, true, 0.0, false, false},     {true, false, 0.8, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.dpad_left) + std::to_string(c.dpad_right) + " " + std::to_string(c.stick));
    const PadState s = PadFrom(c.dpad_left, c.dpad_right, c.stick, false, false);
    EXPECT_EQ(s.left, c.left);
    EXPECT_EQ(s.right, c.right);
  }
}

// XInput's state as the same pad: its bits for the d-pad, A and Start, and
// its stick's full signed range, whose dead zone is half of it either way.
TEST(Pads, AnXInputPadReadsAsAnyPad) {
  const struct {
    unsigned buttons;
    int thumb;
    PadState pad;
  } cases[] = {
      {0, 0, {}},
      {kXInputDpadLeft, 0, {true, false, false, false}},
      {kXInputDpadRight | kXInputA, 0, {false, true, true, false}},
      {kXInputStart, 0, {false, false, false, true}},
      {0, -16384, {}},
      {0, -16385, {true, false, false, false}},
      {0, 16383, {}},
      {0, 32767, {false, true, false, false}},
      {0, -32768, {true, false, false, false}},
      {0x2000 | 0x0001 | 0x0002, 0, {}},  // B, up and down: nothing the game reads
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.buttons) + " " + std::to_string(c.thumb));
    EXPECT_TRUE(PadFromXInput(c.buttons, c.thumb) == c.pad);
  }
}

// The pad takes the keyboard's path: A starts a game like any key and holds
// Z, the d-pad steers. While a box has the pad, nothing reaches the rules,
// A or Start says to close the box, and A still held afterwards starts nothing.
TEST(Pads, APadIsTheKeysItStandsFor) {
  test::FakeWindow w;
  Keys rules;
  PadState pad;
  pad.a = true;
  EXPECT_TRUE(w.Pad(rules, pad));
  pad.left = true;
  EXPECT_FALSE(w.Pad(rules, pad));
  pad.left = false;
  pad.right = true;
  w.Pad(rules, pad);
  pad = PadState{};
  w.Pad(rules, pad);
  EXPECT_EQ(rules.seen, (std::vector<std::string>{"down 90", "down 37", "up 37", "down 39", "up 39", "up 90"}));

  rules.seen.clear();
  pad.start = true;
  EXPECT_TRUE(w.Pad(rules, pad, false));  // the box is up: it closes
  pad.start = false;
  pad.a = true;
  EXPECT_TRUE(w.Pad(rules, pad, false));
  EXPECT_TRUE(rules.seen.empty());
  w.Pad(rules, pad);  // the box has gone, A is still held
  EXPECT_TRUE(rules.seen.empty());
  pad.a = false;
  w.Pad(rules, pad);
  EXPECT_EQ(rules.seen, (std::vector<std::string>{"up 90"}));
}

}  // namespace
}  // namespace ms
