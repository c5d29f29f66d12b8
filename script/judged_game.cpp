/*
 * Replays a recorded game headless to judge it: a fresh runtime and form are built, the message
 * box hook takes the score the first box shows, and each line is parsed and played in order. The
 * rules and seed lines must come first, then only the played steps CheckInGame lets through. A run
 * of ticks stops where the box came up, and any played line after the box marks the game padded
 * and ends the judging with success. The text kept in game.text stops where play stopped, comment
 * lines included.
 */
#include "script/judged_game.h"

#include <sstream>

#include "game/Form1.h"
#include "runtime/headless.h"
#include "script/line_reader.h"
#include "script/step.h"

namespace ms {

namespace {

// What a played line of a game may be, once its rules and seed are given.
void CheckInGame(const Step& step) {
  switch (step.kind) {
    case Step::Kind::rules:
      throw BadLine("rules: a game names its rules once, on its first line");
    case Step::Kind::seed:
      throw BadLine("seed: a game has one seed, at its start; its draws follow from it");
    case Step::Kind::rand:
      throw BadLine("rand: a game takes its draws from its seed, never from the recording");
    case Step::Kind::state:
    case Step::Kind::shot:
    case Step::Kind::boxshot:
      throw BadLine("only keys and periods belong to a game, not the simulator's own commands");
    default:
      return;
  }
}

}  // namespace

bool JudgeGame(const std::string& text, const GameLimits& limits, JudgedGame& game, std::string& error) {
  game = JudgedGame{};
  HeadlessRuntime rt;
  Form1 form(rt);
  bool boxed = false;
  // Only the first box counts: a later box leaves the score as the first one set it.
  rt.OnMessageBox([&](const std::string&, const std::string&) {
    if (boxed) return;
    boxed = true;
    game.score = static_cast<long long>(form.score);
  });
  form.Form_Load();

  std::istringstream in(text);
  LineReader lines(in);
  std::string line;
  int played = 0;  // played lines so far
  try {
    while (lines.Next(line)) {
      const std::optional<Step> step = ParseStep(line);
      // Comment lines after the box still join the text; the first played line after it ends the
      // judging.
      if (boxed && step) {
        game.padded = true;
        game.padding_line = lines.number();
        return true;
      }
      if (!step) {
        game.text += line + "\n";
        continue;
      }
      if (played == 0 && step->kind != Step::Kind::rules) {
        throw BadLine("a game starts with its rules line, then its seed, as the game records them");
      }
      if (played == 1 && step->kind != Step::Kind::seed) {
        throw BadLine("a game's second line is its seed, as the game records it");
      }
      if (played == 1) {
        game.seed = step->n;
      } else if (played > 1) {
        CheckInGame(*step);
      }
      ++played;
      const std::uint64_t periods = step->kind == Step::Kind::tick ? step->n : step->kind == Step::Kind::timer ? 1 : 0;
      // Subtracting from the limit, not adding to the total, keeps the sum from overflowing, and
      // game.periods never passes max_periods.
      if (periods > limits.max_periods - game.periods) {
        throw BadLine("the game runs past " + std::to_string(limits.max_periods) +
                      " periods, longer than any game the board takes");
      }
      if (step->kind != Step::Kind::tick) {
        Apply(*step, form, rt);
        game.periods += periods;
        game.text += line + "\n";
        continue;
      }
      // A run of ticks stops where the box came up; the rest is padding.
      std::uint64_t ran = 0;
      while (ran < step->n && !boxed) {
        rt.Tick(form);
        ++ran;
      }
      game.periods += ran;
      // A cut run is written as the ticks that ran: `tick 100` with the box after 30 is kept as
      // `tick 30`.
      game.text += ran == step->n ? line + "\n" : "tick " + std::to_string(ran) + "\n";
      if (ran < step->n) {
        game.padded = true;
        game.padding_line = lines.number();
        return true;
      }
    }
  } catch (const BadLine& e) {
    error = "line " + std::to_string(lines.number()) + ": " + e.what();
    return false;
  }
  if (!boxed) {
    error = "the recording stops before its GAME OVER box; send the whole game, up to the box";
    return false;
  }
  return true;
}

}  // namespace ms
