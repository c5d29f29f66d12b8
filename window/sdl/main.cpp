// The game in its window.
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "game/Form1.h"
#include "tools/recording_file.h"
#include "window/options.h"
#include "window/sdl/sdl_runtime.h"
#include "window/text.h"

#ifndef MOTHERSHIP_VERSION
#define MOTHERSHIP_VERSION "dev"
#endif

int main(int argc, char** argv) {
  const ms::Options options =
      ms::ParseOptions(std::vector<std::string>(argv + 1, argv + argc), std::getenv("MOTHERSHIP_SCALE"), MOTHERSHIP_VERSION);
  switch (options.action) {
    case ms::Options::Action::Help:
    case ms::Options::Action::Version:
      std::fputs(options.message.c_str(), stdout);
      return options.status;
    case ms::Options::Action::Error:
      std::fprintf(stderr, "mothership: %s\n", options.message.c_str());
      return options.status;
    case ms::Options::Action::Run:
      break;
  }
  // A scale of 0 from the options falls back to 1, so the window size and the presenter never
  // multiply by zero.
  const int scale = options.scale ? options.scale : 1;
  const std::string& record = options.record;
  const std::string& replay = options.replay;

  // A recording is read whole, and checked the way the simulator checks it, before anything opens.
  std::vector<ms::Step> steps;
  if (!replay.empty()) {
    std::string error;
    if (!ms::ReadRecording(replay, steps, error)) {
      // An error that begins with "line " is about what the recording holds, so it points to the
      // simulator's help; any other error asks for a file made with --record.
      if (error.rfind("line ", 0) == 0) {
        std::fprintf(stderr,
                     "mothership: cannot replay %s, %s; mothership-sim --help lists what a recording may hold.\n",
                     replay.c_str(), error.c_str());
      } else {
        std::fprintf(stderr, "mothership: cannot replay %s (%s); name a recording made with --record.\n",
                     replay.c_str(), error.c_str());
      }
      // Status 2 for a recording that cannot be replayed, returned before SDL is started or any
      // window exists.
      return 2;
    }
  }

  ms::SdlRuntime runtime(scale);
  ms::Form1 form(runtime);
  form.Form_Load();  // before the window is first shown, as the load event does
  // The steps are moved in after Form_Load has run, and the local vector is not used again.
  if (!replay.empty()) runtime.Replay(std::move(steps));

  std::unique_ptr<ms::TextRasterizer> text;
  try {
    text = ms::MakeTextRasterizer(runtime.scene());
  } catch (const ms::FontError& e) {
    std::fprintf(stderr, "mothership: %s\n", e.what());
    return 1;
  }
  // The record file is opened only after the font has loaded, so a FontError exits with status 1
  // before any recording is started.
  if (!record.empty()) {
    std::string error;
    if (!runtime.Record(record, MOTHERSHIP_VERSION, error)) {
      std::fprintf(stderr, "mothership: cannot record to %s (%s); name a file in a folder you may write to.\n",
                   record.c_str(), error.c_str());
      return 1;
    }
  }
  const int status = runtime.Run(form, *text);
  // The final state is written only when MOTHERSHIP_STATE is set and non-empty and Run returned 0;
  // a failed write turns that 0 into status 1.
  if (const char* state = std::getenv("MOTHERSHIP_STATE"); state && *state && status == 0) {
    if (!ms::WriteState(state, form, runtime)) {
      std::fprintf(stderr, "mothership: cannot write the final state to %s; name a file you may write to.\n", state);
      return 1;
    }
  }
  return status;
}
