// Recording and replay in a real window on the X server named by DISPLAY
// (tests/x11/with-x starts one with a window manager), played with xdotool.
#include "tests/harness/frames.h"

#include <string>
#include <vector>

namespace {

using namespace harness;

std::string Temp(const std::string& name) { return testing::TempDir() + "/mothership-record-test-" + name; }

std::string Focus(Window w) { return "windowfocus --sync " + std::to_string(w); }

// Fall straight onto the person, then thrust and steer right into the enemy
// that crosses the ground row: a pick-up and a game over, recorded. After
// the box, a second game is left in flight when the game is told to end. The
// simulator, given the recording, shows one box and ends where the window did.
TEST(RecordInTheWindow, APickUpAndAGameOverReplayInTheSimulatorToTheSameEnd) {
  X x;
  ASSERT_NE(x.d(), nullptr) << "no X server";
  const std::string recording = Temp("game.sim"), state = Temp("state.json");
  std::remove(recording.c_str());
  std::remove(state.c_str());
  Game game({"MOTHERSHIP_STATE=" + state}, {"--record", recording});
  const Window w = x.FindGame();
  ASSERT_NE(w, 0u) << game.Stderr();
  ASSERT_TRUE(Eventually([&] { return x.TitleCard(w); }));

  Xdotool(Focus(w) + " key space");
  // The craft's olive band, whole on row 320 once it stands on the ground and
  // the HELP! balloon that hid part of it is gone: the person is aboard.
  ASSERT_TRUE(Eventually([&] { return x.Count(w, 144, 320, 32, 1, 0x848400) == 28; }, 10000ms)) << "no pick-up";
  Xdotool("keydown z sleep 0.05 keydown Right");
  const Window box = x.FindTitled("GAME OVER", 10000ms);
  Xdotool("keyup Right keyup z");
  ASSERT_NE(box, 0u) << "no game over";
  Xdotool(Focus(box) + " key Return");
  ASSERT_TRUE(Eventually([&] { return x.TitleCard(w); }));

  Xdotool(Focus(w) + " key space sleep 0.9 keydown Left sleep 0.2 keyup Left sleep 0.2");
  kill(game.pid, SIGTERM);  // ends the game as closing the window does, the last second written
  ASSERT_EQ(game.Wait(3000ms), 0) << game.Stderr();
  EXPECT_EQ(game.Stderr(), "");

  const std::string script = Slurp(recording);
  EXPECT_EQ(script.rfind("# mothership ", 0), 0u) << script;
  const std::string end = Slurp(state);
  ASSERT_NE(end.find("\"mode\":1"), std::string::npos) << end;  // in flight, not on the title card

  std::ofstream(recording, std::ios::app) << "state\n";
  const std::string out = Output(std::string(SIM_PATH) + " " + recording);
  EXPECT_EQ(std::count(out.begin(), out.end(), '\n') - 1, 1) << out;  // the box, then the state
  EXPECT_NE(out.find(R"({"msgbox":{"caption":"GAME OVER","text":"SCORE 0"}})" "\n"), std::string::npos) << out;
  EXPECT_EQ(out.substr(out.rfind('\n', out.size() - 2) + 1), end) << script;
  std::remove(recording.c_str());
  std::remove(state.c_str());
}

// A short recording: four seconds on the title card, then a game steered
// into the first enemy, ending with the tick that brings up the box.
TEST(ReplayInTheWindow, TheBoxComesUpThePlayerDismissesItAndCarriesOn) {
  X x;
  ASSERT_NE(x.d(), nullptr) << "no X server";
  const std::string recording = Temp("replay.sim");
  std::ofstream(recording) << "tick 256\ndown 32\nup 32\ntick 33\ndown 37\ntick 27\n";
  Game game({}, {"--replay", recording});
  const Window w = x.FindGame();
  ASSERT_NE(w, 0u) << game.Stderr();
  ASSERT_TRUE(Eventually([&] { return x.TitleCard(w); }));
  Xdotool(Focus(w) + " key space sleep 0.3");  // the recording has the keyboard
  EXPECT_TRUE(x.TitleCard(w));

  const Window box = x.FindTitled("GAME OVER", 10000ms);
  ASSERT_NE(box, 0u) << "no game over";
  Xdotool(Focus(box) + " key Return");
  ASSERT_TRUE(Eventually([&] { return x.TitleCard(w); }));
  Xdotool(Focus(w) + " key space");
  EXPECT_TRUE(Eventually([&] { return x.GroundStrip(w); }));
  x.Close(w);
  EXPECT_EQ(game.Wait(3000ms), 0) << game.Stderr();
  std::remove(recording.c_str());
}

TEST(ReplayInTheWindow, ARecordingWithAGameOverEndsInTheSimulatorsState) {
  ExpectTheReplayToEndInTheSimulatorsState(TheLinuxGame());
}

// Another client destroys the window instead of asking it to close: the
// game ends as a close ends it, with its recording and state written.
TEST(RecordInTheWindow, AWindowDestroyedFromOutsideEndsTheGameAsACloseDoes) {
  X x;
  ASSERT_NE(x.d(), nullptr) << "no X server";
  const std::string recording = Temp("destroyed.sim"), state = Temp("destroyed-state.json");
  std::remove(recording.c_str());
  std::remove(state.c_str());
  Game game({"MOTHERSHIP_STATE=" + state}, {"--record", recording});
  const Window w = x.FindGame();
  ASSERT_NE(w, 0u) << game.Stderr();
  Xdotool(Focus(w) + " key space sleep 0.8 keydown Right sleep 0.3 keyup Right sleep 0.2");
  ASSERT_EQ(Xdotool("windowclose " + std::to_string(w)), 0);
  ASSERT_EQ(game.Wait(3000ms), 0) << game.Stderr();
  const std::string end = Slurp(state);
  ASSERT_NE(end.find("\"mode\":1"), std::string::npos) << end;
  EXPECT_EQ(SimulatedEnd(Slurp(recording)), end) << Slurp(recording);
  std::remove(recording.c_str());
  std::remove(state.c_str());
}

TEST(RecordInTheWindow, AFullDiskSaysSoOnceAndTheGameGoesOn) {
  X x;
  ASSERT_NE(x.d(), nullptr) << "no X server";
  Game game({}, {"--record", "/dev/full"});
  const Window w = x.FindGame();
  ASSERT_NE(w, 0u) << game.Stderr();
  Xdotool(Focus(w) + " key space");
  const std::string said =
      "mothership: the recording stopped because /dev/full could not be written (No space left on device); "
      "the game goes on without it.\n";
  EXPECT_TRUE(Eventually([&] { return game.Stderr() == said; })) << game.Stderr();
  EXPECT_TRUE(x.GroundStrip(w));
  Xdotool(Focus(w) + " key Right sleep 1.2");
  EXPECT_EQ(game.Stderr(), said);
  x.Close(w);
  EXPECT_EQ(game.Wait(3000ms), 0) << game.Stderr();
}

// Refused before any window opens: there is no display to open one on.
TEST(RecordAndReplayOptions, BadFilesAreRefusedWithOneSentenceBeforeAnyWindow) {
  const std::string bad = Temp("bad.sim"), folder = Temp("folder");
  std::ofstream(bad) << "tick 3\nbogus\n";
  std::system(("mkdir -p " + folder).c_str());
  const struct {
    std::vector<std::string> args;
    int status;
    std::string said;
  } cases[] = {
      {{"--replay", "/nonexistent.sim"}, 2,
       "mothership: cannot replay /nonexistent.sim (No such file or directory); name a recording made with --record.\n"},
      {{"--replay", folder}, 2,
       "mothership: cannot replay " + folder + " (Is a directory); name a recording made with --record.\n"},
      {{"--replay=" + bad}, 2,
       "mothership: cannot replay " + bad +
           ", line 2: unknown command 'bogus'; mothership-sim --help lists what a recording may hold.\n"},
      {{"--record", "/nonexistent-dir/game.sim"}, 1,
       "mothership: cannot record to /nonexistent-dir/game.sim (No such file or directory); name a file in a "
       "folder you may write to.\n"},
      {{"--record"}, 2, "mothership: --record needs a file name, as in --record game.sim.\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.back());
    Game game({"DISPLAY=", "WAYLAND_DISPLAY="}, c.args);
    EXPECT_EQ(game.Wait(5000ms), c.status);
    EXPECT_EQ(game.Stderr(), c.said);
  }
  std::remove(bad.c_str());
  std::system(("rmdir " + folder).c_str());
}

}  // namespace
