// The game in its window.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "game/Form1.h"
#include "tools/recording_file.h"
#include "window/scale.h"
#include "window/sdl/sdl_runtime.h"
#include "window/text.h"

#ifndef MOTHERSHIP_VERSION
#define MOTHERSHIP_VERSION "dev"
#endif

namespace {

constexpr const char* kUsage = R"(usage: mothership [--scale N] [--record FILE] [--replay FILE]

Fly the landing craft out of the mothership, pick up the stranded person and
bring them back up under the doorway. Arrows steer, Z thrusts, any key starts.

  --scale N      show every pixel as an N x N block, N from 1 to 8 (default 1,
                 or MOTHERSHIP_SCALE from the environment)
  --record FILE  write the session to FILE as it is played: a script that
                 mothership-sim FILE replays tick for tick
  --replay FILE  play a recording (or any mothership-sim script) back in the
                 window in real time; the keyboard is ignored until it ends,
                 then the game is yours
  --help         show this and exit
  --version      show the version and exit

MOTHERSHIP_STATE=FILE writes the state the game ended in to FILE, as the
simulator's `state` line, when the window closes.
)";

// A scale from 1 to kMaxScale, or 0 when the text is anything else.
int ParseScale(const char* text) {
  if (!text || std::strlen(text) != 1 || text[0] < '1' || text[0] > '0' + ms::kMaxScale) return 0;
  return text[0] - '0';
}

int BadScale(const char* where, const char* text) {
  std::fprintf(stderr, "mothership: %s must be a whole number from 1 to %d, not '%s'.\n", where, ms::kMaxScale,
               text);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  int scale = 1;
  std::string record, replay;
  if (const char* env = std::getenv("MOTHERSHIP_SCALE"); env && *env) {
    scale = ParseScale(env);
    if (!scale) return BadScale("MOTHERSHIP_SCALE", env);
  }
  for (int n = 1; n < argc; ++n) {
    const std::string arg = argv[n];
    if (arg == "--help" || arg == "-h") {
      std::fputs(kUsage, stdout);
      return 0;
    }
    if (arg == "--version") {
      std::printf("mothership %s\n", MOTHERSHIP_VERSION);
      return 0;
    }
    if (arg == "--scale" || arg.rfind("--scale=", 0) == 0) {
      const char* value = arg == "--scale" ? (n + 1 < argc ? argv[++n] : "") : argv[n] + 8;
      scale = ParseScale(value);
      if (!scale) return BadScale("--scale", value);
      continue;
    }
    if (arg == "--record" || arg == "--replay" || arg.rfind("--record=", 0) == 0 || arg.rfind("--replay=", 0) == 0) {
      const std::string option = arg.substr(0, 8);
      const std::string value = arg.size() == 8 ? (n + 1 < argc ? argv[++n] : "") : arg.substr(9);
      if (value.empty()) {
        std::fprintf(stderr, "mothership: %s needs a file name, as in %s game.sim.\n", option.c_str(), option.c_str());
        return 2;
      }
      (option == "--record" ? record : replay) = value;
      continue;
    }
    std::fprintf(stderr, "mothership: unknown option '%s'; see mothership --help.\n", argv[n]);
    return 2;
  }

  // A recording is read whole, and checked the way the simulator checks it, before anything opens.
  std::vector<ms::Step> steps;
  if (!replay.empty()) {
    std::string error;
    if (!ms::ReadRecording(replay, steps, error)) {
      if (error.rfind("line ", 0) == 0) {
        std::fprintf(stderr,
                     "mothership: cannot replay %s, %s; mothership-sim --help lists what a recording may hold.\n",
                     replay.c_str(), error.c_str());
      } else {
        std::fprintf(stderr, "mothership: cannot replay %s (%s); name a recording made with --record.\n",
                     replay.c_str(), error.c_str());
      }
      return 2;
    }
  }

  ms::SdlRuntime runtime(scale);
  ms::Form1 form(runtime);
  form.Form_Load();  // before the window is first shown, as the load event does
  if (!replay.empty()) runtime.Replay(std::move(steps));

  std::unique_ptr<ms::TextRasterizer> text;
  try {
    text = ms::MakeTextRasterizer(runtime.scene());
  } catch (const ms::FontError& e) {
    std::fprintf(stderr, "mothership: %s\n", e.what());
    return 1;
  }
  if (!record.empty()) {
    std::string error;
    if (!runtime.Record(record, MOTHERSHIP_VERSION, error)) {
      std::fprintf(stderr, "mothership: cannot record to %s (%s); name a file in a folder you may write to.\n",
                   record.c_str(), error.c_str());
      return 1;
    }
  }
  const int status = runtime.Run(form, *text);
  if (const char* state = std::getenv("MOTHERSHIP_STATE"); state && *state && status == 0) {
    if (!ms::WriteState(state, form, runtime)) {
      std::fprintf(stderr, "mothership: cannot write the final state to %s; name a file you may write to.\n", state);
      return 1;
    }
  }
  return status;
}
