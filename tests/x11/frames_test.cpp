// What the player sees is what the simulator draws, pixel for pixel: the
// real window against the simulator's snapshots, at scale 1 and 2, for the
// title card and for the frame of play under the GAME OVER box (the score
// text, the enemies, the explosion) after a replayed recording.
#include "tests/harness/frames.h"

namespace {

using namespace harness;

TEST(Frames, TheWindowShowsExactlyWhatTheSimulatorDraws) {
  ExpectTheSimulatorsFramesAtScales1And2(TheLinuxGame());
}

// The fonts are built in: with not one font on the system to see, in a
// mount namespace where the font folders are empty, the title card is the same.
TEST(Frames, TheTitleCardNeedsNoSystemFont) {
  const std::vector<std::uint32_t> title = SimulatorTitleCard();
  ASSERT_EQ(title.size(), static_cast<size_t>(ms::kClientWidth * ms::kClientHeight));
  if (std::system("unshare -m true 2>/dev/null") != 0) GTEST_SKIP() << "mount namespaces need root here";
  X x;
  ASSERT_NE(x.d(), nullptr) << "no X server";
  const std::string hide =
      "mount -t tmpfs none /usr/share/fonts && mount -t tmpfs none /etc/fonts && "
      "[ -z \"$(ls -A /usr/share/fonts)$(ls -A /etc/fonts)\" ] && exec \"$0\"";
  Process game({"unshare", "-m", "sh", "-c", hide, GAME_PATH}, {});
  const Window w = x.FindGame();
  ASSERT_NE(w, 0u) << game.Stderr();
  ExpectTheSimulatorsTitleCard(x, w, title);
  x.Close(w);
  EXPECT_EQ(game.Wait(3000ms), 0) << game.Stderr();
}

}  // namespace
