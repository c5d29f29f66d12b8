// A long run of the libretro core in a frontend of our own, paced in real
// time at the core's frame rate and played by the seeded player through the
// pad: its figures each interval and one line at the end. The pad of every
// frame goes to a file; at the end it is made into a script, replayed by the
// simulator, and must end where the core's MOTHERSHIP_STATE says it did.
// Usage: soak_core [--minutes N] [--seed S] CORE
#include "tests/harness/window.h"  // its pictures and searches; no X server is used

#include <dlfcn.h>

#include <chrono>
#include <cstring>

#include "bench/soak.h"
#include "libretro.h"
#include "tests/harness/core_pad.h"
#include "draw/art.h"
#include "runtime/headless.h"
#include "script/state.h"
#include "script/step.h"
#include "game/Form1.h"

namespace {


std::string g_seed;
unsigned g_buttons = 0;
std::vector<std::uint32_t> g_shown(static_cast<size_t>(ms::kClientWidth) * ms::kClientHeight);

bool RETRO_CALLCONV Environment(unsigned cmd, void* data) {
  switch (cmd) {
    case RETRO_ENVIRONMENT_GET_VARIABLE: {
      auto* var = static_cast<retro_variable*>(data);
      if (std::strcmp(var->key, "mothership_seed") != 0) return false;
      var->value = g_seed.c_str();
      return true;
    }
    case RETRO_ENVIRONMENT_SET_PIXEL_FORMAT:
      return *static_cast<retro_pixel_format*>(data) == RETRO_PIXEL_FORMAT_XRGB8888;
    case RETRO_ENVIRONMENT_GET_CAN_DUPE:
      *static_cast<bool*>(data) = true;
      return true;
    case RETRO_ENVIRONMENT_SET_SUPPORT_NO_GAME:
    case RETRO_ENVIRONMENT_SET_INPUT_DESCRIPTORS:
    case RETRO_ENVIRONMENT_SET_KEYBOARD_CALLBACK:
      return true;
    default:
      return false;
  }
}
void RETRO_CALLCONV Video(const void* data, unsigned width, unsigned height, size_t pitch) {
  if (!data) return;  // a dupe: the last frame stays
  for (unsigned y = 0; y < height; ++y) {
    std::memcpy(&g_shown[y * width], static_cast<const std::uint8_t*>(data) + y * pitch, width * 4);
  }
}
size_t RETRO_CALLCONV Audio(const std::int16_t*, size_t frames) { return frames; }
void RETRO_CALLCONV Poll() {}
std::int16_t RETRO_CALLCONV Input(unsigned port, unsigned device, unsigned, unsigned id) {
  if (port != 0 || device != RETRO_DEVICE_JOYPAD) return 0;
  return static_cast<std::int16_t>((g_buttons >> id) & 1);
}

template <class F>
bool Bind(void* lib, F& f, const char* name) {
  f = reinterpret_cast<F>(dlsym(lib, name));
  return f != nullptr;
}

constexpr unsigned kLeft = harness::kPadLeft, kRight = harness::kPadRight;
constexpr unsigned kThrust = harness::kPadB, kStart = harness::kPadStart;
// A frame's pad is kept as one byte: every button the player presses fits.
static_assert((kLeft | kRight | kThrust | kStart) < 256, "the pads file keeps a byte a frame");

// The pads of every frame as the simulator's script (tests/harness/core_pad.h).
// The simulator runs beside, to know the box.
std::string Replayed(std::uint64_t seed, const std::vector<std::uint8_t>& pads) {
  ms::HeadlessRuntime rt;
  ms::Form1 form(rt);
  bool box = false;
  rt.Seed(0);
  rt.OnMessageBox([&](const std::string&, const std::string&) { box = true; });
  form.Form_Load();
  const auto line = [&](const std::string& l) { ms::Apply(*ms::ParseStep(l), form, rt); };
  line("seed " + std::to_string(seed));
  harness::PadLines pad;
  for (const std::uint8_t buttons : pads) pad.Frame(buttons, box, line);
  return ms::StateJson(form, rt);
}

}  // namespace

int main(int argc, char** argv) {
  double minutes = 60;
  unsigned seed = 1;
  std::string core;
  for (int n = 1; n < argc; ++n) {
    const std::string a = argv[n];
    if (a == "--minutes" && n + 1 < argc) {
      minutes = std::atof(argv[++n]);
    } else if (a == "--seed" && n + 1 < argc) {
      seed = static_cast<unsigned>(std::strtoul(argv[++n], nullptr, 10));
    } else {
      core = a;
    }
  }
  if (core.empty() || !(minutes > 0)) {
    std::fprintf(stderr, "usage: soak_core [--minutes N] [--seed S] CORE\n");
    return 2;
  }
  soak::Run run;
  run.platform = "core";
  run.minutes = minutes;
  g_seed = std::to_string(seed);

  void* lib = dlopen(core.c_str(), RTLD_NOW | RTLD_LOCAL);
  void (*set_environment)(retro_environment_t) = nullptr;
  void (*set_video)(retro_video_refresh_t) = nullptr;
  void (*set_audio)(retro_audio_sample_batch_t) = nullptr;
  void (*set_poll)(retro_input_poll_t) = nullptr;
  void (*set_input)(retro_input_state_t) = nullptr;
  void (*init)() = nullptr;
  void (*deinit)() = nullptr;
  bool (*load)(const retro_game_info*) = nullptr;
  void (*unload)() = nullptr;
  void (*run_frame)() = nullptr;
  void (*av_info)(retro_system_av_info*) = nullptr;
  if (!lib || !Bind(lib, set_environment, "retro_set_environment") || !Bind(lib, set_video, "retro_set_video_refresh") ||
      !Bind(lib, set_audio, "retro_set_audio_sample_batch") || !Bind(lib, set_poll, "retro_set_input_poll") ||
      !Bind(lib, set_input, "retro_set_input_state") || !Bind(lib, init, "retro_init") ||
      !Bind(lib, deinit, "retro_deinit") || !Bind(lib, load, "retro_load_game") ||
      !Bind(lib, unload, "retro_unload_game") || !Bind(lib, run_frame, "retro_run") ||
      !Bind(lib, av_info, "retro_get_system_av_info")) {
    std::printf("core: cannot load %s: failed\n", core.c_str());
    return 1;
  }
  harness::TempFolder scratch;
  const std::string state = scratch.path + "/state.json", pads_file = scratch.path + "/pads";
  setenv("MOTHERSHIP_STATE", state.c_str(), 1);
  set_environment(Environment);
  set_video(Video);
  set_audio(Audio);
  set_poll(Poll);
  set_input(Input);
  init();
  if (!load(nullptr)) {
    std::printf("core: the game did not load: failed\n");
    return 1;
  }
  retro_system_av_info av{};
  av_info(&av);
  const double fps = av.timing.fps > 0 ? av.timing.fps : 60;

  std::FILE* pads = std::fopen(pads_file.c_str(), "wb");
  soak::Player player(seed);
  const ms::Picture& person = ms::PictureOf(ms::Control::hito);
  soak::Schedule time(minutes);
  long frame = 0;
  int wait = 0;  // frames before the player's next press at the title card or the box
  std::string keys;
  bool playing = false;
  harness::Image shown{ms::kClientWidth, ms::kClientHeight, {}};
  while (time.Playing()) {
    if (time.SampleDue()) run.samples.push_back(soak::Take(getpid(), time.Since()));
    // The player looks every few frames, as a person would.
    if (frame % 4 == 0) {
      shown.px = g_shown;
      const bool box = harness::Count(shown, 0, 0, shown.width, shown.height, 0xefeeea) > 1000;
      const bool title = !box && harness::Count(shown, 50, 30, 200, 90, 0xff00ff) > 200;
      if (box || title) {
        if (playing && box) ++run.games;
        playing = false;
        if (wait <= 0) wait = player.Between(12, 90);
        keys = --wait == 0 ? "S" : "";
      } else {
        playing = true;
        int px = -1, py = -1;
        const int craft = harness::LeftmostOf(shown, 0x848400);
        const bool seen = harness::FindPicture(shown, person, 0.9, px, py);
        keys = player.Decide(craft < 0 ? -1 : craft + 10, seen ? px + person.width / 2 : -1);
      }
    }
    g_buttons = (keys.find('L') != std::string::npos ? kLeft : 0) | (keys.find('R') != std::string::npos ? kRight : 0) |
                (keys.find('Z') != std::string::npos ? kThrust : 0) | (keys.find('S') != std::string::npos ? kStart : 0);
    std::fputc(static_cast<int>(g_buttons), pads);
    run_frame();
    ++frame;
    if (keys == "S") keys.clear();  // a press, not a hold
    std::this_thread::sleep_until(time.start() + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
        std::chrono::duration<double>(static_cast<double>(frame) / fps)));
  }
  if (playing) ++run.games;
  run.samples.push_back(soak::Take(getpid(), time.Since()));
  run.running_at_end = true;  // it answered every frame to the last
  std::fclose(pads);
  unload();  // writes MOTHERSHIP_STATE
  deinit();
  dlclose(lib);
  run.exit_status = 0;

  const std::string bytes = harness::Slurp(pads_file);
  const std::string ended = harness::Slurp(state);
  const std::string replayed = Replayed(seed, std::vector<std::uint8_t>(bytes.begin(), bytes.end())) + "\n";
  if (ended.empty()) {
    run.replay = "no final state was written";
  } else if (replayed != ended) {
    run.replay = "the pads replay to another state than the core's";
  }
  return soak::Judge(run) ? 0 : 1;
}
