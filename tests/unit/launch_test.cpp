// The one launch every platform's main goes through, on a platform whose
// window is a loop on the test's clock: options, what the game says and
// its status, a recording replayed to the simulator's state and recorded again.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "app/launch.h"
#include "sim/simulator.h"
#include "tests/unit/fake_window.h"

namespace ms {
namespace {

// Settings kept in memory, readable or not, writable or not.
struct MemoryStore final : SettingsStore {
  std::optional<std::string> text;
  bool readable = true, writable = true;
  mutable int reads = 0;
  int writes = 0;
  std::string Where() const override { return "/home/player/.config/mothership/settings.txt"; }
  bool Read(std::optional<std::string>& out, std::string& why) const override {
    ++reads;
    why = "Permission denied";
    if (readable) out = text;
    return readable;
  }
  bool Replace(const std::string& in, std::string& why) override {
    ++writes;
    why = "Read-only file system";
    if (writable) text = in;
    return writable;
  }
};

class TestPlatform final : public test::FakeWindow, public Platform {
 public:
  TestPlatform() {
    now = 7'000'000'000;
    seed = 5;
    box_lasts = 1'500'000'000;
  }
  MemoryStore* store = nullptr;
  bool ran_fullscreen = false;
  std::optional<WindowLook> closed_as;  // none: as it opened, no scale chosen
  std::map<std::string, std::string> env;
  std::string said, complaints;
  int ran_at_scale = -1;
  std::int64_t play_on = 0;  // how long the player goes on after a replay

  LiveRuntime& runtime() override { return *this; }
  // The loop every backend runs: wait for what falls due, run it.
  int Run(FormEvents& form, TextRasterizer& text, int scale, bool fullscreen) override {
    ran_at_scale = scale;
    ran_fullscreen = fullscreen;
    if (!closed_as) closed_as = WindowLook{0, fullscreen};
    SetText(text);
    PresentIfDirty();
    while (replaying()) {
      const auto wait = UntilNextTick();
      if (!wait) break;
      now += std::max<std::int64_t>(*wait, 0);
      RunDueTick(form);
      PresentIfDirty();
    }
    const std::int64_t end = now + play_on;
    if (play_on > 0) KeyDown(form, 39, 0);
    for (auto wait = UntilNextTick(); wait && now + *wait <= end; wait = UntilNextTick()) {
      now += std::max<std::int64_t>(*wait, 0);
      RunDueTick(form);
    }
    return 0;
  }
  void Say(const std::string& text) override { said += text; }
  void Complain(const std::string& sentence) override { complaints += sentence + "\n"; }
  SettingsStore* settings() override { return store; }
  std::optional<WindowLook> LookAtClose() const override { return closed_as; }
  std::optional<std::string> Environment(const char* name) const override {
    const auto it = env.find(name);
    if (it == env.end()) return std::nullopt;
    return it->second;
  }
};

std::string Temp(const std::string& name) { return testing::TempDir() + "/mothership-launch-" + name; }

std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

std::string Write(const std::string& name, const std::string& text) {
  const std::string path = Temp(name);
  std::ofstream(path, std::ios::binary) << text;
  return path;
}

// The simulator's output for a script, with one `state` at its end.
std::string SimulatedState(const std::string& script) {
  std::ostringstream out, err;
  std::istringstream in(script + "\nstate\n");
  Simulator sim(out);
  EXPECT_EQ(sim.Run(in, err), 0) << err.str();
  const std::string trace = out.str();
  return trace.substr(trace.rfind('\n', trace.size() - 2) + 1);
}

TEST(Launch, OptionsAndBadInputEndWithOneSentenceAndTheirStatus) {
  const std::string bad = Write("bad.sim", "down 32\ntick 5\ntimer 3\n");
  const struct {
    std::vector<std::string> args;
    std::map<std::string, std::string> env;
    int status;
    std::string said, complaint;
  } cases[] = {
      {{"--version"}, {}, 0, "mothership 1.0.0\n", ""},
      {{"--scale", "9"}, {}, 2, "", "--scale must be a whole number from 1 to 8, not '9'.\n"},
      {{}, {{"MOTHERSHIP_SCALE", "0"}}, 2, "", "MOTHERSHIP_SCALE must be a whole number from 1 to 8, not '0'.\n"},
      {{"--fly"}, {}, 2, "", "unknown option '--fly'; see mothership --help.\n"},
      {{"--replay", bad}, {}, 2, "",
       "cannot replay " + bad + ", line 3: timer: Timer3 is not running; mothership-sim --help lists what a "
       "recording may hold.\n"},
      {{"--replay", Temp("missing.sim")}, {}, 2, "",
       "cannot replay " + Temp("missing.sim") + " (No such file or directory); name a recording made with --record.\n"},
      {{"--seed", "-1"}, {}, 2, "", "--seed must be a whole number from 0 to 18446744073709551615, not '-1'.\n"},
      {{"--seed=18446744073709551616"}, {}, 2, "",
       "--seed must be a whole number from 0 to 18446744073709551615, not '18446744073709551616'.\n"},
      {{"--seed", "7", "--replay", bad}, {}, 2, "",
       "--seed and --replay cannot go together, as a recording brings its own seeds; leave out --seed.\n"},
      {{"--record", Temp("no-such-folder/game.sim")}, {}, 1, "",
       "cannot record to " + Temp("no-such-folder/game.sim") +
           " (No such file or directory); name a file in a folder you may write to.\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.empty() ? "env" : c.args[0]);
    TestPlatform p;
    p.env = c.env;
    EXPECT_EQ(Main(p, c.args), c.status);
    EXPECT_EQ(p.said, c.said);
    EXPECT_EQ(p.complaints, c.complaint);
    EXPECT_EQ(p.ran_at_scale, -1) << "the window opened";
  }
  TestPlatform help;
  EXPECT_EQ(Main(help, {"--help"}), 0);
  EXPECT_EQ(help.said.rfind("usage: mothership [--scale N]", 0), 0u) << help.said;
}

// One recording with a game over in it: replayed through the launch, the
// window ends in the simulator's final state, writes it where
// MOTHERSHIP_STATE says, and records the replayed game and what follows.
TEST(Launch, ReplayEndsInTheSimulatorsStateAndRecordsWhatFollows) {
  const std::string recording = Slurp(std::string(GOLDEN_DIR) + "/gameover.sim");
  const std::string replay = Write("gameover.sim", recording);
  const std::string state = Temp("state.json");
  const std::string again = Temp("again.sim");
  std::remove(state.c_str());

  TestPlatform p;
  p.env["MOTHERSHIP_STATE"] = state;
  p.env["MOTHERSHIP_SCALE"] = "3";
  ASSERT_EQ(Main(p, {"--replay", replay, "--record", again}), 0) << p.complaints;
  EXPECT_EQ(p.ran_at_scale, 3);
  EXPECT_EQ(p.boxes, std::vector<std::string>{"GAME OVER|SCORE 0"});
  EXPECT_EQ(Slurp(state), SimulatedState(recording));
  EXPECT_EQ(SimulatedState(Slurp(again)), Slurp(state));

  // The player carries on after the replay: the new recording holds that too.
  TestPlatform on;
  on.env["MOTHERSHIP_STATE"] = state;
  on.play_on = 40 * kTickNanoseconds;
  ASSERT_EQ(Main(on, {"--replay", replay, "--record", again}), 0) << on.complaints;
  EXPECT_NE(Slurp(state), SimulatedState(recording));
  EXPECT_EQ(SimulatedState(Slurp(again)), Slurp(state));
}

// A game on a given seed, as a board hands out: the recording names its
// rules and that seed, holds no draws, and the simulator plays it to the
// window's end from the seed alone.
TEST(Launch, ASeedGivenPlaysTheFirstGameOnItAndTheRecordingCarriesIt) {
  const std::string state = Temp("seeded-state.json");
  const std::string path = Temp("seeded.sim");
  TestPlatform p;
  p.env["MOTHERSHIP_STATE"] = state;
  p.play_on = 400 * kTickNanoseconds;
  ASSERT_EQ(Main(p, {"--seed", "18446744073709551615", "--record", path}), 0) << p.complaints;
  const std::string recording = Slurp(path);
  EXPECT_NE(recording.find("\nrules 1\nseed 18446744073709551615\n"), std::string::npos) << recording;
  EXPECT_EQ(recording.find("rand"), std::string::npos) << recording;
  EXPECT_EQ(SimulatedState(recording), Slurp(state));
}

// The window's look kept between runs: chosen by the command line, the
// file or neither; saved as the window closed; never read by a recording or
// a replay; a file that cannot be read or saved says so once and stops nothing.
TEST(Launch, TheWindowStartsAsItWasLeft) {
  const std::string replay = Write("gameover-settings.sim", Slurp(std::string(GOLDEN_DIR) + "/gameover.sim"));
  const std::string record = Temp("settings-record.sim");
  const struct {
    const char* name;
    std::optional<std::string> file;
    std::vector<std::string> args;
    std::map<std::string, std::string> env;
    std::optional<WindowLook> closed_as;  // none: as it opened
    bool readable, writable;
    int scale;
    bool fullscreen;
    std::optional<std::string> file_after;
    int reads, writes;
    std::string complaint;
  } cases[] = {
      {"first start", std::nullopt, {}, {}, std::nullopt, true, true, 0, false, std::nullopt, 1, 0, ""},
      {"--fullscreen, kept", std::nullopt, {"--fullscreen"}, {}, std::nullopt, true, true, 0, true,
       "fullscreen = yes\n", 1, 1, ""},
      {"started as left", "scale = 3\nfullscreen = yes\n", {}, {}, std::nullopt, true, true, 3, true,
       "scale = 3\nfullscreen = yes\n", 1, 0, ""},
      {"--windowed, kept", "fullscreen = yes\n", {"--windowed"}, {}, std::nullopt, true, true, 0, false,
       "fullscreen = no\n", 1, 1, ""},
      {"toggled, and a bigger window", "fullscreen = yes\n", {}, {}, WindowLook{4, false}, true, true, 0, true,
       "scale = 4\nfullscreen = no\n", 1, 1, ""},
      {"MOTHERSHIP_SCALE for this run only", "scale = 3\n", {}, {{"MOTHERSHIP_SCALE", "2"}}, std::nullopt, true,
       true, 2, false, "scale = 3\n", 1, 0, ""},
      {"--scale, kept", "scale = 3\n", {"--scale", "2"}, {{"MOTHERSHIP_SCALE", "5"}}, std::nullopt, true, true, 2,
       false, "scale = 2\nfullscreen = no\n", 1, 1, ""},
      {"recording", "fullscreen = yes\n", {"--record", record}, {}, WindowLook{2, false}, true, true, 0, false,
       "fullscreen = yes\n", 0, 0, ""},
      {"replaying", "fullscreen = yes\n", {"--replay", replay, "--scale", "2"}, {}, WindowLook{3, true}, true, true,
       2, false, "fullscreen = yes\n", 0, 0, ""},
      {"damaged", "scale = 2\nfullscreen = sometimes\n", {}, {}, WindowLook{0, true}, true, true, 0, false,
       "scale = 2\nfullscreen = sometimes\n", 1, 0,
       "cannot read the settings in /home/player/.config/mothership/settings.txt, line 2: fullscreen must be yes or "
       "no, not 'sometimes'; playing with the defaults and leaving the file as it is: correct it, or remove it.\n"},
      {"unreadable", "fullscreen = yes\n", {}, {}, WindowLook{0, false}, false, true, 0, false,
       "fullscreen = yes\n", 1, 0,
       "cannot read the settings in /home/player/.config/mothership/settings.txt (Permission denied); playing with "
       "the defaults and leaving the file as it is: make it readable, or remove it.\n"},
      {"unwritable", "scale = 2\n", {"--fullscreen"}, {}, std::nullopt, true, false, 2, true, "scale = 2\n", 1, 1,
       "cannot save the settings to /home/player/.config/mothership/settings.txt (Read-only file system); the next "
       "start will not remember this one: make that folder writable to have them kept.\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryStore store;
    store.text = c.file;
    store.readable = c.readable;
    store.writable = c.writable;
    TestPlatform p;
    p.store = &store;
    p.env = c.env;
    p.closed_as = c.closed_as;
    EXPECT_EQ(Main(p, c.args), 0);
    EXPECT_EQ(p.ran_at_scale, c.scale);
    EXPECT_EQ(p.ran_fullscreen, c.fullscreen);
    EXPECT_EQ(store.reads, c.reads);
    EXPECT_EQ(store.writes, c.writes);
    EXPECT_EQ(p.complaints, c.complaint);
    if (!c.file_after) {
      EXPECT_FALSE(store.text);
      continue;
    }
    // What was saved, read as the next start reads it.
    Settings after, expected;
    std::string error;
    ASSERT_TRUE(store.text);
    if (*store.text == *c.file_after) continue;
    ASSERT_TRUE(ParseSettings(*store.text, after, error)) << error;
    ASSERT_TRUE(ParseSettings(*c.file_after, expected, error)) << error;
    EXPECT_EQ(after.look, expected.look) << *store.text;
  }
}

}  // namespace
}  // namespace ms
