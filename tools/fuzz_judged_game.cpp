// libFuzzer target: whatever a board is sent, the judge answers with a
// score or one sentence, and what it cut out as the game is judged again
// to the same score with nothing left over.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "script/judged_game.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  ms::GameLimits limits;
  limits.max_periods = 20'000;
  ms::JudgedGame game;
  std::string error;
  if (!ms::JudgeGame(text, limits, game, error)) {
    if (error.empty() || error.find('\n') != std::string::npos) std::abort();
    return 0;
  }
  if (game.periods > limits.max_periods) std::abort();
  ms::JudgedGame again;
  if (!ms::JudgeGame(game.text, limits, again, error) || again.padded || again.score != game.score ||
      again.seed != game.seed || again.periods != game.periods) {
    std::abort();
  }
  return 0;
}
