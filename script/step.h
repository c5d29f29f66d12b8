// The step language: one command a line, as the simulator reads it and a
// recording is written. Reading a line and applying a step are here, once,
// for the simulator and every replay alike.
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "runtime/scene_runtime.h"

namespace ms {

// The most periods one `tick` line may ask for.
constexpr std::uint64_t kMaxTicksPerLine = 1'000'000'000;

// The rules this build plays, as a recording's `rules N` line names them:
// raised whenever a recording could play differently, so that a replay of
// older rules is refused instead of ending somewhere the player never went.
constexpr std::uint64_t kRulesVersion = 1;

// What is wrong with a line, as one sentence without its line number.
struct BadLine : std::invalid_argument {
  using std::invalid_argument::invalid_argument;
};

struct Step {
  enum class Kind { rules, seed, rand, down, up, tick, timer, state, shot, boxshot };
  Kind kind = Kind::tick;
  std::uint64_t n = 0;        // the rules, the seed, the key code, the periods, or the timer (1 to 3)
  std::vector<double> draws;  // rand
  std::string file;           // shot, boxshot

  // Whether the game sees it: everything but the rules' version, state and
  // the snapshots, which only the readers answer.
  bool played() const {
    return kind != Kind::rules && kind != Kind::state && kind != Kind::shot && kind != Kind::boxshot;
  }
};

// One line of a script: nothing for a blank line or a comment. Throws BadLine.
std::optional<Step> ParseStep(const std::string& line);

// Applies a step the game sees to the form and its run time, as the
// simulator does: `tick N` runs N periods of virtual time. Throws BadLine
// for a `timer` that is not running.
void Apply(const Step& step, FormEvents& form, SceneRuntime& rt);

// Input as a message shows it: in single quotes, at most 80 characters and
// then "…", with control bytes, DEL and bytes that are not UTF-8 as \xNN and
// a backslash doubled, so the text cannot be cut short or steer a terminal.
std::string Quoted(const std::string& input);

}  // namespace ms
