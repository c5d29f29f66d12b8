// The saved game's layout: fixed, little-endian; and the generator, exact.
// (The core's own saves and loads are tested through the core, in
// tests/libretro; the reader under libFuzzer, in tools/fuzz_saved_game.)
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "game/Form1.h"
#include "runtime/stepped_runtime.h"
#include "script/saved_game.h"

namespace ms {
namespace {

class Runtime final : public SteppedRuntime {
 protected:
  void Show(const Frame&, const std::vector<Rect>&) override {}
};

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

}  // namespace
}  // namespace ms
