// The game in its window.
#include <clocale>
#include <cstdio>
#include <memory>

#include "game/Form1.h"
#include "window/sdl/sdl_runtime.h"
#include "window/sdl/ttf_text.h"

int main() {
  // Lets SDL hand the Japanese caption to X11 in both of its title properties.
  std::setlocale(LC_CTYPE, "");

  ms::SdlRuntime runtime;
  ms::Form1 form(runtime);
  form.Form_Load();  // before the window is first shown, as the load event does

  std::unique_ptr<ms::TtfText> text;
  try {
    text = std::make_unique<ms::TtfText>(runtime.scene());
  } catch (const ms::FontError& e) {
    std::fprintf(stderr, "mothership: %s\n", e.what());
    return 1;
  }
  return runtime.Run(form, *text);
}
