// Millions of ticks of random key events through the headless run time, with
// the game's invariants checked after every period and memory kept flat.
// Usage: storm_test [TICKS] (default ten million).
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <random>
#include <string>

#include "tests/unit/game.h"

namespace ms::test {
namespace {

long long g_ticks = 10'000'000;

long RssKb() {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
  }
  return -1;
}

TEST(Storm, InvariantsHoldThroughMillionsOfRandomTicks) {
  Game g;
  std::mt19937_64 dice(20261212);
  g.rt.Seed(dice());
  const int keys[] = {kLeft, kRight, kZ, kZ, kSpace, 16, 0};
  long long play_ticks = 0, games = 0;
  long rss_early = 0;
  for (long long t = 0; t < g_ticks; ++t) {
    const auto roll = dice();
    const int key = keys[roll % 7];
    if ((roll >> 8) % 5 == 0) g.Down(key);
    if ((roll >> 16) % 7 == 0) g.Up(key);
    const bool playing = g.Running(TimerId::Timer1);
    g.Tick();
    play_ticks += playing;
    games += static_cast<long long>(g.boxes.size());
    g.boxes.clear();  // the fixture's record would grow with every game

    const Form1& f = g.f;
    ASSERT_TRUE(f.x >= -5 && f.x <= 300) << "x " << f.x << " at " << t;
    ASSERT_TRUE(f.y >= 39 && f.y <= 305) << "y " << f.y << " at " << t;
    ASSERT_TRUE(f.carry == 0 || f.carry == 1) << t;
    ASSERT_TRUE(f.mode == 0 || f.mode == 1) << t;
    ASSERT_TRUE(f.dx == -5 || f.dx == 0 || f.dx == 5) << t;
    ASSERT_TRUE(f.dy == -1 || f.dy == 1) << t;
    if (playing) {
      ASSERT_EQ(f.i, 3) << t;
    }
    for (int n = 0; n < 3; ++n) {
      ASSERT_TRUE(f.ty[n] == 90 + 40 * n || f.ty[n] == 210 + 40 * n) << "enemy " << n << " row " << f.ty[n] << " at " << t;
      const double step = 1 + (n == 0 ? 0.3 : n == 1 ? 0.5 : 0.7) * f.score;
      ASSERT_TRUE(f.tx[n] >= -35 - step && f.tx[n] <= 340 + step) << "enemy " << n << " at " << f.tx[n];
    }
    const int running = g.Running(TimerId::Timer1) + g.Running(TimerId::Timer2) + g.Running(TimerId::Timer3);
    ASSERT_LE(running, 2) << t;
    if (f.mode == 1) {
      ASSERT_GE(running, 1) << t;
    }
    if (t == g_ticks / 10) rss_early = RssKb();
  }
  const long rss_late = RssKb();
  std::printf("%lld ticks, %lld in play, %lld games over; RSS %ld kB after a tenth, %ld kB at the end\n", g_ticks,
              play_ticks, games, rss_early, rss_late);
  EXPECT_GT(play_ticks, g_ticks / 10);
  EXPECT_GT(games, 10);
#if !defined(__SANITIZE_ADDRESS__)
  // Under AddressSanitizer freed memory waits in quarantine and RSS grows;
  // LeakSanitizer checks for leaks there instead.
  EXPECT_LT(rss_late - rss_early, 1024) << "memory grew";
#endif
}

}  // namespace
}  // namespace ms::test

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  if (argc > 1) ms::test::g_ticks = std::atoll(argv[1]);
  return RUN_ALL_TESTS();
}
