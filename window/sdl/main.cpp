// The game in its window.
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "game/Form1.h"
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
  const int scale = options.scale ? options.scale : 1;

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
