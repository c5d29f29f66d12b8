/*
 * Turns the command line and MOTHERSHIP_SCALE into one Options value: run, print the usage or the
 * version, or fail with a sentence and status 2. Arguments are read left to right. The first
 * error, --help or --version returns at once, so later arguments are never looked at, and an
 * option given twice keeps its last value. The scale from the environment is checked before any
 * argument, so a bad MOTHERSHIP_SCALE fails even alongside --help.
 */
#include "app/options.h"

#include <charconv>

#include "draw/scale.h"

namespace ms {

namespace {

constexpr const char* kUsage = R"(usage: mothership [--scale N] [--fullscreen | --windowed] [--record FILE]
                  [--replay FILE] [--seed N]

Fly the landing craft out of the mothership, pick up the stranded person and
bring them back up under the doorway. Arrows steer, Z thrusts, any key starts.

  --scale N      show every pixel as an N x N block, N from 1 to 8 (default:
                 MOTHERSHIP_SCALE from the environment, else the scale last
                 chosen, else the desktop's own scale)
  --fullscreen   start in fullscreen; Alt+Enter or F11 toggles it at any time
  --windowed     start in a window, even if the game was left in fullscreen
  --record FILE  write the session to FILE as it is played: a script that
                 mothership-sim FILE replays tick for tick
  --replay FILE  play a recording (or any mothership-sim script) back in the
                 window in real time; the keyboard is ignored until it ends,
                 then the game is yours
  --seed N       play the first game on seed N (a whole number), as a score
                 board hands out, instead of a fresh one
  --help         show this and exit
  --version      show the version and exit

Keys for the window, which the game never sees:
  Alt+Enter, F11           fullscreen on and off
  Alt+Plus, Alt+Minus      a bigger or smaller window, one scale at a time

The game remembers whether it was in fullscreen when it closed and the scale
chosen by --scale or those keys, and starts that way next time; --scale,
--fullscreen and --windowed change what it remembers, MOTHERSHIP_SCALE does
not. They are kept in $XDG_CONFIG_HOME/mothership/settings.txt (else
~/.config/mothership/) on Linux, %APPDATA%\mothership\settings.txt on
Windows. With --record or --replay the game neither reads nor changes them.

MOTHERSHIP_STATE=FILE writes the state the game ended in to FILE, as the
simulator's `state` line, when the window closes.
)";

// Every failure is exit status 2 with one sentence, which the caller prints.
Options Fail(std::string sentence) {
  Options o;
  o.action = Options::Action::Error;
  o.message = std::move(sentence);
  o.status = 2;
  return o;
}

Options BadScale(const char* where, const std::string& text) {
  return Fail(std::string(where) + " must be a whole number from 1 to " + std::to_string(kMaxScale) + ", not '" +
              text + "'.");
}

}  // namespace

int ParseScale(const std::string& text) {
  // Only a single digit passes, so '10', '03', ' 3' and '' all give 0, which callers take as
  // invalid.
  if (text.size() != 1 || text[0] < '1' || text[0] > '0' + kMaxScale) return 0;
  return text[0] - '0';
}

Options ParseOptions(const std::vector<std::string>& args, const char* env_scale, const char* version) {
  Options o;
  if (env_scale && *env_scale) {
    o.scale = ParseScale(env_scale);
    // A scale from the environment leaves scale_given false, so it is not remembered; a later
    // --scale replaces it.
    if (!o.scale) return BadScale("MOTHERSHIP_SCALE", env_scale);
  }
  for (size_t n = 0; n < args.size(); ++n) {
    const std::string& arg = args[n];
    if (arg == "--help" || arg == "-h") {
      o.action = Options::Action::Help;
      o.message = kUsage;
      return o;
    }
    if (arg == "--version") {
      o.action = Options::Action::Version;
      o.message = std::string("mothership ") + version + "\n";
      return o;
    }
    if (arg == "--scale" || arg.rfind("--scale=", 0) == 0) {
      // Both '--scale 3' and '--scale=3' are accepted. The bare form as the last argument reads an
      // empty value and fails as a bad scale; substr(8) drops the eight characters of '--scale='.
      const std::string value = arg == "--scale" ? (n + 1 < args.size() ? args[++n] : "") : arg.substr(8);
      o.scale = ParseScale(value);
      if (!o.scale) return BadScale("--scale", value);
      o.scale_given = true;
      continue;
    }
    if (arg == "--fullscreen" || arg == "--windowed") {
      // The last of --fullscreen and --windowed given wins.
      o.fullscreen = arg == "--fullscreen";
      continue;
    }
    if (arg == "--record" || arg == "--replay" || arg.rfind("--record=", 0) == 0 || arg.rfind("--replay=", 0) == 0) {
      // '--record' and '--replay' are both eight characters long. The first eight characters name
      // the option, and a length of exactly eight means the bare form. Otherwise the value starts
      // after the '=' at index 8, so '--replay=a.sim' gives 'a.sim'.
      const std::string option = arg.substr(0, 8);
      const std::string value = arg.size() == 8 ? (n + 1 < args.size() ? args[++n] : "") : arg.substr(9);
      if (value.empty()) return Fail(option + " needs a file name, as in " + option + " game.sim.");
      (option == "--record" ? o.record : o.replay) = value;
      continue;
    }
    if (arg == "--seed" || arg.rfind("--seed=", 0) == 0) {
      const std::string value = arg == "--seed" ? (n + 1 < args.size() ? args[++n] : "") : arg.substr(7);
      std::uint64_t seed = 0;
      const char* end = value.data() + value.size();
      const auto read = std::from_chars(value.data(), end, seed);
      // from_chars reports values past 2^64 - 1 through ec, and ptr != end catches trailing text
      // such as '12x'. The first-character check turns away the empty value and anything that does
      // not start with a digit.
      if (value.empty() || value[0] < '0' || value[0] > '9' || read.ec != std::errc() || read.ptr != end) {
        return Fail("--seed must be a whole number from 0 to 18446744073709551615, not '" + value + "'.");
      }
      o.seed = seed;
      continue;
    }
    return Fail("unknown option '" + arg + "'; see mothership --help.");
  }
  // Checked after the loop, so the order of the two options does not matter.
  if (o.seed && !o.replay.empty()) {
    return Fail("--seed and --replay cannot go together, as a recording brings its own seeds; leave out --seed.");
  }
  return o;
}

}  // namespace ms
