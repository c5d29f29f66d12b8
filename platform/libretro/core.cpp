// The game as a libretro core: the frontend owns the window, the clock and
// the input, and calls retro_run once a frame. One frame is one period of
// the game's timers (SteppedRuntime); the launch is the one every platform
// shares.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/launch.h"
#include "libretro.h"
#include "platform/libretro/keys.h"
#include "draw/box.h"
#include "form/keys.h"
#include "runtime/pad.h"
#include "runtime/stepped_runtime.h"
#include "script/saved_game.h"

namespace {

retro_environment_t environ_cb;
retro_video_refresh_t video_cb;
retro_audio_sample_batch_t audio_batch_cb;
retro_input_poll_t input_poll_cb;
retro_input_state_t input_state_cb;
retro_log_printf_t log_cb;

constexpr unsigned kFramesPerSecond = 64;
// Silence for frontends that pace themselves by the sound: a whole number of samples a frame.
constexpr unsigned kSampleRate = 48000;
constexpr unsigned kSamplesPerFrame = kSampleRate / kFramesPerSecond;
constexpr const char* kSeedOption = "mothership_seed";

void Log(retro_log_level level, const std::string& text) {
  if (log_cb) log_cb(level, "%s\n", text.c_str());
}

class Core final : public ms::SteppedRuntime, public ms::Platform {
 public:
  ms::LiveRuntime& runtime() override { return *this; }
  int Run(ms::FormEvents&, ms::TextRasterizer& text, int, bool) override {
    text_ = &text;
    SetText(text);
    PresentIfDirty();
    return 0;
  }
  void Say(const std::string& text) override { Log(RETRO_LOG_INFO, text); }
  void Complain(const std::string& sentence) override { Log(RETRO_LOG_ERROR, "mothership: " + sentence); }

  // What the frontend shows: the frame, or the box over the frame it opened
  // on, copied to pixels of the core's own that stay as they are until the
  // next frame handed over: the frontend keeps the pointer for its dupes,
  // screenshots and menu, while run-ahead's unseen frames and loads redraw.
  // TakeChanged() says when it changed.
  const std::uint32_t* Video() {
    const std::vector<std::uint32_t>& now = BoxOpen() ? boxed_.px : frame().px;
    std::copy(now.begin(), now.end(), video_.begin());
    return video_.data();
  }

 protected:
  void BoxChanged() override {
    if (BoxOpen() && text_) {
      boxed_ = box().frame;
      ms::DrawBoxOver(boxed_, *text_, box().caption, box().text);
    }
  }

 private:
  ms::TextRasterizer* text_ = nullptr;
  ms::Picture boxed_;
  std::vector<std::uint32_t> video_ = std::vector<std::uint32_t>(static_cast<size_t>(ms::kClientWidth) * ms::kClientHeight);
};

struct Game {
  Core core;
  ms::Launch launch{core, nullptr};  // no command line, so no recording to replay
  // Run-ahead and rewind save and load the game every frame: counted for the log.
  long saves = 0, loads = 0;
};

std::unique_ptr<Game> game;
bool can_dupe = false;
bool bitmasks = false;  // the frontend hands the whole pad in one read
ms::SteppedRuntime::Keys keyboard;  // held on the frontend's keyboard, by virtual-key code

// The option's value: "clock", or a whole number for a fixed seed.
std::optional<std::uint64_t> SeedOption() {
  retro_variable var{kSeedOption, nullptr};
  if (!environ_cb || !environ_cb(RETRO_ENVIRONMENT_GET_VARIABLE, &var) || !var.value) return std::nullopt;
  const std::string value = var.value;
  if (value.empty() || value.size() > 19 || value.find_first_not_of("0123456789") != std::string::npos) {
    if (value != "clock") {
      Log(RETRO_LOG_WARN, "mothership: the seed '" + value + "' is not a whole number, so the game seeds from the clock; set the option to clock or a whole number.");
    }
    return std::nullopt;
  }
  return std::strtoull(value.c_str(), nullptr, 10);
}

// A new game from its load: the title card.
bool StartGame() {
  auto g = std::make_unique<Game>();
  const std::optional<std::uint64_t> seed = SeedOption();
  Log(RETRO_LOG_INFO, seed ? "mothership: seeded with " + std::to_string(*seed) : "mothership: seeded from the clock");
  g->core.FixSeed(seed);  // before the load, whose reseed it governs
  if (g->launch.Start({})) return false;
  g->core.Run(g->launch.form(), g->launch.text(), 0, false);
  game = std::move(g);
  return true;
}

void RETRO_CALLCONV KeyboardEvent(bool down, unsigned keycode, std::uint32_t, std::uint16_t) {
  const int code = ms::VirtualKeyOf(keycode);
  if (code > 0) keyboard.set(static_cast<size_t>(code), down);
}

void DeclareOptions() {
  static retro_core_option_v2_definition seed{};
  seed.key = kSeedOption;
  seed.desc = "Seed";
  seed.info = "clock: a fresh game every time, as in the window. A number: the simulator's `seed N`, so that a "
              "run can be replayed in mothership-sim.";
  seed.default_value = "clock";
  // The frontend lists a fixed set; any whole number works where it passes others on.
  static std::vector<std::string> names;
  names.clear();
  for (int n = 0; n < RETRO_NUM_CORE_OPTION_VALUES_MAX - 2; ++n) names.push_back(std::to_string(n));
  seed.values[0] = {"clock", nullptr};
  for (size_t n = 0; n < names.size(); ++n) seed.values[n + 1] = {names[n].c_str(), nullptr};

  unsigned version = 0;
  if (environ_cb(RETRO_ENVIRONMENT_GET_CORE_OPTIONS_VERSION, &version) && version >= 2) {
    static retro_core_option_v2_definition definitions[2];
    definitions[0] = seed;
    static retro_core_option_v2_category categories[1]{};
    static retro_core_options_v2 options{categories, definitions};
    environ_cb(RETRO_ENVIRONMENT_SET_CORE_OPTIONS_V2, &options);
    return;
  }
  // Older frontends: a description and the values, '|' between them.
  static std::string list = "Seed; clock";
  list = "Seed; clock";
  for (const std::string& n : names) list += "|" + n;
  static retro_variable variables[2];
  variables[0] = {kSeedOption, list.c_str()};
  variables[1] = {nullptr, nullptr};
  environ_cb(RETRO_ENVIRONMENT_SET_VARIABLES, variables);
}

}  // namespace

extern "C" {

RETRO_API unsigned retro_api_version() { return RETRO_API_VERSION; }

RETRO_API void retro_set_environment(retro_environment_t cb) {
  environ_cb = cb;
  bool no_game = true;
  cb(RETRO_ENVIRONMENT_SET_SUPPORT_NO_GAME, &no_game);
  // RetroArch calls this again for run-ahead, through a callback that has no log: keep the first.
  retro_log_callback logging{};
  if (cb(RETRO_ENVIRONMENT_GET_LOG_INTERFACE, &logging) && logging.log) log_cb = logging.log;
  DeclareOptions();
}

RETRO_API void retro_set_video_refresh(retro_video_refresh_t cb) { video_cb = cb; }
RETRO_API void retro_set_audio_sample(retro_audio_sample_t) {}
RETRO_API void retro_set_audio_sample_batch(retro_audio_sample_batch_t cb) { audio_batch_cb = cb; }
RETRO_API void retro_set_input_poll(retro_input_poll_t cb) { input_poll_cb = cb; }
RETRO_API void retro_set_input_state(retro_input_state_t cb) { input_state_cb = cb; }
RETRO_API void retro_set_controller_port_device(unsigned, unsigned) {}

RETRO_API void retro_init() { keyboard.reset(); }
RETRO_API void retro_deinit() { game.reset(); }

RETRO_API void retro_get_system_info(retro_system_info* info) {
  std::memset(info, 0, sizeof *info);
  info->library_name = MOTHERSHIP_PRODUCT_NAME;
  info->library_version = MOTHERSHIP_VERSION;
  info->valid_extensions = "";
  info->need_fullpath = false;
  info->block_extract = false;
}

RETRO_API void retro_get_system_av_info(retro_system_av_info* info) {
  std::memset(info, 0, sizeof *info);
  info->geometry.base_width = info->geometry.max_width = ms::kClientWidth;
  info->geometry.base_height = info->geometry.max_height = ms::kClientHeight;
  info->geometry.aspect_ratio = static_cast<float>(ms::kClientWidth) / ms::kClientHeight;
  info->timing.fps = kFramesPerSecond;
  info->timing.sample_rate = kSampleRate;
}

RETRO_API bool retro_load_game(const retro_game_info*) {
  retro_pixel_format format = RETRO_PIXEL_FORMAT_XRGB8888;
  if (!environ_cb(RETRO_ENVIRONMENT_SET_PIXEL_FORMAT, &format)) {
    Log(RETRO_LOG_ERROR, "mothership: the frontend cannot show XRGB8888 pixels; use a frontend that can.");
    return false;
  }
  if (!environ_cb(RETRO_ENVIRONMENT_GET_CAN_DUPE, &can_dupe)) can_dupe = false;
  bitmasks = environ_cb(RETRO_ENVIRONMENT_GET_INPUT_BITMASKS, nullptr);
  static const retro_input_descriptor descriptors[] = {
      {0, RETRO_DEVICE_JOYPAD, 0, RETRO_DEVICE_ID_JOYPAD_LEFT, "Left"},
      {0, RETRO_DEVICE_JOYPAD, 0, RETRO_DEVICE_ID_JOYPAD_RIGHT, "Right"},
      {0, RETRO_DEVICE_JOYPAD, 0, RETRO_DEVICE_ID_JOYPAD_B, "Thrust (Z)"},
      {0, RETRO_DEVICE_JOYPAD, 0, RETRO_DEVICE_ID_JOYPAD_A, "Thrust (Z)"},
      {0, RETRO_DEVICE_JOYPAD, 0, RETRO_DEVICE_ID_JOYPAD_START, "Start / OK (Return)"},
      {0, 0, 0, 0, nullptr},
  };
  environ_cb(RETRO_ENVIRONMENT_SET_INPUT_DESCRIPTORS, const_cast<retro_input_descriptor*>(descriptors));
  retro_keyboard_callback callback{KeyboardEvent};
  environ_cb(RETRO_ENVIRONMENT_SET_KEYBOARD_CALLBACK, &callback);
  return StartGame();
}

RETRO_API bool retro_load_game_special(unsigned, const retro_game_info*, size_t) { return false; }

// The final state line that MOTHERSHIP_STATE asks for, as on every platform.
RETRO_API void retro_unload_game() {
  if (game) {
    Log(RETRO_LOG_INFO, "mothership: " + std::to_string(game->saves) + " games saved, " +
                            std::to_string(game->loads) + " saved games loaded.");
    game->launch.Finish(0);
  }
  game.reset();
}

// The game from its load again: the title card. Should that fail, the
// launch has said why, and the game goes on.
RETRO_API void retro_reset() {
  if (game) StartGame();
}

RETRO_API void retro_run() {
  input_poll_cb();
  // The pad in one read where the frontend can (a movie then holds one
  // value a frame), else button by button.
  unsigned held = 0;
  if (bitmasks) {
    held = static_cast<unsigned>(input_state_cb(0, RETRO_DEVICE_JOYPAD, 0, RETRO_DEVICE_ID_JOYPAD_MASK));
  } else {
    for (const unsigned id : {RETRO_DEVICE_ID_JOYPAD_B, RETRO_DEVICE_ID_JOYPAD_START, RETRO_DEVICE_ID_JOYPAD_LEFT,
                              RETRO_DEVICE_ID_JOYPAD_RIGHT, RETRO_DEVICE_ID_JOYPAD_A}) {
      if (input_state_cb(0, RETRO_DEVICE_JOYPAD, 0, id)) held |= 1u << id;
    }
  }
  auto button = [&](unsigned id) { return (held >> id & 1) != 0; };
  const ms::PadState pad =
      ms::PadFrom(button(RETRO_DEVICE_ID_JOYPAD_LEFT), button(RETRO_DEVICE_ID_JOYPAD_RIGHT), 0,
                  button(RETRO_DEVICE_ID_JOYPAD_B) || button(RETRO_DEVICE_ID_JOYPAD_A), button(RETRO_DEVICE_ID_JOYPAD_START));
  ms::SteppedRuntime::Keys keys = keyboard;
  for (const ms::KeyEvent& k : ms::PadKeys(ms::PadState{}, pad)) keys.set(static_cast<size_t>(k.code));
  if (!game) return;
  game->core.Step(game->launch.form(), keys);

  // A frame the frontend will not show (run-ahead's) leaves the change for the next.
  int av = 3;
  if (!environ_cb(RETRO_ENVIRONMENT_GET_AUDIO_VIDEO_ENABLE, &av)) av = 3;
  const bool shown = (av & 1) != 0;
  if (shown && (game->core.TakeChanged() || !can_dupe)) {
    video_cb(game->core.Video(), ms::kClientWidth, ms::kClientHeight, ms::kClientWidth * sizeof(std::uint32_t));
  } else {
    video_cb(nullptr, ms::kClientWidth, ms::kClientHeight, ms::kClientWidth * sizeof(std::uint32_t));
  }
  static const std::int16_t silence[kSamplesPerFrame * 2] = {};
  if (audio_batch_cb) audio_batch_cb(silence, kSamplesPerFrame);
}

RETRO_API size_t retro_serialize_size() { return ms::kSavedGameSize; }

RETRO_API bool retro_serialize(void* data, size_t size) {
  if (!game || !ms::SaveGame(game->launch.form(), game->core, static_cast<std::uint8_t*>(data), size)) return false;
  ++game->saves;
  return true;
}

RETRO_API bool retro_unserialize(const void* data, size_t size) {
  if (!game || !ms::LoadGame(game->launch.form(), game->core, static_cast<const std::uint8_t*>(data), size)) return false;
  game->core.MarkChanged();
  ++game->loads;
  return true;
}

RETRO_API void retro_cheat_reset() {}
RETRO_API void retro_cheat_set(unsigned, bool, const char*) {}
RETRO_API unsigned retro_get_region() { return RETRO_REGION_NTSC; }
RETRO_API void* retro_get_memory_data(unsigned) { return nullptr; }
RETRO_API size_t retro_get_memory_size(unsigned) { return 0; }

}  // extern "C"
