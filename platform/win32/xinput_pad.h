// An XInput pad's state as the game reads pads. No <windows.h> here, so the
// mapping can be tested on any system: these are XInput's own bit values.
#pragma once

#include "runtime/pad.h"

namespace ms {

constexpr unsigned kXInputDpadLeft = 0x0004;
constexpr unsigned kXInputDpadRight = 0x0008;
constexpr unsigned kXInputStart = 0x0010;
constexpr unsigned kXInputA = 0x1000;

// XINPUT_GAMEPAD's wButtons and sThumbLX.
inline PadState PadFromXInput(unsigned buttons, int thumb_lx) {
  return PadFrom((buttons & kXInputDpadLeft) != 0, (buttons & kXInputDpadRight) != 0,
                 thumb_lx < 0 ? thumb_lx / 32768.0 : thumb_lx / 32767.0, (buttons & kXInputA) != 0,
                 (buttons & kXInputStart) != 0);
}

}  // namespace ms
