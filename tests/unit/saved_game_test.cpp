// The saved game's layout: fixed, little-endian, and the generator exact.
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
  EXPECT_EQ(h, 4508015484417872879ull);
}

// Restored mid-sequence, the generator draws on as the original does.
TEST(SavedGame, TheGeneratorIsRestoredExactly) {
  for (const int used : {0, 1, 311, 312, 313, 1000}) {
    SCOPED_TRACE(used);
    Generator a;
    a.Seed(42);
    for (int n = 0; n < used; ++n) a.Draw();
    Generator b;
    ASSERT_TRUE(b.Restore(a.Save()));
    for (int n = 0; n < 700; ++n) ASSERT_EQ(a.Draw(), b.Draw()) << "draw " << n;
  }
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
