// A player for the board's tests and load: plays one game on a seed as a
// person at the keyboard would (start, steer over the person, land, thrust
// back up under the doorway, dodge nothing) and writes it as the game
// records it, so that every game it makes is real and its own.
#pragma once

#include <cstdint>
#include <string>

#include "game/Form1.h"
#include "runtime/headless.h"
#include "script/step.h"

namespace harness {

struct BotGame {
  std::string recording;  // from `rules` to the tick that brought the box, with the box's comment
  long long score = 0;
};

// `patience`: periods the bot waits on the title card before it starts,
// so that games on one seed differ too.
inline BotGame PlayBotGame(std::uint64_t seed, int patience = 40) {
  ms::HeadlessRuntime rt;
  ms::Form1 form(rt);
  BotGame game;
  std::string box_text;
  rt.OnMessageBox([&](const std::string&, const std::string& text) {
    if (box_text.empty()) box_text = text;
    game.score = static_cast<long long>(form.score);
  });
  form.Form_Load();
  rt.Seed(seed);
  std::string& out = game.recording;
  out = "# a game played by the tests' bot\nrules " + std::to_string(ms::kRulesVersion) + "\nseed " +
        std::to_string(seed) + "\n";
  std::uint64_t pending = 0;  // periods run, not yet written
  const auto flush = [&] {
    if (pending) out += "tick " + std::to_string(pending) + "\n";
    pending = 0;
  };
  const auto key = [&](bool down, int code) {
    flush();
    out += (down ? "down " : "up ") + std::to_string(code) + "\n";
    rt.Key(form, down, code, 0);
  };
  const auto tick = [&] {
    rt.Tick(form);
    ++pending;
    if (box_text.empty()) return;
    flush();
    out += "# GAME OVER: " + box_text + "\n";
  };
  for (int k = 0; k < patience; ++k) tick();
  key(true, 32);
  key(false, 32);
  int steer = 0;  // the arrow held: 37, 39 or none
  bool thrust = false;
  for (int periods = 0; box_text.empty() && periods < 100000; ++periods) {
    if (rt.Interval(ms::TimerId::Timer1) != 0) {
      // Over the person to land beside them; under the doorway, well inside
      // its window, to deliver them.
      const double target = form.carry == 1 ? 144 : form.hx - 12;
      const double slack = form.carry == 1 ? 6 : 3;
      const int want = form.x < target - slack ? 39 : form.x > target + slack ? 37 : 0;
      if (want != steer) {
        if (steer) key(false, steer);
        if (want) key(true, want);
        steer = want;
      } else if (want && form.dx == 0) {
        key(true, want);  // the key's auto-repeat, after the ground stopped the craft
      }
      if ((form.carry == 1) != thrust) {
        thrust = !thrust;
        key(thrust, 90);
      }
    }
    tick();
  }
  flush();  // a game that never ended stops here, before any box
  return game;
}

}  // namespace harness
