// The frontend's keys as the Windows virtual-key codes the game reads.
#pragma once

namespace ms {

// The virtual-key code of a RETROK_ key; 0 for keys the game has no code for.
int VirtualKeyOf(unsigned retro_key);

}  // namespace ms
