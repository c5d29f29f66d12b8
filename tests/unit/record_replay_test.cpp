// Recording and replay in the shared window run time, on a clock the test
// moves: what the window records, the simulator must replay to the same
// state, and the window must replay in the same time.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "runtime/live_runtime.h"
#include "script/recorder.h"
#include "script/recording.h"
#include "script/replay.h"
#include "script/state.h"
#include "sim/simulator.h"
#include "tests/unit/fake_window.h"

namespace ms {
namespace {

constexpr std::int64_t kPeriod = kTickNanoseconds;
constexpr int kLeft = 37, kRight = 39, kZ = 90, kSpace = 32;

// The game in a window whose loop runs on the test's clock.
struct Session {
  test::FakeWindow w;
  Form1 f{w};
  std::unique_ptr<Recorder> recorder;
  Session() {
    w.now = 5'000'000'000;
    w.box_lasts = 2'000'000'000 + kPeriod / 2;  // the player reads it, then OK
    f.Form_Load();
  }

  bool Record(const std::string& path, std::string& error) {
    recorder = std::make_unique<Recorder>([](const std::string&) {});
    if (!recorder->Open(path, "test", w.last_seed(), w.now, error)) return false;
    w.Listen(*recorder);
    return true;
  }

  // What the backend's loop does for this long: wait for what falls due, run it.
  void Run(std::int64_t span) {
    const std::int64_t end = w.now + span;
    for (;;) {
      const auto wait = w.UntilNextTick();
      if (!wait || w.now + *wait > end) break;
      w.now += std::max<std::int64_t>(*wait, 0);
      w.RunDueTick(f);
    }
    w.now = std::max(w.now, end);
  }
  void Periods(int n) { Run(n * kPeriod); }
  void Down(int key) { w.KeyDown(f, key, 0); }
  void Up(int key) { w.KeyUp(f, key, 0); }
  bool Running(TimerId t) const { return w.Interval(t) != 0; }
  std::string State() const { return StateJson(f, w); }
};

std::string Slurp(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

unsigned long long TicksIn(const std::string& script) {
  std::istringstream in(script);
  std::string word;
  unsigned long long total = 0, n = 0;
  while (in >> word) {
    if (word == "tick" && in >> n) total += n;
  }
  return total;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// A game with everything a recording has to get right: a wait on the title
// card, enemies wrapping into random rows, a pick-up, a delivery and a
// collision in the same tick, so that the box comes up while the ascent's
// timer keeps its own phase behind the title card; ticks dropped under the
// box; a key that starts the descent's timer beside it, out of phase; and a
// stall that skips ticks.
TEST(Recording, WhatTheWindowRecordsReplaysToTheSameStateInTheSimulatorAndTheWindow) {
  const std::string path = testing::TempDir() + "/mothership-recording-test.sim";
  auto live = std::make_unique<Session>();
  std::string error;
  ASSERT_TRUE(live->Record(path, error)) << error;
  const std::int64_t recorded_from = live->w.now;

  live->Periods(40);
  live->Down(kSpace);
  live->Up(kSpace);
  live->Periods(33 + 232);  // descent, then straight down onto the person
  EXPECT_EQ(live->f.carry, 1);
  // Flushed every second: what has run so far is in the file, but for the last second.
  EXPECT_GE(TicksIn(Slurp(path)), 40u + 265u - 64u);

  live->Down(kZ);
  live->Periods(2);
  live->Down(kRight);
  live->Periods(4);
  live->Up(kRight);
  live->Periods(300);  // up to the ceiling beside the doorway, enemy 0 now in its upper row
  live->Down(kLeft);
  live->Periods(3);
  live->Up(kZ);
  live->Periods(1);
  ASSERT_EQ(live->w.boxes, std::vector<std::string>{"GAME OVER|SCORE 1"});
  ASSERT_TRUE(live->Running(TimerId::Timer3));

  live->Down(kSpace);  // before the ascent's next tick
  live->Up(kSpace);
  EXPECT_TRUE(live->Running(TimerId::Timer2));
  EXPECT_TRUE(live->Running(TimerId::Timer3));
  live->Periods(40);
  live->w.now += 3 * kPeriod + kPeriod / 2;  // the window was held up
  live->Periods(20);
  live->Up(kLeft);
  live->Down(kRight);
  live->Periods(10);
  live->Up(kRight);
  const std::string end = live->State();
  const std::int64_t recorded_for = live->w.now - recorded_from;
  live.reset();  // the window closes: the rest is written

  const std::string script = Slurp(path);
  EXPECT_EQ(script.rfind("# mothership test, recorded ", 0), 0u) << script;
  EXPECT_NE(script.find("\ntimer 3\n"), std::string::npos) << script;
  // The draws follow from the seeds: the first game's, and the one the
  // reset after the box took.
  EXPECT_EQ(script.find("\nrand "), std::string::npos) << script;
  EXPECT_NE(script.find("\nrules 1\nseed "), std::string::npos) << script;
  EXPECT_NE(script.find("# GAME OVER: SCORE 1\nseed "), std::string::npos) << script;

  {
    std::ostringstream out, err;
    std::istringstream in(script + "state\n");
    Simulator sim(out);
    ASSERT_EQ(sim.Run(in, err), 0) << err.str();
    const std::vector<std::string> lines = Lines(out.str());
    ASSERT_EQ(lines.size(), 2u) << out.str();
    EXPECT_EQ(lines[0], R"({"msgbox":{"caption":"GAME OVER","text":"SCORE 1"}})");
    EXPECT_EQ(lines[1], end);
  }

  // Replayed in the window, and recorded again on the way with what the
  // player does after it.
  std::vector<Step> steps;
  ASSERT_TRUE(ReadRecording(path, steps, error)) << error;
  const std::string again = path + ".again";
  auto replaying = std::make_unique<Session>();
  Session& replay = *replaying;
  ASSERT_TRUE(replay.Record(again, error)) << error;
  replay.w.Replay(std::make_unique<Replay>(std::move(steps)));
  const std::int64_t replay_from = replay.w.now;
  bool pressed = false;
  while (replay.w.replaying()) {
    const auto wait = replay.w.UntilNextTick();
    ASSERT_TRUE(wait.has_value());
    replay.w.now += std::max<std::int64_t>(*wait, 0);
    replay.w.RunDueTick(replay.f);
    if (!pressed && replay.w.now - replay_from > 3'000'000'000) {
      replay.Down(kLeft);  // while the craft falls towards the person: the keyboard has no say yet
      pressed = true;
    }
    ASSERT_LT(replay.w.now - replay_from, 60'000'000'000);
  }
  EXPECT_EQ(replay.w.boxes, std::vector<std::string>{"GAME OVER|SCORE 1"});
  EXPECT_EQ(replay.State(), end);
  // In real time, box included; only the stall's skipped periods are not in the recording.
  EXPECT_NEAR(static_cast<double>(replay.w.now - replay_from), static_cast<double>(recorded_for), 5.0 * kPeriod);

  replay.Down(kLeft);  // from here the player carries on
  replay.Periods(1);
  EXPECT_EQ(replay.f.dx, -5);
  const std::string carried_on = replay.State();
  replaying.reset();
  {
    std::ostringstream out, err;
    std::istringstream in(Slurp(again) + "state\n");
    Simulator sim(out);
    ASSERT_EQ(sim.Run(in, err), 0) << err.str();
    const std::vector<std::string> lines = Lines(out.str());
    ASSERT_EQ(lines.size(), 2u) << out.str();
    EXPECT_EQ(lines[1], carried_on);
  }
  std::remove(path.c_str());
  std::remove(again.c_str());
}

// A key released where the window cannot see it: losing the keyboard
// releases every held key through the key path, so the rules and the
// recording both see the release, and a key never released stays released.
TEST(Recording, LosingTheKeyboardReleasesHeldKeysAndTheRecordingHoldsIt) {
  const std::string path = testing::TempDir() + "/mothership-focus-test.sim";
  auto s = std::make_unique<Session>();
  std::string error;
  ASSERT_TRUE(s->Record(path, error)) << error;
  s->Down(kSpace);
  s->Up(kSpace);
  s->Periods(34);
  s->Down(kZ);
  s->Down(kLeft);
  s->Periods(2);
  EXPECT_TRUE(s->w.scene().fire_visible);
  s->w.FocusLost(s->f);
  EXPECT_EQ(s->f.dy, 1);
  EXPECT_EQ(s->f.dx, 0);
  EXPECT_FALSE(s->w.scene().fire_visible);
  s->w.FocusLost(s->f);  // nothing is held any more
  s->Periods(2);
  const std::string end = s->State();
  s.reset();

  const std::string script = Slurp(path);
  const std::vector<std::string> lines = Lines(script);
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "up 90"), 1) << script;
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "up 37"), 1) << script;
  std::ostringstream out, err;
  std::istringstream in(script + "state\n");
  Simulator sim(out);
  ASSERT_EQ(sim.Run(in, err), 0) << err.str();
  EXPECT_EQ(out.str(), end + "\n");
  std::remove(path.c_str());
}

#if !defined(_WIN32)  // /dev/full stands in for a full disk
TEST(Recording, AFullDiskStopsTheRecordingOnceAndNothingElse) {
  std::vector<std::string> complaints;
  Recorder recorder([&](const std::string& sentence) { complaints.push_back(sentence); });
  std::string error;
  ASSERT_TRUE(recorder.Open("/dev/full", "test", 0, 0, error)) << error;
  recorder.Key(true, kSpace, 0);
  recorder.Tick(TimerId::Timer2, true, 0, 0);
  ASSERT_TRUE(recorder.FlushDue().has_value());
  recorder.Flush(1'000'000'000);
  EXPECT_FALSE(recorder.on());
  recorder.Key(false, kSpace, 2'000'000'000);
  recorder.Flush(3'000'000'000);
  EXPECT_FALSE(recorder.FlushDue().has_value());
  ASSERT_EQ(complaints.size(), 1u);
  EXPECT_EQ(complaints[0],
            "the recording stopped because /dev/full could not be written (No space left on device); "
            "the game goes on without it.");
}
#endif  // !_WIN32

}  // namespace
}  // namespace ms
