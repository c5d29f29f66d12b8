// libFuzzer target: a saved game's reader. Any block of bytes is either
// refused, leaving the game exactly as it was, or loaded into a game whose
// every text, and its score as the rules print it, the baked glyphs can
// draw, and that then plays, draws and saves again without fault. The first byte chooses:
// even, the rest is the block itself; odd, the rest patches a real saved
// game (of the title card, of play, or with the box up) byte by byte, so
// that the fuzzer reaches every check behind the magic number.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "game/Form1.h"
#include "form/texts.h"
#include "runtime/stepped_runtime.h"
#include "draw/text.h"
#include "script/saved_game.h"

namespace {

using Runtime = ms::SteppedRuntime;

struct Game {
  Runtime rt;
  ms::Form1 form{rt};
  std::unique_ptr<ms::TextRasterizer> text;
  Game() {
    rt.FixSeed(1);
    form.Form_Load();
    text = ms::MakeTextRasterizer();
    rt.SetText(*text);
  }
  void Step(std::initializer_list<int> keys) {
    ms::SteppedRuntime::Keys held;
    for (const int k : keys) held.set(static_cast<size_t>(k));
    rt.Step(form, held);
  }
  std::vector<std::uint8_t> Save() {
    std::vector<std::uint8_t> s(ms::kSavedGameSize);
    if (!ms::SaveGame(form, rt, s.data(), s.size())) std::abort();
    return s;
  }
};

bool Drawable(const ms::Scene& scene) {
  for (const ms::TextRun& r : scene.panel_texts) {
    if (!ms::CanDraw(r.surface, r.points, r.text)) return false;
  }
  return !scene.window_text || ms::CanDraw(scene.window_text->surface, scene.window_text->points, scene.window_text->text);
}

bool Drawable(const Game& g) {
  const std::string score = ms::ScoreLine(g.form.score);
  if (!Drawable(g.rt.scene()) || !ms::CanDraw(ms::Surface::Form1, ms::kScorePoints, score) ||
      !ms::CanDraw(ms::Surface::Form1, ms::kBoxPoints, score)) {
    return false;
  }
  if (!g.rt.BoxOpen()) return true;
  const auto& box = g.rt.box();
  return ms::CanDraw(ms::Surface::Form1, ms::kBoxPoints, box.text) &&
         ms::CanDraw(ms::Surface::Form1, ms::kBoxPoints, box.caption) && Drawable(box.under);
}

// Saved games of the title card, of play, and with the box up.
const std::vector<std::vector<std::uint8_t>>& Bases() {
  static const auto bases = [] {
    std::vector<std::vector<std::uint8_t>> out;
    Game g;
    out.push_back(g.Save());
    // Start, sink to the stranded person, carry them up, then wait for the traffic.
    g.Step({13});
    for (int n = 0; n < 300; ++n) g.Step({});
    out.push_back(g.Save());
    for (int n = 0; n < 232; ++n) g.Step({90});
    for (int n = 0; n < 5000 && !g.rt.BoxOpen(); ++n) g.Step({});
    if (!g.rt.BoxOpen()) std::abort();
    out.push_back(g.Save());
    return out;
  }();
  return bases;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  std::vector<std::uint8_t> block;
  if (data[0] % 2 == 0) {
    block.assign(data + 1, data + size);
  } else {
    const auto& bases = Bases();
    block = bases[(data[0] / 2) % bases.size()];
    for (std::size_t k = 1; k + 2 < size; k += 3) {
      block[(data[k] | data[k + 1] << 8) % block.size()] = data[k + 2];
    }
  }
  static Game* game = new Game;  // one game for every input, as a frontend keeps one
  const std::vector<std::uint8_t> before = game->Save();
  if (!ms::LoadGame(game->form, game->rt, block.data(), block.size())) {
    if (game->Save() != before) std::abort();  // refused, and changed
    return 0;
  }
  // Loaded: only what the glyphs can draw; it plays and draws, and saves what it loads.
  if (!Drawable(*game)) std::abort();
  const std::vector<std::uint8_t> saved = game->Save();
  if (!ms::LoadGame(game->form, game->rt, saved.data(), saved.size()) || game->Save() != saved) std::abort();
  game->Step({37, 90});
  game->Step({13});
  game->Step({});
  game->Save();
  return 0;
}
