// The game in a real window on the X server named by DISPLAY (tests/x11/with-x
// starts one with a window manager): what a player and the desktop see.
#include "tests/harness/window.h"

#include <algorithm>

namespace {

using namespace harness;

TEST(Window, OpensWithItsCaptionSizeFrameAndIconShowsTheCardAndClosesCleanly) {
  X x;
  ASSERT_NE(x.d(), nullptr) << "no X server";
  Game game;
  const Window w = x.FindGame(5000ms);
  ASSERT_NE(w, 0u) << game.Stderr();

  EXPECT_EQ(x.Text(w, "_NET_WM_NAME"), "ぽむＫ");
  EXPECT_EQ(x.Text(w, "WM_NAME"), "ぽむＫ");
  ASSERT_NO_FATAL_FAILURE(ExpectAFixedFrame(x, w));
  const auto icon = x.Cardinals(w, "_NET_WM_ICON", 2 + 32 * 32);
  ASSERT_EQ(icon.size(), 2u + 32 * 32);
  EXPECT_EQ(icon[0], 32u);
  EXPECT_EQ(icon[1], 32u);

  // The title card's magenta title, and the ground strip after any key.
  EXPECT_TRUE(Eventually([&] { return x.TitleCard(w); }));
  EXPECT_EQ(std::system(("xdotool windowfocus --sync " + std::to_string(w) + " key shift").c_str()), 0);
  EXPECT_TRUE(Eventually([&] { return x.GroundStrip(w); }));

  x.Close(w);
  EXPECT_EQ(game.Wait(3000ms), 0) << game.Stderr();
}

// Whatever the locale, both title properties carry the caption in an
// encoding they name truly, so that every tool shows it right.
TEST(Window, CaptionReadsRightInEveryLocale) {
  for (const char* locale : {"LC_ALL=POSIX", "LANG=C", "LC_ALL=xx_YY.UTF-8", "LC_ALL=C.UTF-8"}) {
    SCOPED_TRACE(locale);
    X x;
    ASSERT_NE(x.d(), nullptr);
    Game game({locale, "LC_CTYPE=", "LANG=" + std::string(locale).substr(std::string(locale).find('=') + 1)});
    const Window w = x.FindGame(5000ms);
    ASSERT_NE(w, 0u) << game.Stderr();
    EXPECT_EQ(x.Decoded(w, XA_WM_NAME), "ぽむＫ");
    EXPECT_EQ(x.Decoded(w, XInternAtom(x.d(), "_NET_WM_NAME", False)), "ぽむＫ");
    x.Close(w);
    EXPECT_EQ(game.Wait(3000ms), 0) << game.Stderr();
  }
}

TEST(Window, ScaleEnlargesTheWindowAndEveryPixel) {
  // A scale the 1024 x 768 screen cannot hold is lowered to one that fits.
  const struct {
    std::vector<std::string> env, args;
    std::string err;
  } cases[] = {{{}, {"--scale", "2"}, ""},
               {{"MOTHERSHIP_SCALE=2"}, {}, ""},
               {{}, {"--scale", "4"}, "mothership: a scale of 4 does not fit the screen's 1024 x 768 usable pixels; using 2.\n"}};
  for (const auto& c : cases) {
    X x;
    ASSERT_NE(x.d(), nullptr);
    Game game(c.env, c.args);
    const Window w = x.FindGame(5000ms);
    ASSERT_NE(w, 0u) << game.Stderr();
    XWindowAttributes a;
    ASSERT_TRUE(XGetWindowAttributes(x.d(), w, &a));
    EXPECT_EQ(a.width, 650);
    EXPECT_EQ(a.height, 716);
    ASSERT_TRUE(Eventually([&] { return x.WhollyOnScreen(w); })) << "the window is not wholly on the screen";
    // The title card drawn in 2 x 2 blocks of one colour each.
    EXPECT_TRUE(Eventually([&] { return x.Count(w, 100, 60, 400, 180, 0xff00ff) > 800; }));
    EXPECT_TRUE(InBlocks(x.Snapshot(w), 2));
    x.Close(w);
    EXPECT_EQ(game.Wait(3000ms), 0) << game.Stderr();
    EXPECT_EQ(game.Stderr(), c.err);
  }
}

// A key released while another window has the focus must not stay pressed
// for the game: the craft stops instead of drifting on.
TEST(Window, KeyReleasedWhileFocusIsElsewhereDoesNotStick) { KeyReleasedElsewhereDoesNotStick(TheLinuxGame(), 100ms); }

// A game played to its game-over box.
struct GameOver : testing::Test {
  void SetUp() override {
    ASSERT_NE(x.d(), nullptr);
    w = x.FindGame(5000ms);
    ASSERT_NE(w, 0u) << game.Stderr();
    box = PlayUntilGameOver(x, w);
    ASSERT_NE(box, 0u) << "no game over within 15 s";
  }
  X x;
  Game game;
  Window w = 0, box = 0;
};

TEST_F(GameOver, BoxWaitsForThePlayerThenTheTitleCardReturns) {
  // Behind the box the game waits: no title card yet.
  EXPECT_EQ(x.Count(w, 50, 30, 200, 90, 0xff00ff), 0);
  Xdotool("windowfocus --sync " + std::to_string(box) + " key Return");
  EXPECT_TRUE(Eventually([&] { return x.TitleCard(w); }));
  x.Close(w);
  EXPECT_EQ(game.Wait(3000ms), 0) << game.Stderr();
}

// The box opens over the scene the collision left: the explosion covering
// the craft, and no flame.
TEST_F(GameOver, TheExplosionShowsOnTheCraftUnderTheBox) {
  int bx = 0, by = 0;
  EXPECT_TRUE(FindPicture(x.Snapshot(w), ms::PictureOf(ms::Control::bomb), 0.25, bx, by));
  EXPECT_EQ(x.Count(w, 0, 0, 325, 358, 0x848400), 0);  // the craft's olive band is under the fireball
  EXPECT_EQ(x.Count(w, 0, 0, 325, 358, 0xffb500), 0);  // the flame's amber
}

// The game window keeps painting itself while the box is up: moving the box
// off it leaves none of the box behind.
TEST_F(GameOver, MovingTheBoxAwayLeavesNothingOfItOnTheWindow) {
  constexpr unsigned long kBoxBackground = 0xefeeea;  // the box's face; no picture of the game has it
  ASSERT_TRUE(Eventually([&] { return x.Count(w, 0, 0, 325, 358, kBoxBackground) > 1000; }))
      << "the box does not cover the window";
  Xdotool("windowmove --sync " + std::to_string(box) + " 0 0");
  EXPECT_TRUE(Eventually([&] { return x.Count(w, 0, 0, 325, 358, kBoxBackground) == 0; }));
  int bx = 0, by = 0;
  EXPECT_TRUE(FindPicture(x.Snapshot(w), ms::PictureOf(ms::Control::bomb), 0.25, bx, by));
  Xdotool("windowfocus --sync " + std::to_string(box) + " key Return");
  EXPECT_TRUE(Eventually([&] { return x.TitleCard(w); }));
  x.Close(w);
  EXPECT_EQ(game.Wait(3000ms), 0) << game.Stderr();
}

// Asked to end while the box is up, the game ends at once, and the box with it.
TEST_F(GameOver, SignalsEndTheGameAndTheBox) {
  kill(game.pid, SIGTERM);
  EXPECT_EQ(game.Wait(1000ms), 0) << game.Stderr();
  EXPECT_TRUE(Eventually([&] { return x.FindTitled("GAME OVER", 0ms) == 0; }, 1000ms));
}

TEST(Window, InterruptEndsTheGameInEveryPhase) {
  X x;
  ASSERT_NE(x.d(), nullptr);
  Game game;
  const Window w = x.FindGame(5000ms);
  ASSERT_NE(w, 0u) << game.Stderr();
  const Window box = PlayUntilGameOver(x, w);
  ASSERT_NE(box, 0u);
  kill(game.pid, SIGINT);
  EXPECT_EQ(game.Wait(1000ms), 0) << game.Stderr();
  EXPECT_TRUE(Eventually([&] { return x.FindTitled("GAME OVER", 0ms) == 0; }, 1000ms));

  // On the title card and in play.
  for (const bool play : {false, true}) {
    Game again;
    const Window w2 = x.FindGame(5000ms);
    ASSERT_NE(w2, 0u) << again.Stderr();
    if (play) Xdotool("windowfocus --sync " + std::to_string(w2) + " key space");
    std::this_thread::sleep_for(300ms);
    kill(again.pid, play ? SIGINT : SIGTERM);
    EXPECT_EQ(again.Wait(1000ms), 0) << again.Stderr();
  }
}

TEST_F(GameOver, ClosingTheWindowWhileTheBoxIsUpEndsTheGameCleanly) {
  x.Close(w);
  Xdotool("windowfocus --sync " + std::to_string(box) + " key Return");
  EXPECT_EQ(game.Wait(3000ms), 0) << game.Stderr();
}

TEST(Window, WithoutADisplaySaysSoAndExitsWithStatus1) {
  // A display that does not answer, and none at all.
  for (const char* display : {"DISPLAY=:12345", "DISPLAY="}) {
    SCOPED_TRACE(display);
    Game game({display, "WAYLAND_DISPLAY=", "XDG_RUNTIME_DIR=/nonexistent"});
    EXPECT_EQ(game.Wait(5000ms), 1);
    const std::string err = game.Stderr();
    EXPECT_NE(err.find("mothership: no window could be opened"), std::string::npos) << err;
  }
}

}  // namespace
