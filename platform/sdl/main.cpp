// The game in its window, through SDL2.
#include <string>
#include <vector>

#include "app/launch.h"
#include "platform/sdl/sdl_runtime.h"

int main(int argc, char** argv) {
  ms::SdlRuntime window;
  return ms::Main(window, std::vector<std::string>(argv + 1, argv + argc));
}
