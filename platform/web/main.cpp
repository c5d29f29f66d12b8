// The game as a WebAssembly module: the functions the page calls. The page
// (platform/web/page/) owns the loop, the canvas, the keys and the box; the
// launch is the one every platform shares.
#include <emscripten/emscripten.h>

#include <cstdint>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/launch.h"
#include "platform/web/web_runtime.h"
#include "runtime/tick_log.h"
#include "script/judged_game.h"
#include "script/state.h"

namespace {

struct Game {
  ms::WebRuntime runtime;
  ms::Launch launch{runtime};
  ms::TickLog timing;
  bool timing_on = false;
};

std::unique_ptr<Game> game;
std::string said;   // what the last start had to say
std::string state;  // the last state line asked for
std::string cut;    // the last game cut out of a recording

}  // namespace

extern "C" {

// Starts a game with these options, one a line, as a command line has them
// (--replay FILE and --record FILE name files of the module's own file
// system, which the page fills and reads). 0 when it runs; otherwise the
// exit status a desktop would give, with what it said in ms_said(). A game
// already running is ended first, its recording written.
EMSCRIPTEN_KEEPALIVE int ms_start(const char* options) {
  game.reset();
  std::vector<std::string> args;
  std::istringstream in(options ? options : "");
  for (std::string line; std::getline(in, line);) {
    if (!line.empty()) args.push_back(line);
  }
  auto g = std::make_unique<Game>();
  if (const auto status = g->launch.Start(args)) {
    said = g->runtime.said();
    return *status == 0 ? 1 : *status;
  }
  g->runtime.Run(g->launch.form(), g->launch.text(), 0, false);
  said = g->runtime.said();
  game = std::move(g);
  return 0;
}

EMSCRIPTEN_KEEPALIVE const char* ms_said() { return said.c_str(); }

// A key with its Windows virtual-key code; shift holds 1 for Shift, 2 for Ctrl, 4 for Alt.
EMSCRIPTEN_KEEPALIVE void ms_key(int down, int code, int shift) {
  game->runtime.PageKey(game->launch.form(), down != 0, code, shift);
}

// The page lost the keyboard (another tab, another window): every held key
// is released, as on the desktop.
EMSCRIPTEN_KEEPALIVE void ms_focus_lost() { game->runtime.PageFocusLost(game->launch.form()); }

// A pad, as the page reads it through the Gamepad API: the d-pad's left and
// right, the left stick's x (-1 to 1), A (the bottom face button) and Start.
// Returns 1 when the page should close the GAME OVER box.
EMSCRIPTEN_KEEPALIVE int ms_pad(int left, int right, double stick_x, int a, int start) {
  const ms::PadState state = ms::PadFrom(left != 0, right != 0, stick_x, a != 0, start != 0);
  return game->runtime.PagePad(game->launch.form(), state) ? 1 : 0;
}

// 1 when Alt+Enter or F11 asked the page to go fullscreen or back since the
// last call: the page answers with the Fullscreen API, in the key's handler.
// How long the pointer rests before it hides in fullscreen, as in every window.
EMSCRIPTEN_KEEPALIVE int ms_pointer_rest_ms() { return ms::kPointerRestMs; }
EMSCRIPTEN_KEEPALIVE int ms_take_fullscreen_toggle() { return game->runtime.TakeFullscreenToggle() ? 1 : 0; }

// Runs what is due; milliseconds until the next tick, or -1 when there is none to wait for.
EMSCRIPTEN_KEEPALIVE double ms_advance() {
  const std::int64_t wait = game->runtime.Advance(game->launch.form());
  return wait < 0 ? -1.0 : static_cast<double>(wait) / 1e6;
}

EMSCRIPTEN_KEEPALIVE int ms_width() { return ms::kClientWidth; }
EMSCRIPTEN_KEEPALIVE int ms_height() { return ms::kClientHeight; }
EMSCRIPTEN_KEEPALIVE const std::uint8_t* ms_pixels() { return game->runtime.Pixels(); }
EMSCRIPTEN_KEEPALIVE int ms_changed() { return game->runtime.TakeChanged() ? 1 : 0; }

EMSCRIPTEN_KEEPALIVE int ms_box_open() { return game->runtime.BoxOpen() ? 1 : 0; }
EMSCRIPTEN_KEEPALIVE const char* ms_box_text() { return game->runtime.BoxText().c_str(); }
EMSCRIPTEN_KEEPALIVE const char* ms_box_caption() { return game->runtime.BoxCaption().c_str(); }
EMSCRIPTEN_KEEPALIVE void ms_box_close() { game->runtime.CloseBox(); }
// The score as the game holds it, for the page to read out.
EMSCRIPTEN_KEEPALIVE double ms_score() { return game->launch.form().score; }

// The simulator's `state` line for the running game.
EMSCRIPTEN_KEEPALIVE const char* ms_state() {
  state = ms::StateJson(game->launch.form(), game->runtime);
  return state.c_str();
}
// The first game of a recording, as a score board takes it: from its rules
// and seed up to the tick that brought its GAME OVER box, with the box's
// comment. Empty, with the reason in ms_said(), when it holds no such game.
EMSCRIPTEN_KEEPALIVE const char* ms_cut_game(const char* recording) {
  ms::JudgedGame game;
  std::string error;
  if (ms::JudgeGame(recording ? recording : "", ms::GameLimits{}, game, error)) {
    cut = game.text;
    said.clear();
  } else {
    cut.clear();
    said = error;
  }
  return cut.c_str();
}

// Whether a replay is still playing.
EMSCRIPTEN_KEEPALIVE int ms_replaying() { return game->runtime.replaying() ? 1 : 0; }
// Writes out what the recording holds so far, for the page to read its file.
EMSCRIPTEN_KEEPALIVE void ms_flush() { game->runtime.FlushListeners(); }

// For the timing benchmark: keep each tick's due and actual time (ms).
EMSCRIPTEN_KEEPALIVE void ms_keep_timing(int on) {
  if (on && !game->timing_on) game->runtime.Listen(game->timing);
  game->timing_on = game->timing_on || on;
  game->timing.Clear();
}
EMSCRIPTEN_KEEPALIVE int ms_timing_count() { return static_cast<int>(game->timing.ticks().size()); }
EMSCRIPTEN_KEEPALIVE double ms_timing_due(int n) {
  return static_cast<double>(game->timing.ticks()[static_cast<size_t>(n)].first) / 1e6;
}
EMSCRIPTEN_KEEPALIVE double ms_timing_fired(int n) {
  return static_cast<double>(game->timing.ticks()[static_cast<size_t>(n)].second) / 1e6;
}

}  // extern "C"
