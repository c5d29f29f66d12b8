// SDL keys as Windows virtual-key codes, the codes the rules test.
#pragma once

#include <SDL.h>

namespace ms {

// 0 for a key that has no code.
int VirtualKey(const SDL_Keysym& key);
// Shift 1, Ctrl 2, Alt 4.
int ShiftState(Uint16 mod);

}  // namespace ms
