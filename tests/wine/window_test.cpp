// The cross-built Windows game under wine, on the X server named by DISPLAY
// (tests/x11/with-x starts one with a window manager): what a player and the
// desktop see of it. Usage: wine_window_test PATH/TO/mothership.exe
// The wine prefix and its settings come from the environment (./test).
#include "tests/harness/frames.h"

#include <algorithm>
#include <memory>

#include "game/Form1.h"
#include "runtime/clock.h"
#include "draw/compositor.h"
#include "runtime/headless.h"
#include "draw/text.h"

namespace {

using namespace harness;

std::string g_exe;

// The game's settings file in the wine prefix, as a Unix path.
const std::string& SettingsFile() {
  static const std::string path = [] {
    const std::string appdata = Trimmed(Output("wine cmd /c echo %APPDATA% 2>/dev/null"));
    return Trimmed(Output("winepath -u '" + appdata + "\\mothership\\settings.txt' 2>/dev/null"));
  }();
  return path;
}

// The game under wine. Every game starts without the settings an earlier
// one left in the prefix, which outlives the run.
struct Game : Process {
  // keep_settings: start with what the game before left.
  Game(const std::vector<std::string>& env_changes, std::vector<std::string> args, bool keep_settings = false)
      : Process(Command(std::move(args), keep_settings), env_changes) {}
  static std::vector<std::string> Command(std::vector<std::string> args, bool keep_settings) {
    if (!keep_settings) std::remove(SettingsFile().c_str());
    args.insert(args.begin(), {"wine", g_exe});
    return args;
  }
};

// The bomb picture somewhere in the image, at least half of it inside: the
// craft may be hit at the window's edge, one step beyond its clamp.
bool ShowsTheBomb(const Image& img) {
  int left = 0, top = 0;
  return FindPicture(img, ms::PictureOf(ms::Control::bomb), 0.5, left, top);
}

// The mean tick period in a MOTHERSHIP_TIMING log: the slope of when the
// ticks fired against when they were due, times the period, so that one late
// tick at either end of a game weighs no more than any other. Each game is a
// chain of due times a whole number of periods apart, with its own offset.
double MeanPeriod(const std::string& file, int& ticks) {
  std::ifstream in(file, std::ios::binary);
  std::vector<std::vector<std::pair<double, double>>> chains;
  std::string word;
  long long due = 0, fired = 0, last_due = 0;
  ticks = 0;
  while (in >> word) {
    if (word == "tick" && in >> due >> fired) {
      if (chains.empty() || (due - last_due) % ms::kTickNanoseconds != 0) chains.emplace_back();
      chains.back().emplace_back(static_cast<double>(due), static_cast<double>(fired));
      last_due = due;
      ++ticks;
    } else if (word == "first_frame") {
      in >> due;
    }
  }
  double sxy = 0, sxx = 0;
  for (const auto& chain : chains) {
    double md = 0, mf = 0;
    for (const auto& [d, f] : chain) {
      md += d;
      mf += f;
    }
    md /= static_cast<double>(chain.size());
    mf /= static_cast<double>(chain.size());
    for (const auto& [d, f] : chain) {
      sxy += (d - md) * (f - mf);
      sxx += (d - md) * (d - md);
    }
  }
  return sxx > 0 ? sxy / sxx * static_cast<double>(ms::kTickNanoseconds) : 0;
}

constexpr const char* kCaption = "ぽむＫ";
constexpr auto kStart = 30000ms;  // wine's first start in a fresh prefix takes a while

// A Unix path as the Windows program names it (Z:\\tmp\\...).
std::string WindowsPath(const std::string& path) {
  return Trimmed(Output("winepath -w '" + path + "' 2>/dev/null"));
}

GameUnderTest TheWindowsGame() {
  return {[](const std::vector<std::string>& env, std::vector<std::string> args) {
            return std::make_unique<Game>(env, std::move(args));
          },
          WindowsPath, [](X& x) { return x.FindTitled(kCaption, kStart); }, 10000ms};
}

TEST(WineWindow, CaptionFrameIconCardPlayBoxAndExitWithTicksOnTime) {
  X x;
  ASSERT_NE(x.d(), nullptr) << "no X server";
  const std::string timing = "/tmp/mothership-wine-timing-" + std::to_string(getpid()) + ".log";
  Game game({"MOTHERSHIP_TIMING=" + timing}, {});
  const Window w = x.FindTitled(kCaption, kStart);
  ASSERT_NE(w, 0u) << game.Stderr();

  // Name, size, a fixed frame with move and close only, and the icon made from the art.
  EXPECT_EQ(x.Text(w, "_NET_WM_NAME"), kCaption);
  ASSERT_NO_FATAL_FAILURE(ExpectAFixedFrame(x, w));
  const auto icons = x.Cardinals(w, "_NET_WM_ICON", 1 << 16);
  bool big = false, small = false;
  for (size_t at = 0; at + 2 <= icons.size();) {
    const size_t iw = icons[at], ih = icons[at + 1];
    if (iw == 16 && ih == 16) small = true;
    if (iw == 32 && ih == 32 && at + 2 + 32 * 32 <= icons.size()) {
      big = true;
      const ms::Picture& art = ms::IconPicture();
      int wrong = 0;
      for (int k = 0; k < 32 * 32; ++k) wrong += (icons[at + 2 + static_cast<size_t>(k)] & 0xffffffff) != (0xff000000u | art.px[static_cast<size_t>(k)]);
      EXPECT_EQ(wrong, 0) << "the 32 x 32 icon differs from art/icon.txt";
    }
    at += 2 + iw * ih;
  }
  EXPECT_TRUE(big);
  EXPECT_TRUE(small);

  // The title card: exactly the simulator's, text and all.
  const std::vector<std::uint32_t> title = SimulatorTitleCard();
  ASSERT_EQ(title.size(), static_cast<size_t>(ms::kClientWidth * ms::kClientHeight));
  ExpectTheSimulatorsTitleCard(x, w, title);

  // Any key starts the descent: the ground strip.
  ASSERT_EQ(Xdotool("windowfocus --sync " + std::to_string(w) + " key shift"), 0);
  EXPECT_TRUE(Eventually([&] { return x.GroundStrip(w); }));

  const Window box = PlayUntilGameOver(x, w, 20000ms);
  ASSERT_NE(box, 0u) << "no game over within 20 s";
  // Moved off the window, the box uncovers the scene, which the window
  // repaints from its frame during the box's own loop: the explosion where
  // the craft was hit, and nothing moving, since no tick runs behind the box.
  Xdotool("windowmove " + std::to_string(box) + " 0 0");
  // Moving the box sends paints that arrive a moment later: wait for a
  // scene that holds still (in play the enemies move every tick).
  EXPECT_TRUE(Eventually(
      [&] {
        const Image first = x.Snapshot(w);
        std::this_thread::sleep_for(300ms);
        const Image second = x.Snapshot(w);
        return first.px == second.px && ShowsTheBomb(second);
      },
      8000ms))
      << "no still scene with the explosion behind the box";

  // Return dismisses the box: the title card again.
  Xdotool("windowfocus --sync " + std::to_string(box) + " key Return");
  EXPECT_TRUE(Eventually([&] { return x.TitleCard(w); }));

  // A second game, a few seconds long for the tick figures; closing the
  // window in play ends the program cleanly.
  ASSERT_EQ(Xdotool("windowfocus --sync " + std::to_string(w) + " key space"), 0);
  std::this_thread::sleep_for(4000ms);
  x.Close(w);
  EXPECT_EQ(game.Wait(10000ms), 0) << game.Stderr();

  int ticks = 0;
  const double period = MeanPeriod(timing, ticks);
  std::printf("wine: %d ticks, mean period %.4f ms\n", ticks, period / 1e6);
  EXPECT_GT(ticks, 150);
  EXPECT_NEAR(period, static_cast<double>(ms::kTickNanoseconds), ms::kTickNanoseconds * 0.005);
  std::remove(timing.c_str());
}

TEST(WineWindow, ScaleEnlargesTheWindowAndEveryPixel) {
  const struct {
    std::vector<std::string> env, args;
  } cases[] = {{{}, {"--scale", "2"}}, {{"MOTHERSHIP_SCALE=2"}, {}}};
  for (const auto& c : cases) {
    X x;
    ASSERT_NE(x.d(), nullptr);
    Game game(c.env, c.args);
    const Window w = x.FindTitled(kCaption, kStart);
    ASSERT_NE(w, 0u) << game.Stderr();
    XWindowAttributes a;
    ASSERT_TRUE(XGetWindowAttributes(x.d(), w, &a));
    EXPECT_EQ(a.width, 650);
    EXPECT_EQ(a.height, 716);
    // The title card drawn in 2 x 2 blocks of one colour each.
    Image img;
    EXPECT_TRUE(Eventually([&] {
      img = x.Snapshot(w);
      return std::count(img.px.begin(), img.px.end(), 0xff00ffu) > 800;
    }));
    EXPECT_TRUE(InBlocks(img, 2));
    x.Close(w);
    EXPECT_EQ(game.Wait(10000ms), 0);
  }
}

// A key released while another window has the focus must not stay pressed
// for the game: the craft stops instead of drifting on.
TEST(WineWindow, KeyReleasedWhileFocusIsElsewhereDoesNotStick) { KeyReleasedElsewhereDoesNotStick(TheWindowsGame(), 150ms); }

// As on Windows, the box disables its owner: the window cannot be closed
// until the box is dismissed, and then closes as ever.
TEST(WineWindow, WhileTheBoxIsUpTheWindowWaitsForItBeforeClosing) {
  X x;
  ASSERT_NE(x.d(), nullptr);
  Game game({}, {});
  const Window w = x.FindTitled(kCaption, kStart);
  ASSERT_NE(w, 0u) << game.Stderr();
  Xdotool("windowfocus --sync " + std::to_string(w) + " key space");
  const Window box = PlayUntilGameOver(x, w, 20000ms);
  ASSERT_NE(box, 0u) << "no game over within 20 s";
  x.Close(w);
  EXPECT_EQ(game.Wait(1000ms), -1) << "the game ended under its box";
  Xdotool("windowfocus --sync " + std::to_string(box) + " key Return");
  EXPECT_TRUE(Eventually([&] { return x.TitleCard(w); }));
  x.Close(w);
  EXPECT_EQ(game.Wait(10000ms), 0) << game.Stderr();
}

// With no console, the sentence for a bad option comes in a box titled
// "mothership"; dismissing it ends the program with status 2.
TEST(WineWindow, BadScaleIsSaidInABoxAndExitsWithStatus2) {
  X x;
  ASSERT_NE(x.d(), nullptr);
  Game game({}, {"--scale", "9"});
  const Window box = x.FindTitled("mothership", kStart);
  ASSERT_NE(box, 0u) << game.Stderr();
  Xdotool("windowfocus --sync " + std::to_string(box) + " key Return");
  EXPECT_EQ(game.Wait(10000ms), 2);
  // Wine may add lines of its own.
  const std::string err = game.Stderr();
  EXPECT_NE(err.find("mothership: --scale must be a whole number from 1 to 8, not '9'.\n"), std::string::npos) << err;
}

// Alt+Enter fills the screen with the title card at the largest whole scale,
// centred on black, and starts no game; F11 gives the window back.
TEST(WineWindow, AltEnterFillsTheScreenAndF11GivesTheWindowBack) {
  const std::vector<std::uint32_t> title = SimulatorTitleCard();
  ASSERT_EQ(title.size(), static_cast<size_t>(ms::kClientWidth * ms::kClientHeight));
  X x;
  ASSERT_NE(x.d(), nullptr);
  Game game({}, {});
  const Window w = x.FindTitled(kCaption, kStart);
  ASSERT_NE(w, 0u) << game.Stderr();
  Xdotool("windowfocus --sync " + std::to_string(w) + " key alt+Return");
  ExpectTheTitleCardFillingTheScreen(x, w, title);
  Xdotool("windowfocus --sync " + std::to_string(w) + " key F11");
  EXPECT_TRUE(Sized(x, w, ms::kClientWidth, ms::kClientHeight));
  EXPECT_TRUE(Eventually([&] { return x.TitleCard(w); })) << "no title card";
  EXPECT_EQ(x.Count(w, 0, 340, 325, 18, 0x404000), 0) << "a toggle started a game";
  x.Close(w);
  EXPECT_EQ(game.Wait(10000ms), 0) << game.Stderr();
}

// The window's look is kept in %APPDATA%\\mothership: fullscreen and the
// scale Alt+Plus chose come back at the next start, --windowed overrides.
TEST(WineWindow, FullscreenAndTheScaleAreRememberedInAppData) {
  X x;
  ASSERT_NE(x.d(), nullptr);
  ASSERT_FALSE(SettingsFile().empty()) << "no APPDATA under wine";
  const struct {
    const char* name;
    std::vector<std::string> args;
    int width, height;  // at the start
    const char* keys;   // then pressed
    int width_after, height_after;
    const char* kept;   // the settings lines after
  } starts[] = {
      {"first, then fullscreen", {}, 325, 358, "alt+Return", 1024, 768, "fullscreen = yes\n"},
      {"as left", {}, 1024, 768, "", 1024, 768, "fullscreen = yes\n"},
      {"--windowed, then bigger", {"--windowed"}, 325, 358, "alt+equal", 650, 716, "scale = 2\nfullscreen = no\n"},
      {"as left again", {}, 650, 716, "", 650, 716, "scale = 2\nfullscreen = no\n"},
  };
  for (const auto& s : starts) {
    SCOPED_TRACE(s.name);
    Game game({}, s.args, &s != &starts[0]);
    const Window w = x.FindTitled(kCaption, kStart);
    ASSERT_NE(w, 0u) << game.Stderr();
    EXPECT_TRUE(Sized(x, w, s.width, s.height));
    if (*s.keys) Xdotool("windowfocus --sync " + std::to_string(w) + " key " + s.keys);
    EXPECT_TRUE(Sized(x, w, s.width_after, s.height_after));
    x.Close(w);
    EXPECT_EQ(game.Wait(10000ms), 0) << game.Stderr();
    EXPECT_EQ(SettingsLines(SettingsFile()), s.kept);
  }
  std::remove(SettingsFile().c_str());
}

std::string Temp(const std::string& name) { return testing::TempDir() + "/mothership-wine-" + name; }

// The Windows game draws what the Linux simulator draws, pixel for pixel,
// at scale 1 and 2: the title card, and the frame of play under the GAME
// OVER box after a replayed recording.
TEST(WineWindow, FramesAreTheLinuxSimulatorsAtScale1And2) { ExpectTheSimulatorsFramesAtScales1And2(TheWindowsGame()); }

// The recording every window replays, given with a Windows path: the
// Windows game ends in the Linux simulator's state, and writes it where
// MOTHERSHIP_STATE (a Windows path too) says.
TEST(WineWindow, ARecordingWithAGameOverEndsInTheSimulatorsState) {
  ExpectTheReplayToEndInTheSimulatorsState(TheWindowsGame());
}

// Recorded under wine, replayed here: the Linux simulator ends where the
// Windows window did, the GAME OVER box included.
TEST(WineWindow, AGameRecordedHereReplaysInTheLinuxSimulator) {
  X x;
  ASSERT_NE(x.d(), nullptr);
  const std::string recording = Temp("recorded.sim"), state = Temp("recorded-state.json");
  std::remove(recording.c_str());
  std::remove(state.c_str());
  Game game({"MOTHERSHIP_STATE=" + WindowsPath(state)}, {"--record", WindowsPath(recording)});
  const Window w = x.FindTitled(kCaption, kStart);
  ASSERT_NE(w, 0u) << game.Stderr();
  const std::string id = std::to_string(w);
  Xdotool("windowfocus --sync " + id + " key space");
  const Window box = PlayUntilGameOver(x, w, 20000ms);
  ASSERT_NE(box, 0u) << "no game over within 20 s";
  Xdotool("windowfocus --sync " + std::to_string(box) + " key Return");
  ASSERT_TRUE(Eventually([&] { return x.TitleCard(w); }));
  Xdotool("windowfocus --sync " + id + " key space sleep 0.7 keydown z sleep 0.3 keyup z sleep 0.2");
  x.Close(w);
  ASSERT_EQ(game.Wait(10000ms), 0) << game.Stderr();
  const std::string script = Slurp(recording);
  EXPECT_EQ(script.rfind("# mothership ", 0), 0u) << script;
  EXPECT_NE(script.find("# GAME OVER: SCORE 0\n"), std::string::npos) << script;
  const std::string end = Slurp(state);
  ASSERT_NE(end.find("\"mode\":1"), std::string::npos) << end;  // in flight again
  EXPECT_EQ(SimulatedEnd(script), end) << script;
  std::remove(recording.c_str());
  std::remove(state.c_str());
}

// A bad recording is refused as on Linux, in the same words and with the
// same status; with no console, in a box titled "mothership".
TEST(WineWindow, ABadRecordingIsRefusedAsOnLinux) {
  X x;
  ASSERT_NE(x.d(), nullptr);
  const std::string bad = Temp("bad.sim");
  std::ofstream(bad) << "down 32\ntick 5\ntimer 3\n";
  const std::string name = WindowsPath(bad);
  Game game({}, {"--replay", name});
  const Window box = x.FindTitled("mothership", kStart);
  ASSERT_NE(box, 0u) << game.Stderr();
  Xdotool("windowfocus --sync " + std::to_string(box) + " key Return");
  EXPECT_EQ(game.Wait(10000ms), 2);
  const std::string err = game.Stderr();
  EXPECT_NE(err.find("mothership: cannot replay " + name +
                     ", line 3: timer: Timer3 is not running; mothership-sim --help lists what a recording may hold.\n"),
            std::string::npos)
      << err;
  std::remove(bad.c_str());
}

}  // namespace

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  if (argc != 2) {
    std::fprintf(stderr, "usage: wine_window_test PATH/TO/mothership.exe\n");
    return 2;
  }
  g_exe = argv[1];
  return RUN_ALL_TESTS();
}
