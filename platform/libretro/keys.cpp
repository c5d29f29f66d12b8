/*
 * Maps libretro key codes to Windows virtual-key codes. Letters become uppercase ASCII, digits
 * ASCII, F-keys count from 0x70 and keypad digits from 0x60. Left and right modifiers share one
 * code, and the rest go through a table.
 */
#include "platform/libretro/keys.h"

#include "libretro.h"

namespace ms {

int VirtualKeyOf(unsigned key) {
  // Relies on each RETROK_ range being contiguous; RETROK_z gives 'Z', which is 90, the code Form1
  // tests for up.
  if (key >= RETROK_a && key <= RETROK_z) return static_cast<int>(key - RETROK_a) + 'A';
  if (key >= RETROK_0 && key <= RETROK_9) return static_cast<int>(key - RETROK_0) + '0';
  if (key >= RETROK_F1 && key <= RETROK_F12) return static_cast<int>(key - RETROK_F1) + 0x70;
  if (key >= RETROK_KP0 && key <= RETROK_KP9) return static_cast<int>(key - RETROK_KP0) + 0x60;
  switch (key) {
    case RETROK_BACKSPACE: return 0x08;
    case RETROK_TAB: return 0x09;
    case RETROK_RETURN:
    case RETROK_KP_ENTER: return 0x0d;
    case RETROK_PAUSE: return 0x13;
    case RETROK_ESCAPE: return 0x1b;
    case RETROK_SPACE: return 0x20;
    case RETROK_PAGEUP: return 0x21;
    case RETROK_PAGEDOWN: return 0x22;
    case RETROK_END: return 0x23;
    case RETROK_HOME: return 0x24;
    case RETROK_LEFT: return 0x25;
    case RETROK_UP: return 0x26;
    case RETROK_RIGHT: return 0x27;
    case RETROK_DOWN: return 0x28;
    case RETROK_INSERT: return 0x2d;
    case RETROK_DELETE: return 0x2e;
    case RETROK_LSHIFT:
    case RETROK_RSHIFT: return 0x10;
    case RETROK_LCTRL:
    case RETROK_RCTRL: return 0x11;
    case RETROK_LALT:
    case RETROK_RALT: return 0x12;
    // The core's keyboard callback drops a 0, so these keys never reach the game.
    default: return 0;
  }
}

}  // namespace ms
