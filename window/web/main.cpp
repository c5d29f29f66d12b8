// The game as a WebAssembly module: the functions the page calls. The page
// (window/web/page.js) owns the loop, the canvas, the keys and the box.
#include <emscripten/emscripten.h>

#include <cstdint>
#include <memory>
#include <string>

#include "game/Form1.h"
#include "window/scene.h"
#include "window/text.h"
#include "window/web/web_runtime.h"

namespace {

struct Game {
  ms::WebRuntime runtime;
  ms::Form1 form{runtime};
  std::unique_ptr<ms::TextRasterizer> text;
};

Game* game = nullptr;
std::string error;

}  // namespace

extern "C" {

// Loads the form and shows the title card. 0 when it runs; otherwise 1, with
// the reason in ms_error().
EMSCRIPTEN_KEEPALIVE int ms_start() {
  if (game) return 0;
  auto g = std::make_unique<Game>();
  g->form.Form_Load();  // before the first frame, as the load event does
  try {
    g->text = ms::MakeTextRasterizer(g->runtime.scene());
  } catch (const ms::FontError& e) {
    error = e.what();
    return 1;
  }
  g->runtime.Start(*g->text);
  game = g.release();
  return 0;
}

EMSCRIPTEN_KEEPALIVE const char* ms_error() { return error.c_str(); }

// A key with its Windows virtual-key code; shift holds 1 for Shift, 2 for Ctrl, 4 for Alt.
EMSCRIPTEN_KEEPALIVE void ms_key(int down, int code, int shift) { game->runtime.Key(game->form, down != 0, code, shift); }

// Runs what is due; milliseconds until the next tick, or -1 when there is none to wait for.
EMSCRIPTEN_KEEPALIVE double ms_advance() {
  const std::int64_t wait = game->runtime.Advance(game->form);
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

// For the timing benchmark: keep each tick's due and actual time (ms).
EMSCRIPTEN_KEEPALIVE void ms_keep_timing(int on) { game->runtime.KeepTiming(on != 0); }
EMSCRIPTEN_KEEPALIVE int ms_timing_count() { return static_cast<int>(game->runtime.timing().size()); }
EMSCRIPTEN_KEEPALIVE double ms_timing_due(int n) {
  return static_cast<double>(game->runtime.timing()[static_cast<size_t>(n)].first) / 1e6;
}
EMSCRIPTEN_KEEPALIVE double ms_timing_fired(int n) {
  return static_cast<double>(game->runtime.timing()[static_cast<size_t>(n)].second) / 1e6;
}

}  // extern "C"
