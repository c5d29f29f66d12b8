// A gamepad as the keys it stands for, the same on every platform: the
// d-pad and the left stick steer as the arrows, A holds Z, and Start is a
// key of its own that starts a game from the title card (any key does).
// Pad input then takes the keyboard's path, so a recording holds it as keys
// and replays without a pad.
#pragma once

#include <vector>

namespace ms {

// A pad as the game reads it, whatever its kind.
struct PadState {
  bool left = false, right = false;  // the d-pad, or the left stick past its dead zone
  bool a = false;                    // the bottom face button
  bool start = false;
  friend bool operator==(const PadState& p, const PadState& q) {
    return p.left == q.left && p.right == q.right && p.a == q.a && p.start == q.start;
  }
};

// The left stick counts as a d-pad only past half its range.
constexpr double kStickDeadZone = 0.5;

// A pad's state from its d-pad, its left stick's x (-1 left to 1 right) and its buttons.
PadState PadFrom(bool dpad_left, bool dpad_right, double stick_x, bool a, bool start);

struct KeyEvent {
  bool down;
  int code;
  friend bool operator==(const KeyEvent& p, const KeyEvent& q) { return p.down == q.down && p.code == q.code; }
};

// Several pads at once, as one: any of them steers, thrusts or starts, and
// left and right together cancel out.
PadState AnyOf(const std::vector<PadState>& pads);

// The key events that take the pad from one state to the next: releases
// first, then presses, each key once.
std::vector<KeyEvent> PadKeys(const PadState& before, const PadState& after);

}  // namespace ms
