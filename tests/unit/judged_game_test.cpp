/*
 * Checks JudgeGame against games a bot plays: a recording is scored by replaying it, whatever
 * score its comments claim. Input that goes on after the first GAME OVER box is cut there and
 * marked as padding. Malformed or over-long recordings are refused with a one-line error naming
 * the line. LinesOf and Joined turn a recording into lines and back, so tests can edit it line by
 * line, and SimulatorsBox runs the same script through the Simulator for comparison.
 */
#include "script/judged_game.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "sim/simulator.h"
#include "tests/harness/bot_game.h"

namespace ms {
namespace {

// getline drops each newline and keeps a last line that has none; text ending in "\n" yields no
// trailing empty line.
std::vector<std::string> LinesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Every line gets a "\n", the last included, so Joined(LinesOf(t)) equals t when t ends in a
// newline; the tests compare game.text with bot.recording on that basis.
std::string Joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

// The box's line as the simulator prints it, for the same game.
std::string SimulatorsBox(const std::string& script) {
  // Only standard output is returned; err is shown only when the run fails.
  std::ostringstream out, err;
  std::istringstream in(script);
  Simulator sim(out);
  EXPECT_EQ(sim.Run(in, err), 0) << err.str();
  return out.str();
}

TEST(JudgedGame, AGameIsScoredByItsReplayAndNeverByWhatItClaims) {
  // SCOPED_TRACE(seed) names the seed that fails.
  for (const std::uint64_t seed : {1u, 9u, 17u}) {
    SCOPED_TRACE(seed);
    const harness::BotGame bot = harness::PlayBotGame(seed);
    JudgedGame game;
    std::string error;
    ASSERT_TRUE(JudgeGame(bot.recording, GameLimits{}, game, error)) << error;
    EXPECT_FALSE(game.padded);
    EXPECT_EQ(game.score, bot.score);
    EXPECT_EQ(game.seed, seed);
    EXPECT_EQ(game.text, bot.recording);
    // The simulator prints exactly one line for the game: the box with the bot's own score.
    EXPECT_EQ(SimulatorsBox(bot.recording),
              "{\"msgbox\":{\"caption\":\"GAME OVER\",\"text\":\"SCORE " + std::to_string(bot.score) + "\"}}\n");

    // A comment claiming more changes nothing.
    std::string claimed = bot.recording;
    // rfind finds the last "SCORE ", in the box comment at the end; everything from there is
    // replaced, so the comment claims 99.
    claimed.replace(claimed.rfind("SCORE "), std::string::npos, "SCORE 99\n");
    ASSERT_TRUE(JudgeGame(claimed, GameLimits{}, game, error)) << error;
    EXPECT_EQ(game.score, bot.score);
  }
}

// A session goes on after its first box: the game is cut there, the rest
// named by its line, and the cut game judged again has nothing left over.
TEST(JudgedGame, WhatFollowsTheBoxIsPaddingAndTheGameIsCutBeforeIt) {
  const harness::BotGame bot = harness::PlayBotGame(3);
  std::vector<std::string> lines = LinesOf(bot.recording);
  // With N lines, the box comment is line N (1-based), so the first appended line is N + 1.
  const int box_comment = static_cast<int>(lines.size());  // 1-based: the last line
  std::vector<std::string> session = lines;
  session.insert(session.end(), {"seed 77", "tick 50", "# a comment"});
  JudgedGame game;
  std::string error;
  ASSERT_TRUE(JudgeGame(Joined(session), GameLimits{}, game, error)) << error;
  EXPECT_TRUE(game.padded);
  EXPECT_EQ(game.padding_line, box_comment + 1);
  EXPECT_EQ(game.text, bot.recording);

  // Ticks run on past the box within its own line: cut to the box.
  std::vector<std::string> longer = lines;
  // The line before the box comment is the last tick. Appending "00" turns, say, "tick 7" into
  // "tick 700", so the box comes up inside that line, which becomes the padding line. The cut text
  // keeps it but drops the old comment.
  const std::string last_tick = longer[longer.size() - 2];
  ASSERT_EQ(last_tick.rfind("tick ", 0), 0u) << last_tick;
  longer[longer.size() - 2] = last_tick + "00";
  ASSERT_TRUE(JudgeGame(Joined(longer), GameLimits{}, game, error)) << error;
  EXPECT_TRUE(game.padded);
  EXPECT_EQ(game.padding_line, box_comment - 1);
  EXPECT_EQ(game.text, Joined(std::vector<std::string>(lines.begin(), lines.end() - 1)));
  JudgedGame again;
  // Judging the cut text again finds no padding and the same score.
  ASSERT_TRUE(JudgeGame(game.text, GameLimits{}, again, error)) << error;
  EXPECT_FALSE(again.padded);
  EXPECT_EQ(again.score, bot.score);
}

TEST(JudgedGame, ARecordingThatIsNotOneWholeGameIsRefusedWithItsLine) {
  const std::vector<std::string> lines = LinesOf(harness::PlayBotGame(5).recording);
  // These asserts fix the layout: index 0 is a header, 1 the rules, 2 the seed. An edit at 0-based
  // index i is reported as "line i + 1".
  ASSERT_EQ(lines[1], "rules 1");
  ASSERT_EQ(lines[2], "seed 5");
  const auto with = [&](int at, const std::string& line) {
    std::vector<std::string> out = lines;
    out.insert(out.begin() + at, line);
    return Joined(out);
  };
  const auto without = [&](int at) {
    std::vector<std::string> out = lines;
    out.erase(out.begin() + at);
    return Joined(out);
  };
  // Limiting the game to 100 periods makes the untouched recording too long.
  GameLimits short_game;
  short_game.max_periods = 100;
  const struct {
    const char* name;
    std::string text;
    GameLimits limits;
    std::string error;
  } cases[] = {
      {"no rules", without(1), {}, "line 2: a game starts with its rules line, then its seed"},
      {"other rules", with(1, "rules 2") , {}, "line 2: rules: this game plays rules 1, not '2'"},
      {"no seed", without(2), {}, "line 3: a game's second line is its seed"},
      {"its own draws", with(3, "rand 0.5"), {}, "line 4: rand: a game takes its draws from its seed"},
      {"a second seed", with(5, "seed 6"), {}, "line 6: seed: a game has one seed"},
      {"a snapshot", with(4, "shot /tmp/x.png"), {}, "line 5: only keys and periods belong to a game"},
      {"a timer not running", with(3, "timer 3"), {}, "line 4: timer: Timer3 is not running"},
      {"stops before its box", Joined({lines.begin(), lines.end() - 2}), {},
       "the recording stops before its GAME OVER box"},
      {"endless ticks", with(3, "tick 1000000000"), {}, "line 4: the game runs past 230400 periods"},
      {"longer than the limit", Joined(lines), short_game, "the game runs past 100 periods"},
      {"nothing at all", "", {}, "the recording stops before its GAME OVER box"},
      {"not a script", "\x01\x02garbage\n", {}, "line 1: unknown command"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    JudgedGame game;
    std::string error;
    EXPECT_FALSE(JudgeGame(c.text, c.limits, game, error));
    EXPECT_NE(error.find(c.error), std::string::npos) << error;
    // Every refusal is one sentence with no line break.
    EXPECT_EQ(error.find('\n'), std::string::npos) << error;
  }
}

}  // namespace
}  // namespace ms
