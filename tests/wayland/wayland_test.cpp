// The game as a native Wayland client, under the headless compositor that
// tests/wayland/with-sway starts (with a seat and a 2048 x 1600 output):
// what the player sees, read with grim, against the simulator's frames;
// keys and clicks from a virtual keyboard with the ordinary US layout and a
// virtual mouse (wl-keys).
#include "tests/harness/frames.h"
#include "tests/harness/grim.h"

#include <cstdio>
#include <sstream>

#include "game/Form1.h"
#include "draw/box.h"
#include "runtime/headless.h"
#include "draw/text.h"

namespace {

using namespace harness;

std::string Temp(const std::string& name) { return testing::TempDir() + "/mothership-wayland-test-" + name; }

// The game's window as the compositor has it: its inside in the output's
// points, its title and app id.
struct Shown {
  int x = 0, y = 0, width = 0, height = 0;
  std::string title;
  bool fullscreen = false;
};

bool FindGame(Shown& out) {
  const std::string line = Output(
      "swaymsg -t get_tree -r | jq -r '.. | objects | select(.app_id? == \"mothership\" and .visible) | "
      "\"\\(.rect.x + .window_rect.x) \\(.rect.y + .window_rect.y) \\(.window_rect.width) "
      "\\(.window_rect.height) \\(.fullscreen_mode) \\(.name)\"' 2>/dev/null");
  std::istringstream in(line);
  int mode = 0;
  if (!(in >> out.x >> out.y >> out.width >> out.height >> mode)) return false;
  out.fullscreen = mode != 0;
  std::getline(in >> std::ws, out.title);
  return true;
}

Shown WaitForGame(std::chrono::milliseconds limit = 5000ms) {
  Shown s;
  Eventually([&] { return FindGame(s); }, limit);
  return s;
}

void Sway(const std::string& command) { std::system(("swaymsg '" + command + "' >/dev/null 2>&1").c_str()); }

// What the output shows over a rectangle of its points, in its pixels.
Image Screen(int x, int y, int width, int height) { return Grim(x, y, width, height, Temp("shot.png")); }

Image Window() {
  Shown s;
  return FindGame(s) ? Screen(s.x, s.y, s.width, s.height) : Image{};
}

// The keyboard and mouse on the compositor's seat (wl-keys): keys go to the
// focused window, clicks where they point. Made before the game starts, so
// that the game has them from the start.
class Keyboard {
 public:
  Keyboard() : pipe_(popen(WL_KEYS_PATH, "w")) {}
  ~Keyboard() {
    if (pipe_) pclose(pipe_);
  }
  // Lines of wl-keys: "key 57", "down 44", "sleep 300", ...
  void operator()(const std::string& lines) {
    if (!pipe_) return;
    std::fputs((lines + "\n").c_str(), pipe_);
    std::fflush(pipe_);
  }

 private:
  std::FILE* pipe_;
};

constexpr int kReturn = 28, kSpace = 57, kLeft = 105, kF11 = 87;

bool TitleCard(const Image& img, int scale) { return Count(img, 50 * scale, 30 * scale, 200 * scale, 90 * scale, 0xff00ff) > 200; }
bool GroundStrip(const Image& img) { return Count(img, 0, 340, 325, 18, 0x404000) == 325 * 18; }

// The compositor asks the game's window to close, as its close button does.
int CloseTheWindow(Game& game) {
  Sway("[app_id=mothership] kill");
  return game.Wait(3000ms);
}

TEST(Wayland, TheTitleCardIsTheSimulatorsWithTheCaptionAndAClosedWindowEndsTheGame) {
  const std::vector<std::uint32_t> title = SimulatorTitleCard();
  ASSERT_EQ(title.size(), static_cast<size_t>(ms::kClientWidth * ms::kClientHeight));
  const std::string state = Temp("title-state.json");
  std::remove(state.c_str());
  Game game({"MOTHERSHIP_STATE=" + state});
  const Shown shown = WaitForGame();
  ASSERT_GT(shown.width, 0) << game.Stderr();
  EXPECT_EQ(shown.title, "ぽむＫ");
  EXPECT_EQ(shown.width, 325);
  EXPECT_EQ(shown.height, 358);
  int differs = -1;
  EXPECT_TRUE(Eventually([&] {
    differs = Differing(Window(), title, 1, 0, 0);
    return differs == 0;
  })) << differs << " pixels of the title card differ";
  EXPECT_EQ(CloseTheWindow(game), 0) << game.Stderr();
  EXPECT_EQ(game.Stderr(), "");
  EXPECT_EQ(Slurp(state), SimulatedEnd(""));
  std::remove(state.c_str());
}

// The buffer the game last gave the compositor for its window, from the
// protocol log (WAYLAND_DEBUG=client): its size in pixels and the scale it
// was given, which must be the output's for the compositor to stretch
// nothing. The window is the only surface with a buffer scale besides the
// pointer's, which comes first and gets no buffer of the frame's size.
struct Buffer {
  int width = 0, height = 0, scale = 1;
};
Buffer LastBuffer(const std::string& log) {
  Buffer b;
  std::istringstream in(log);
  for (std::string line; std::getline(in, line);) {
    if (size_t at = line.find(".set_buffer_scale("); at != std::string::npos) {
      b.scale = std::atoi(line.c_str() + at + 18);
    } else if ((at = line.find(".create_buffer(new id wl_buffer@")) != std::string::npos) {
      int offset = 0;
      std::sscanf(line.c_str() + line.find(',', at) + 1, "%d, %d, %d", &offset, &b.width, &b.height);
    }
  }
  return b;
}

// Every pixel of the frame as a whole block of the output's pixels: the
// game draws at the output's scale (or the one asked for) in a buffer of
// the output's scale, and the compositor stretches nothing. Then the window
// moves to the other output, of another scale.
TEST(Wayland, CrispAtTheOutputsScaleAndOnAnotherOutput) {
  const std::vector<std::uint32_t> title = SimulatorTitleCard();
  ASSERT_EQ(title.size(), static_cast<size_t>(ms::kClientWidth * ms::kClientHeight));
  Sway("create_output");
  Sway("output HEADLESS-2 resolution 2048x1600 position 2048 0");
  const struct {
    int output;
    std::vector<std::string> args;
    int scale;       // the frame's pixel in the output's pixels
    int other;       // the other output's scale
    int scale_there;  // and the frame's pixel there
  } cases[] = {
      {1, {}, 1, 2, 2},
      {2, {}, 2, 1, 1},
      {1, {"--scale", "2"}, 2, 2, 2},
      {2, {"--scale", "4"}, 4, 1, 4},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("output scale " + std::to_string(c.output) + (c.args.empty() ? "" : ", " + c.args[0] + " " + c.args[1]));
    Sway("output HEADLESS-1 scale " + std::to_string(c.output));
    Sway("output HEADLESS-2 scale " + std::to_string(c.other));
    Sway("focus output HEADLESS-1");
    Game game({"WAYLAND_DEBUG=client"}, c.args);
    ASSERT_GT(WaitForGame().width, 0) << game.Stderr();
    for (const auto& [output, scale] : {std::pair{c.output, c.scale}, std::pair{c.other, c.scale_there}}) {
      SCOPED_TRACE("on an output of scale " + std::to_string(output));
      if (output != c.output || scale != c.scale) Sway("[app_id=mothership] move container to output HEADLESS-2");
      int differs = -1;
      EXPECT_TRUE(Eventually([&] {
        Sway("[app_id=mothership] move position center");  // whole on the output once it has its new size
        differs = Differing(Window(), title, scale, 0, 0);
        return differs == 0;
      })) << differs << " pixels differ from the title card at scale " << scale;
      const Buffer b = LastBuffer(game.Stderr());
      EXPECT_EQ(b.scale, output);
      EXPECT_EQ(b.width, 325 * scale);
      EXPECT_EQ(b.height, 358 * scale);
    }
    EXPECT_EQ(CloseTheWindow(game), 0);
  }
  Sway("output HEADLESS-2 disable");
  Sway("output HEADLESS-1 scale 1");
  Sway("focus output HEADLESS-1");
}

// The recording every window replays, recorded again with what follows: the
// GAME OVER box drawn inside the window over the
// simulator's frame, Return closing it, a game played on with the keyboard,
// and the compositor closing the window. The simulator, given the new
// recording, ends where the window did.
TEST(Wayland, TheRecordingReplaysWithTheBoxInsideThenPlayGoesOnToTheSimulatorsEnd) {
  const std::string replay = std::string(DATA_DIR) + "/recordings/gameover.sim";
  const std::vector<std::uint32_t> under = SimulatorFrameUnderTheBox(replay);
  ASSERT_EQ(under.size(), static_cast<size_t>(ms::kClientWidth * ms::kClientHeight));
  // The box as the shared picture draws it over that frame.
  ms::HeadlessRuntime rt;
  ms::Form1 form(rt);
  form.Form_Load();
  const auto text = ms::MakeTextRasterizer();
  ms::Frame boxed;
  boxed.px = under;
  ms::DrawBoxOver(boxed, *text, "GAME OVER", "SCORE 1");

  const std::string recording = Temp("game.sim"), state = Temp("state.json");
  std::remove(recording.c_str());
  std::remove(state.c_str());
  Keyboard keys;  // on the seat before the game starts, as a real one is
  Game game({"MOTHERSHIP_STATE=" + state}, {"--replay", replay, "--record", recording});
  ASSERT_GT(WaitForGame().width, 0) << game.Stderr();
  // The replay leaves the title card after a second, which a loaded
  // machine's screenshot may miss: the first test checks the card.
  int differs = -1;
  EXPECT_TRUE(Eventually([&] {
    differs = Differing(Window(), boxed.px, 1, 0, 0);
    return differs == 0;
  }, 20000ms)) << differs << " pixels differ from the box over the frame under it";
  Shown shown;
  EXPECT_TRUE(FindGame(shown) && !shown.fullscreen);
  EXPECT_EQ(Output("swaymsg -t get_tree -r | jq '[.. | objects | select(.app_id? != null)] | length'"), "1\n")
      << "a second window";

  keys("key " + std::to_string(kReturn));
  ASSERT_TRUE(Eventually([&] { return TitleCard(Window(), 1); })) << "Return did not close the box";
  std::this_thread::sleep_for(1100ms);  // the recording's last second on the title card, without the keyboard
  keys("key " + std::to_string(kSpace));
  ASSERT_TRUE(Eventually([&] { return GroundStrip(Window()); })) << "the keyboard started no game";
  keys("sleep 600\ndown " + std::to_string(kLeft) + "\nsleep 200\nup " + std::to_string(kLeft) + "\nsleep 200");
  std::this_thread::sleep_for(1200ms);
  ASSERT_EQ(CloseTheWindow(game), 0) << game.Stderr();
  EXPECT_EQ(game.Stderr(), "");

  const std::string end = Slurp(state);
  ASSERT_NE(end.find("\"mode\":1"), std::string::npos) << end;  // in flight, not on the title card
  EXPECT_EQ(SimulatedEnd(Slurp(recording)), end) << Slurp(recording);
  std::remove(recording.c_str());
  std::remove(state.c_str());
}

// The box at scale 2 takes a click on its OK button, and no other: a short
// recording steered into the first enemy brings it up.
TEST(Wayland, AClickOnOkClosesTheBoxAtScale2) {
  const std::string recording = Temp("short.sim");
  std::ofstream(recording) << "tick 64\ndown 32\nup 32\ntick 33\ndown 37\ntick 27\n";
  ms::HeadlessRuntime rt;
  ms::Form1 form(rt);
  form.Form_Load();
  const auto text = ms::MakeTextRasterizer();
  ms::Frame boxed;
  const ms::Rect ok = ms::DrawBoxOver(boxed, *text, "GAME OVER", "SCORE 0");
  constexpr std::uint32_t kFace = 0xefeeea;  // the box's face

  Keyboard mouse;
  Game game({}, {"--scale", "2", "--replay", recording});
  Shown s = WaitForGame();
  ASSERT_GT(s.width, 0) << game.Stderr();
  ASSERT_TRUE(Eventually([&] { return Count(Window(), 0, 0, 650, 716, kFace) > 10000; }, 10000ms)) << "no box";
  // The desktop a click's place is given in: every output's points.
  const std::string desktop = Output(
      "swaymsg -t get_outputs -r | jq -r '[.[] | select(.active) | .rect] | "
      "\"\\(map(.x + .width) | max) \\(map(.y + .height) | max)\"'");
  const auto click = [&](int x, int y) {  // a pixel of the frame, in the window at scale 2
    ASSERT_TRUE(FindGame(s));
    mouse("click " + std::to_string(s.x + x * 2 + 1) + " " + std::to_string(s.y + y * 2 + 1) + " " + desktop);
  };
  click(ok.left - 3, ok.top + ok.height / 2);  // beside the button
  std::this_thread::sleep_for(500ms);
  EXPECT_GT(Count(Window(), 0, 0, 650, 716, kFace), 10000) << "a click beside OK closed the box";
  click(ok.left + ok.width / 2, ok.top + ok.height / 2);
  EXPECT_TRUE(Eventually([&] { return TitleCard(Window(), 2); })) << "a click on OK did not close the box";
  mouse("move 0 0 " + desktop);  // the pointer out of the way of the next windows
  EXPECT_EQ(CloseTheWindow(game), 0) << game.Stderr();
  std::remove(recording.c_str());
}

// Fullscreen fills the 2048 x 1600 output at scale 4, centred on black, with
// no other picture needed to put it right (the title card draws no other);
// F11 leaves it and comes back.
TEST(Wayland, FullscreenShowsTheTitleCardCentredFromTheStartAndOnTheToggle) {
  const std::vector<std::uint32_t> title = SimulatorTitleCard();
  ASSERT_EQ(title.size(), static_cast<size_t>(ms::kClientWidth * ms::kClientHeight));
  Keyboard keys;
  Game game({}, {"--fullscreen"});
  ASSERT_GT(WaitForGame().width, 0) << game.Stderr();
  const auto filling = [&] {
    int differs = -1;
    EXPECT_TRUE(Eventually([&] {
      Shown s;
      differs = FindGame(s) && s.fullscreen ? DifferingCentred(Screen(0, 0, 2048, 1600), title, 4) : -1;
      return differs == 0;
    })) << differs << " pixels differ from the title card filling the screen";
  };
  filling();
  keys("key " + std::to_string(kF11));
  int differs = -1;
  EXPECT_TRUE(Eventually([&] {
    Shown s;
    differs = FindGame(s) && !s.fullscreen ? Differing(Window(), title, 1, 0, 0) : -1;
    return differs == 0;
  })) << differs << " pixels of the title card in the window differ";
  keys("key " + std::to_string(kF11));
  filling();
  EXPECT_EQ(CloseTheWindow(game), 0) << game.Stderr();
}

// A compositor with no seat (weston's headless one), or none at all: one
// sentence naming it and what to do, status 1, and no crash.
TEST(Wayland, NoSeatOrNoCompositorIsSaidInOneSentence) {
  const std::string dir = Temp("seatless");
  std::system(("rm -rf " + dir + " && mkdir -m 700 " + dir).c_str());
  Process weston({"weston", "--backend=headless-backend.so", "--socket=seatless", "--idle-time=0",
                  "--shell=fullscreen-shell.so"},
                 {"XDG_RUNTIME_DIR=" + dir});
  ASSERT_TRUE(Eventually([&] { return std::ifstream(dir + "/seatless.lock").good(); })) << weston.Stderr();
  std::this_thread::sleep_for(300ms);
  const struct {
    std::string display, said;
  } cases[] = {
      {"seatless",
       "mothership: no window could be opened (the Wayland compositor at WAYLAND_DISPLAY=seatless has no seat: no "
       "keyboard could reach the game); run it in a desktop session with a keyboard, or set DISPLAY to use X11.\n"},
      {"nothing-here",
       "mothership: no window could be opened (the Wayland compositor at WAYLAND_DISPLAY=nothing-here does not "
       "answer); run it in a desktop session, or set DISPLAY to use X11.\n"},
  };
  for (const auto& c : cases) {
    for (const char* driver : {"SDL_VIDEODRIVER=", "SDL_VIDEODRIVER=wayland"}) {
      SCOPED_TRACE(c.display + ", " + driver);
      Game game({"WAYLAND_DISPLAY=" + c.display, "XDG_RUNTIME_DIR=" + dir, driver});
      EXPECT_EQ(game.Wait(5000ms), 1);
      EXPECT_EQ(game.Stderr(), c.said);
    }
  }
  std::system(("rm -rf " + dir).c_str());
}

}  // namespace
