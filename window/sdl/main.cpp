// The game in its window.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "game/Form1.h"
#include "window/scale.h"
#include "window/sdl/sdl_runtime.h"
#include "window/text.h"

#ifndef MOTHERSHIP_VERSION
#define MOTHERSHIP_VERSION "dev"
#endif

namespace {

constexpr const char* kUsage = R"(usage: mothership [--scale N]

Fly the landing craft out of the mothership, pick up the stranded person and
bring them back up under the doorway. Arrows steer, Z thrusts, any key starts.

  --scale N    show every pixel as an N x N block, N from 1 to 8 (default 1,
               or MOTHERSHIP_SCALE from the environment)
  --help       show this and exit
  --version    show the version and exit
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
    std::fprintf(stderr, "mothership: unknown option '%s'; see mothership --help.\n", argv[n]);
    return 2;
  }

  ms::SdlRuntime runtime(scale);
  ms::Form1 form(runtime);
  form.Form_Load();  // before the window is first shown, as the load event does

  std::unique_ptr<ms::TextRasterizer> text;
  try {
    text = ms::MakeTextRasterizer(runtime.scene());
  } catch (const ms::FontError& e) {
    std::fprintf(stderr, "mothership: %s\n", e.what());
    return 1;
  }
  return runtime.Run(form, *text);
}
