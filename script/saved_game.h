// A saved game: everything the game holds between two frames, as one block
// of bytes of a fixed size, the same on every CPU (little-endian numbers,
// IEEE doubles). The rules' variables, the scene, the timers with their
// phases, the generator, the held box and the keys held. Save states,
// rewind, run-ahead and netplay all rest on it: loading a saved game and
// playing on gives, frame for frame, what playing on from that moment gave.
//
// The controls' drawing properties (font size, colour, print position) are
// not in it: every handler sets them before it prints, so none carries
// from one handler to the next.
#pragma once

#include <cstddef>
#include <cstdint>

#include "game/Form1.h"
#include "runtime/stepped_runtime.h"

namespace ms {

// Bumped whenever the layout or the meaning of its bytes changes: another
// version's state is refused. 2: the generator's words are its own, no
// longer a standard library's text form read back (libc++'s meant other
// words, so a version 1 state may hold either).
constexpr std::uint32_t kSavedGameVersion = 2;
constexpr std::size_t kSavedGameSize = 6499;

// Writes the game into out, exactly kSavedGameSize bytes. False, writing
// nothing, when the buffer is another size or the game holds what no saved
// game can (a script's queued draws, a second box, a text too long).
bool SaveGame(const Form1& form, const SteppedRuntime& rt, std::uint8_t* out, std::size_t size);

// Puts the game back as it was saved. A block that is truncated, from
// another version or not a saved game is refused (false), and the game is
// left exactly as it was; so is one holding a text, a size or a score the
// game never prints, which the baked glyphs cannot draw.
bool LoadGame(Form1& form, SteppedRuntime& rt, const std::uint8_t* in, std::size_t size);

}  // namespace ms
