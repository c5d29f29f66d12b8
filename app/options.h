// The game's command line, the same on every platform: --scale,
// --fullscreen, --windowed, --record, --replay, --seed, --help, --version.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace ms {

struct Options {
  enum class Action { Run, Help, Version, Error };
  Action action = Action::Run;
  int scale = 0;        // --scale, else MOTHERSHIP_SCALE; 0: neither, the settings' or the backend's default
  bool scale_given = false;  // by --scale, which is remembered (MOTHERSHIP_SCALE is for one run)
  std::optional<bool> fullscreen;  // --fullscreen or --windowed, the last given; none: neither
  std::string record;   // write the session here; empty: no recording
  std::string replay;   // play this recording back first; empty: none
  std::optional<std::uint64_t> seed;  // the first game's seed; none: a fresh one
  std::string message;  // the usage, the version line or one sentence saying what is wrong
  int status = 0;       // the exit status for anything but Run
};

// args without the program's name; env_scale is MOTHERSHIP_SCALE, or null.
Options ParseOptions(const std::vector<std::string>& args, const char* env_scale, const char* version);

// A scale from 1 to kMaxScale written as a number, or 0 when the text is anything else.
int ParseScale(const std::string& text);

}  // namespace ms
