/*
 * Reads gamepads as PadState and turns each change of state into arrow, Z and Return key events,
 * which LiveRuntime::Pad sends through the keyboard's path. PadFrom reads one pad, AnyOf merges
 * several, and PadKeys compares two merged states.
 */
#include "runtime/pad.h"

#include "form/keys.h"

namespace ms {

PadState PadFrom(bool dpad_left, bool dpad_right, double stick_x, bool a, bool start) {
  PadState s;
  // Strict: a stick x of -0.6 steers left, -0.5 does not.
  s.left = dpad_left || stick_x < -kStickDeadZone;
  s.right = dpad_right || stick_x > kStickDeadZone;
  // Both at once cancel out, as no arrow pair on a keyboard would be held by a stick.
  if (s.left && s.right) s.left = s.right = false;
  s.a = a;
  s.start = start;
  return s;
}

PadState AnyOf(const std::vector<PadState>& pads) {
  PadState all;
  for (const PadState& one : pads) {
    all.left = all.left || one.left;
    all.right = all.right || one.right;
    all.a = all.a || one.a;
    all.start = all.start || one.start;
  }
  // Needed again after merging: one pad left and another right cancel here.
  if (all.left && all.right) all.left = all.right = false;
  return all;
}

std::vector<KeyEvent> PadKeys(const PadState& before, const PadState& after) {
  const struct {
    bool PadState::*held;
    int code;
  } keys[] = {{&PadState::left, vk::kLeft}, {&PadState::right, vk::kRight}, {&PadState::a, vk::kZ},
              {&PadState::start, vk::kReturn}};
  std::vector<KeyEvent> out;
  for (const auto& k : keys) {
    // Releases come before presses, so going from left to right sends Left up before Right down,
    // and the rules never see both arrows held.
    if (before.*k.held && !(after.*k.held)) out.push_back({false, k.code});
  }
  for (const auto& k : keys) {
    if (!(before.*k.held) && after.*k.held) out.push_back({true, k.code});
  }
  return out;
}

}  // namespace ms
