// Fullscreen and the desktop's scale, in a real window: the picture filling
// the screen at the largest whole scale, centred on black, and the game
// untouched by the keys that toggle it.
#include "tests/harness/frames.h"

namespace {

using namespace harness;

TEST(Fullscreen, AltEnterAndF11FillTheScreenAndGiveTheWindowBack) {
  const std::vector<std::uint32_t> title = SimulatorTitleCard();
  ASSERT_EQ(title.size(), static_cast<size_t>(ms::kClientWidth * ms::kClientHeight));
  for (const char* toggle : {"alt+Return", "F11"}) {
    SCOPED_TRACE(toggle);
    X x;
    ASSERT_NE(x.d(), nullptr);
    Game game;
    const Window w = x.FindGame();
    ASSERT_NE(w, 0u) << game.Stderr();
    int left0, top0, right0, bottom0;
    x.ScreenRect(w, 0, left0, top0, right0, bottom0);
    Xdotool("windowfocus --sync " + std::to_string(w) + " key " + toggle);
    // 1024 x 768 holds the picture twice over, centred.
    ExpectTheTitleCardFillingTheScreen(x, w, title);
    // Still the title card: the toggle started no game.
    EXPECT_FALSE(x.GroundStrip(w));
    Xdotool("key " + std::string(toggle));
    EXPECT_TRUE(Sized(x, w, ms::kClientWidth, ms::kClientHeight));
    int left, top, right, bottom;
    EXPECT_TRUE(Eventually([&] {
      x.ScreenRect(w, 0, left, top, right, bottom);
      return left == left0 && top == top0;
    })) << "back at " << left << "," << top << ", not " << left0 << "," << top0;
    EXPECT_TRUE(Eventually([&] { return Differing(x.Snapshot(w), title, 1, 0, 0) == 0; }));
    Xdotool("key space");
    EXPECT_TRUE(Eventually([&] { return x.GroundStrip(w); }));
    x.Close(w);
    EXPECT_EQ(game.Wait(3000ms), 0) << game.Stderr();
  }
}

// --fullscreen starts there; the GAME OVER box comes up above the
// fullscreen game, and closing it gives back the fullscreen title card.
TEST(Fullscreen, TheBoxShowsAboveTheFullscreenGame) {
  X x;
  ASSERT_NE(x.d(), nullptr);
  Game game({}, {"--fullscreen"});
  const Window w = x.FindGame();
  ASSERT_NE(w, 0u) << game.Stderr();
  ASSERT_TRUE(Sized(x, w, 1024, 768));
  Xdotool("windowfocus --sync " + std::to_string(w) + " key space keydown Right");
  const Window box = x.FindTitled("GAME OVER", 20000ms);
  Xdotool("keyup Right");
  ASSERT_NE(box, 0u) << "no game over";
  constexpr std::uint32_t kBoxFace = 0xefeeea;
  EXPECT_TRUE(Eventually([&] {
    const Image screen = x.Snapshot(w);
    return std::count(screen.px.begin(), screen.px.end(), kBoxFace) > 1000;
  })) << "the box is not seen over the game";
  Xdotool("windowfocus --sync " + std::to_string(box) + " key Return");
  const std::vector<std::uint32_t> title = SimulatorTitleCard();
  EXPECT_TRUE(Eventually([&] {
    const Image shown = x.Snapshot(w);
    return shown.width == 1024 && DifferingCentred(shown, title, 2) == 0;
  }));
  x.Close(w);
  EXPECT_EQ(game.Wait(3000ms), 0) << game.Stderr();
}

// A desktop that asks for twice the pixels (Xft.dpi 192, as GNOME, KDE and
// Xfce set it) gets a window twice the size; --scale still decides.
TEST(DesktopScale, XftDpiSetsTheDefaultScale) {
  X x;
  ASSERT_NE(x.d(), nullptr);
  ASSERT_EQ(std::system("echo 'Xft.dpi: 192' | xrdb -merge"), 0);
  const struct {
    std::vector<std::string> args;
    int width, height;
  } cases[] = {{{}, 650, 716}, {{"--scale", "1"}, 325, 358}};
  for (const auto& c : cases) {
    Game game({}, c.args);
    const Window w = x.FindGame();
    ASSERT_NE(w, 0u) << game.Stderr();
    XWindowAttributes a{};
    ASSERT_TRUE(XGetWindowAttributes(x.d(), w, &a));
    EXPECT_EQ(a.width, c.width);
    EXPECT_EQ(a.height, c.height);
    x.Close(w);
    EXPECT_EQ(game.Wait(3000ms), 0) << game.Stderr();
  }
  std::system("xrdb -remove");
}

}  // namespace
