// How a frontend of ours turns the core's RetroPad into the simulator's
// script, so that what the core did can be replayed beside it: the keys the
// buttons stand for, then a tick; while the box is up the pad is the box's,
// and Start, A or B going down closes it.
#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include "libretro.h"

namespace harness {

constexpr unsigned kPadLeft = 1u << RETRO_DEVICE_ID_JOYPAD_LEFT, kPadRight = 1u << RETRO_DEVICE_ID_JOYPAD_RIGHT;
constexpr unsigned kPadB = 1u << RETRO_DEVICE_ID_JOYPAD_B, kPadA = 1u << RETRO_DEVICE_ID_JOYPAD_A;
constexpr unsigned kPadStart = 1u << RETRO_DEVICE_ID_JOYPAD_START;

// The keys a pad holds, by code: what the script says of it.
inline std::vector<int> KeysOf(unsigned buttons) {
  std::vector<int> keys;
  if (buttons & kPadStart) keys.push_back(13);
  if ((buttons & kPadLeft) && !(buttons & kPadRight)) keys.push_back(37);
  if ((buttons & kPadRight) && !(buttons & kPadLeft)) keys.push_back(39);
  if (buttons & (kPadA | kPadB)) keys.push_back(90);
  return keys;
}

inline bool Holds(const std::vector<int>& keys, int k) { return std::find(keys.begin(), keys.end(), k) != keys.end(); }

class PadLines {
 public:
  // One frame with the pad in this state: its lines go to `line`. With the
  // box up, `box` turns false when the pad closes it.
  template <class Line>
  void Frame(unsigned buttons, bool& box, Line&& line) {
    const std::vector<int> keys = KeysOf(buttons);
    if (box) {
      if ((Holds(keys, 13) && !Holds(held_, 13)) || (Holds(keys, 90) && !Holds(held_, 90))) box = false;
      held_ = keys;
      return;
    }
    for (const int k : held_) {
      if (!Holds(keys, k)) line("up " + std::to_string(k));
    }
    for (const int k : keys) {
      if (!Holds(held_, k)) line("down " + std::to_string(k));
    }
    held_ = keys;
    line("tick");
  }

 private:
  std::vector<int> held_;
};

}  // namespace harness
