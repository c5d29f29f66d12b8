// The yardstick for the loop benchmark: the least an SDL2 program can do to
// show a blank 325 x 358 frame 64 times a second. Writes the same timing file
// as the game when MOTHERSHIP_TIMING names one.
#include <SDL.h>

#include <chrono>
#include <cstdio>
#include <thread>
#include <utility>
#include <vector>

namespace {

long long Now() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

}  // namespace

int main(int, char**) {
  if (SDL_Init(SDL_INIT_VIDEO) != 0) return 1;
  // X11's own window surface; SDL2's Wayland has none, and draws one through GL.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, SDL_strcmp(SDL_GetCurrentVideoDriver(), "x11") == 0 ? "0" : "1");
  SDL_Window* w = SDL_CreateWindow("bare loop", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 325, 358, 0);
  if (!w) return 1;
  constexpr long long kPeriod = 15'625'000;
  long long first_frame = 0;
  std::vector<std::pair<long long, long long>> ticks;
  long long due = Now();
  for (bool quit = false; !quit;) {
    SDL_Event e;
    while (SDL_PollEvent(&e)) quit = quit || e.type == SDL_QUIT;
    const long long now = Now();
    ticks.emplace_back(due, now);
    SDL_Surface* s = SDL_GetWindowSurface(w);
    SDL_FillRect(s, nullptr, 0);
    SDL_UpdateWindowSurface(w);
    if (!first_frame) first_frame = Now();
    due += kPeriod;
    std::this_thread::sleep_for(std::chrono::nanoseconds(due - Now()));
  }
  if (const char* file = SDL_getenv("MOTHERSHIP_TIMING")) {
    if (std::FILE* f = std::fopen(file, "w")) {
      std::fprintf(f, "first_frame %lld\n", first_frame);
      for (const auto& [d, fired] : ticks) std::fprintf(f, "tick %lld %lld\n", d, fired);
      std::fclose(f);
    }
  }
  SDL_DestroyWindow(w);
  SDL_Quit();
  return 0;
}
