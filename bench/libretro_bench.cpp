// What the libretro core costs a frontend, through its own API (dlopen):
// one retro_run in play, and saving and loading the game, which run-ahead
// and rewind do several times a frame. A frame lasts 15.6 ms.
// Usage: libretro_bench CORE [benchmark options]
#include <benchmark/benchmark.h>
#include <dlfcn.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "libretro.h"

namespace {

// The core's entry points, each filled from dlsym by Bind in main; main binds all of them before
// any benchmark calls one.
struct Api {
  void (*set_environment)(retro_environment_t);
  void (*set_video)(retro_video_refresh_t);
  void (*set_audio_batch)(retro_audio_sample_batch_t);
  void (*set_poll)(retro_input_poll_t);
  void (*set_state)(retro_input_state_t);
  void (*init)();
  bool (*load_game)(const retro_game_info*);
  void (*run)();
  size_t (*serialize_size)();
  bool (*serialize)(void*, size_t);
  bool (*unserialize)(const void*, size_t);
} api;

// Joypad bits indexed by libretro button id and read by Input: the benchmarks set them before each
// api.run.
unsigned buttons = 0;
// Adds up the first pixel of every frame shown, and is passed to DoNotOptimize so that Video's
// read stays part of the measured work.
std::uint32_t seen = 0;

// Accepts whatever pixel format is set, allows duped frames, and answers every variable asked for
// with "3"; every other command is refused.
bool Environment(unsigned cmd, void* data) {
  switch (cmd) {
    case RETRO_ENVIRONMENT_SET_PIXEL_FORMAT: return true;
    case RETRO_ENVIRONMENT_GET_CAN_DUPE: *static_cast<bool*>(data) = true; return true;
    case RETRO_ENVIRONMENT_GET_VARIABLE: static_cast<retro_variable*>(data)->value = "3"; return true;
    default: return false;
  }
}
// A null frame is a dupe and is skipped; only the first four bytes of a frame are read.
void Video(const void* data, unsigned, unsigned, size_t) {
  if (data) seen += *static_cast<const std::uint32_t*>(data);
}
// Reports every frame as played, so the core never waits on audio.
size_t Audio(const std::int16_t*, size_t frames) { return frames; }
void Poll() {}
// Port and device are ignored. For example, with buttons = 1 << RETRO_DEVICE_ID_JOYPAD_START, a
// query for that id returns 1 and all others return 0.
std::int16_t Input(unsigned, unsigned, unsigned, unsigned id) { return (buttons >> id) & 1; }

// A game in play: started, descended, falling towards the ground; its state.
std::vector<std::uint8_t> InPlay() {
  // Start is held for one frame only, then released for 60 frames, before the state is taken.
  buttons = 1u << RETRO_DEVICE_ID_JOYPAD_START;
  api.run();
  buttons = 0;
  for (int k = 0; k < 60; ++k) api.run();
  std::vector<std::uint8_t> state(api.serialize_size());
  api.serialize(state.data(), state.size());
  return state;
}

void BM_RetroRun(benchmark::State& state) {
  const std::vector<std::uint8_t> start = InPlay();
  int frames = 0;
  for (auto _ : state) {
    // Thrust on and off, and back to the same moment every 200 frames so
    // that the game stays in play.
    buttons = (frames / 20) % 2 ? 1u << RETRO_DEVICE_ID_JOYPAD_B : 0;
    api.run();
    // Thrust flips every 20 frames, so the 200-frame cycle holds five on-and-off pairs and begins
    // each cycle released. The cost of unserialize is counted once per cycle.
    if (++frames == 200) {
      frames = 0;
      api.unserialize(start.data(), start.size());
    }
  }
  benchmark::DoNotOptimize(seen);
}
BENCHMARK(BM_RetroRun);

void BM_Serialize(benchmark::State& state) {
  // The returned state is not needed; the call only brings the core into play, so the state being
  // saved is a mid-game one.
  InPlay();
  std::vector<std::uint8_t> buf(api.serialize_size());
  for (auto _ : state) benchmark::DoNotOptimize(api.serialize(buf.data(), buf.size()));
  // Bytes per second: the number of iterations times the state size.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * buf.size()));
}
BENCHMARK(BM_Serialize);

void BM_Unserialize(benchmark::State& state) {
  const std::vector<std::uint8_t> start = InPlay();
  for (auto _ : state) benchmark::DoNotOptimize(api.unserialize(start.data(), start.size()));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * start.size()));
}
BENCHMARK(BM_Unserialize);

template <class F>
bool Bind(void* lib, F& f, const char* name) {
  f = reinterpret_cast<F>(dlsym(lib, name));
  if (!f) std::fprintf(stderr, "libretro_bench: the core has no %s.\n", name);
  return f != nullptr;
}

}  // namespace

int main(int argc, char** argv) {
  // Removes benchmark flags from argv, so only the program and CORE should remain.
  benchmark::Initialize(&argc, argv);
  if (argc != 2) {
    std::fprintf(stderr, "usage: libretro_bench CORE [benchmark options]\n");
    return 2;
  }
  void* lib = dlopen(argv[1], RTLD_NOW);
  if (!lib) {
    std::fprintf(stderr, "libretro_bench: cannot load %s: %s.\n", argv[1], dlerror());
    return 1;
  }
  // Stops at the first missing symbol, which Bind has already reported.
  if (!Bind(lib, api.set_environment, "retro_set_environment") || !Bind(lib, api.set_video, "retro_set_video_refresh") ||
      !Bind(lib, api.set_audio_batch, "retro_set_audio_sample_batch") || !Bind(lib, api.set_poll, "retro_set_input_poll") ||
      !Bind(lib, api.set_state, "retro_set_input_state") || !Bind(lib, api.init, "retro_init") ||
      !Bind(lib, api.load_game, "retro_load_game") || !Bind(lib, api.run, "retro_run") ||
      !Bind(lib, api.serialize_size, "retro_serialize_size") || !Bind(lib, api.serialize, "retro_serialize") ||
      !Bind(lib, api.unserialize, "retro_unserialize")) {
    return 1;
  }
  api.set_environment(Environment);
  api.set_video(Video);
  api.set_audio_batch(Audio);
  api.set_poll(Poll);
  api.set_state(Input);
  api.init();
  // Loads with no content; callbacks are set before init.
  if (!api.load_game(nullptr)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  return 0;
}
