// The game's command line, the same on every platform: --scale, --record,
// --replay, --help, --version.
#pragma once

#include <string>
#include <vector>

namespace ms {

struct Options {
  enum class Action { Run, Help, Version, Error };
  Action action = Action::Run;
  int scale = 0;        // 0: the backend's default
  bool fullscreen = false;
  std::string record;   // write the session here; empty: no recording
  std::string replay;   // play this recording back first; empty: none
  std::string message;  // the usage, the version line or one sentence saying what is wrong
  int status = 0;       // the exit status for anything but Run
};

// args without the program's name; env_scale is MOTHERSHIP_SCALE, or null.
Options ParseOptions(const std::vector<std::string>& args, const char* env_scale, const char* version);

}  // namespace ms
