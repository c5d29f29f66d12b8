// The saved game's layout: fixed, little-endian; and the generator, exact.
// (The core's own saves and loads are tested through the core, in
// tests/libretro; the reader under libFuzzer, in tools/fuzz_saved_game.)
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include <functional>

#include "game/Form1.h"
#include "form/texts.h"
#include "runtime/stepped_runtime.h"
#include "script/saved_game.h"

namespace ms {
namespace {

using Runtime = SteppedRuntime;

std::uint64_t LittleEndian(const std::vector<std::uint8_t>& b, size_t at) {
  std::uint64_t v = 0;
  for (int k = 7; k >= 0; --k) v = v << 8 | b[at + static_cast<size_t>(k)];
  return v;
}

TEST(SavedGame, TheTitleCardSavesTheSameBytesOnEveryMachine) {
  Runtime rt;
  rt.FixSeed(5);
  Form1 form(rt);
  form.Form_Load();
  std::vector<std::uint8_t> s(kSavedGameSize);
  ASSERT_TRUE(SaveGame(form, rt, s.data(), s.size()));
  EXPECT_EQ(std::string(s.begin(), s.begin() + 8), "MSHIPSAV");
  EXPECT_EQ(LittleEndian(s, 8) & 0xffffffff, kSavedGameVersion);
  EXPECT_EQ(LittleEndian(s, 8) >> 32, kSavedGameSize);
  double x;
  const std::uint64_t bits = LittleEndian(s, 16);
  std::memcpy(&x, &bits, sizeof x);
  EXPECT_EQ(x, 144);
  // The generator as seeded: word 0 is the seed itself, the index past the words.
  const size_t generator = 16 + 128 + 16 + 68;
  EXPECT_EQ(LittleEndian(s, generator), 5u);
  EXPECT_EQ(LittleEndian(s, generator + 312 * 8), 312u);
  // Everything else, as one fingerprint (FNV-1a): the same on every CPU and compiler.
  std::uint64_t h = 14695981039346656037ull;
  for (const std::uint8_t b : s) h = (h ^ b) * 1099511628211ull;
  EXPECT_EQ(h, 12930754816884586602ull);
}

// The generator is the standard's 64-bit Mersenne Twister: its check value,
// and the standard library's engine draw for draw, across several refills.
TEST(Generator, GivesTheNumbersOfTheStandardEngine) {
  Generator g;
  g.Seed(5489);  // the standard's default seed
  for (int n = 1; n < 10000; ++n) g.Next();
  EXPECT_EQ(g.Next(), 9981545732273789042ull) << "the 10,000th number of a default-seeded engine";
  for (const std::uint64_t seed : {0ull, 1ull, 42ull, 0xffffffffffffffffull}) {
    SCOPED_TRACE(seed);
    Generator ours;
    ours.Seed(seed);
    std::mt19937_64 theirs(seed);
    for (int n = 0; n < 1000; ++n) ASSERT_EQ(ours.Next(), theirs()) << "number " << n;
  }
}

// Saved and restored on either side of a refill of the 312 words, the
// generator draws on as the original does; the words saved are the ones
// the draws come from (a refill changes them all, the index starts over).
TEST(Generator, IsRestoredExactlyOnBothSidesOfARefill) {
  for (const int used : {0, 1, 155, 311, 312, 313, 623, 624, 625, 1000}) {
    SCOPED_TRACE(used);
    Generator a;
    a.Seed(42);
    for (int n = 0; n < used; ++n) a.Draw();
    const GeneratorState saved = a.Save();
    EXPECT_EQ(saved.index, used == 0 ? 312u : static_cast<std::uint64_t>((used - 1) % 312 + 1));
    Generator b;
    b.Seed(7);
    ASSERT_TRUE(b.Restore(saved));
    EXPECT_EQ(b.Save(), saved);
    for (int n = 0; n < 700; ++n) ASSERT_EQ(a.Draw(), b.Draw()) << "draw " << n;
  }
  Generator before;
  before.Seed(3);
  for (int n = 0; n < 312; ++n) before.Next();
  Generator after = before;
  after.Next();
  for (int k = 0; k < GeneratorState::kWords; ++k) EXPECT_NE(before.Save().words[k], after.Save().words[k]) << k;
  EXPECT_EQ(after.Save().index, 1u);

  GeneratorState past;
  past.index = 313;
  Generator c;
  c.Seed(9);
  const double next = Generator(c).Draw();
  EXPECT_FALSE(c.Restore(past));
  EXPECT_EQ(c.Draw(), next) << "refused, and left as it was";
}

// The glyphs are baked for what the rules print, so a state holding any
// other text, size or score is refused, as a damaged one is, and one
// holding only printable texts loads.
TEST(SavedGame, OnlyWhatTheGameCanPrintIsLoaded) {
  const TextRun title{Surface::jimen, kTitlePoints, RGB(255, 0, 255), 50, 30, kTitle};
  const auto on_panel = [](TextRun run) { return [run](Form1&, Runtime& rt) { rt.Print(run); }; };
  const auto with_score = [](double score) { return [score](Form1& form, Runtime&) { form.score = score; }; };
  const struct {
    const char* what;
    std::function<void(Form1&, Runtime&)> change;
    bool loads;
  } cases[] = {
      {"the title card as the rules print it", [](Form1&, Runtime&) {}, true},
      {"a score of a million", with_score(1e6), true},
      {"the largest score a state may hold", with_score(1e9), true},
      {"a negative score", with_score(-1), false},
      {"a score with a fraction", with_score(2.5), false},
      {"the title at a size the game never uses", on_panel(TextRun{title.surface, 47, title.color, 0, 0, title.text}), false},
      {"the title at a fraction of a point", on_panel(TextRun{title.surface, 48.5, title.color, 0, 0, title.text}), false},
      {"the title on the window's face", on_panel(TextRun{Surface::Form1, 48, title.color, 0, 0, title.text}), false},
      {"a character the card never prints", on_panel(TextRun{title.surface, 48, title.color, 0, 0, "ぽむＸ"}), false},
      {"a key line's characters at another printed size",
       on_panel(TextRun{title.surface, kKeyPoints, title.color, 0, 0, "ｌｅｆｔ ｕｐ"}), true},
      {"a score line with a minus", on_panel(TextRun{Surface::Form1, kScorePoints, title.color, 0, 0, "SCORE-1"}), false},
      {"a box with the game's texts", [](Form1&, Runtime& rt) { rt.MsgBox(ScoreLine(12), kGameOver); }, true},
      {"a box with a fraction in it", [](Form1&, Runtime& rt) { rt.MsgBox("SCORE 1.5", kGameOver); }, false},
      {"a box with another caption", [](Form1&, Runtime& rt) { rt.MsgBox(ScoreLine(12), "Game over"); }, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Runtime from;
    Form1 form_from(from);
    form_from.Form_Load();
    c.change(form_from, from);
    std::vector<std::uint8_t> state(kSavedGameSize);
    ASSERT_TRUE(SaveGame(form_from, from, state.data(), state.size()));

    Runtime to;
    to.FixSeed(3);
    Form1 form_to(to);
    form_to.Form_Load();
    form_to.score = 7;
    std::vector<std::uint8_t> before(kSavedGameSize), after(kSavedGameSize);
    ASSERT_TRUE(SaveGame(form_to, to, before.data(), before.size()));
    EXPECT_EQ(LoadGame(form_to, to, state.data(), state.size()), c.loads);
    ASSERT_TRUE(SaveGame(form_to, to, after.data(), after.size()));
    EXPECT_EQ(after, c.loads ? state : before) << (c.loads ? "loaded as saved" : "refused, and left as it was");
  }
}

}  // namespace
}  // namespace ms
