// One game as a score board takes it: a recording replayed headless from
// its own seed, whose score is the one its GAME OVER box shows and never a
// number anyone claims. The board judges with it, and the page cuts a
// session down to its first game with it before sending that game.
#pragma once

#include <cstdint>
#include <string>

namespace ms {

struct GameLimits {
  // The periods a game may run, title card included: an hour at 64 a
  // second, far beyond the longest game played here, so that a recording
  // cannot keep a judge busy for long.
  std::uint64_t max_periods = 3600ULL * 64;
};

struct JudgedGame {
  std::uint64_t seed = 0;
  std::uint64_t periods = 0;  // run up to the box, the title card's included
  long long score = 0;        // the box's
  std::string text;           // the recording up to the box's line and its comments
  bool padded = false;        // played lines followed the box, and are not in text
  int padding_line = 0;       // the first of them, or the line whose ticks ran past the box
};

// Replays the first game of `text`: its `rules` and `seed` lines first, no
// `rand` line (the draws follow from the seed), no second seed, and nothing
// but keys and periods up to the tick that brings the GAME OVER box.
// False, with one sentence in error (`line N: ...` for a line the game
// refuses), when it is not such a game or stops before its box.
bool JudgeGame(const std::string& text, const GameLimits& limits, JudgedGame& game, std::string& error);

}  // namespace ms
