// A frontend of our own: loads the core as RetroArch does (dlopen, or
// LoadLibrary on Windows), hands it a pad and a keyboard, and checks every
// frame it shows against the simulator's frame after the same script: the
// key changes of each frame as `down K` / `up K`, then `tick`.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <limits>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "game/Form1.h"
#include "libretro.h"
#include "tests/harness/core_pad.h"
#include "tests/libretro/matrix_run.h"
#include "draw/box.h"
#include "draw/compositor.h"
#include "runtime/headless.h"
#include "draw/text.h"
#include "script/state.h"
#include "script/step.h"

// After the game's headers: windows.h's RGB macro would clash with the form's RGB.
#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace ms {
namespace {

std::string core_path;  // from the command line

// ---- The frontend's side: what the core calls back ----

struct Frontend {
  std::string seed = "clock";
  unsigned buttons = 0;  // RETRO_DEVICE_ID_JOYPAD_* bits, port 1
  retro_keyboard_event_t keyboard = nullptr;
  std::vector<std::uint32_t> shown;  // the last frame handed over
  int frames = 0, dupes = 0;
  bool no_game = false, options_v2 = false;
  unsigned options_version = 2;  // what the frontend says it knows of core options
  std::string variables;         // SET_VARIABLES's, for older frontends: key=description
  const retro_core_option_v2_definition* seed_option = nullptr;
  bool video_enabled = true;
  int audio_frames = 0;
};
Frontend fe;

void RETRO_CALLCONV LogLine(retro_log_level, const char* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  std::vfprintf(stderr, fmt, args);
  va_end(args);
}

bool RETRO_CALLCONV Environment(unsigned cmd, void* data) {
  switch (cmd) {
    case RETRO_ENVIRONMENT_SET_SUPPORT_NO_GAME:
      fe.no_game = *static_cast<bool*>(data);
      return true;
    case RETRO_ENVIRONMENT_GET_LOG_INTERFACE:
      static_cast<retro_log_callback*>(data)->log = LogLine;
      return true;
    case RETRO_ENVIRONMENT_GET_CORE_OPTIONS_VERSION:
      *static_cast<unsigned*>(data) = fe.options_version;
      return true;
    case RETRO_ENVIRONMENT_SET_VARIABLES:
      for (const auto* v = static_cast<const retro_variable*>(data); v->key; ++v) {
        fe.variables += std::string(v->key) + "=" + v->value + "\n";
      }
      return true;
    case RETRO_ENVIRONMENT_SET_CORE_OPTIONS_V2: {
      fe.options_v2 = true;
      const auto* options = static_cast<const retro_core_options_v2*>(data);
      fe.seed_option = &options->definitions[0];
      return true;
    }
    case RETRO_ENVIRONMENT_GET_VARIABLE: {
      auto* var = static_cast<retro_variable*>(data);
      if (std::strcmp(var->key, "mothership_seed") != 0) return false;
      var->value = fe.seed.c_str();
      return true;
    }
    case RETRO_ENVIRONMENT_SET_PIXEL_FORMAT:
      return *static_cast<retro_pixel_format*>(data) == RETRO_PIXEL_FORMAT_XRGB8888;
    case RETRO_ENVIRONMENT_GET_CAN_DUPE:
      *static_cast<bool*>(data) = true;
      return true;
    case RETRO_ENVIRONMENT_SET_INPUT_DESCRIPTORS:
      return true;
    case RETRO_ENVIRONMENT_SET_KEYBOARD_CALLBACK:
      fe.keyboard = static_cast<retro_keyboard_callback*>(data)->callback;
      return true;
    case RETRO_ENVIRONMENT_GET_AUDIO_VIDEO_ENABLE:
      *static_cast<int*>(data) = fe.video_enabled ? 3 : 2;
      return true;
    default:
      return false;
  }
}

void RETRO_CALLCONV Video(const void* data, unsigned width, unsigned height, size_t pitch) {
  ++fe.frames;
  if (!data) {
    ++fe.dupes;
    return;
  }
  fe.shown.resize(static_cast<size_t>(width) * height);
  for (unsigned y = 0; y < height; ++y) {
    std::memcpy(&fe.shown[y * width], static_cast<const std::uint8_t*>(data) + y * pitch, width * 4);
  }
}
size_t RETRO_CALLCONV Audio(const std::int16_t*, size_t frames) {
  fe.audio_frames += static_cast<int>(frames);
  return frames;
}
void RETRO_CALLCONV Poll() {}
std::int16_t RETRO_CALLCONV InputState(unsigned port, unsigned device, unsigned, unsigned id) {
  if (port != 0 || device != RETRO_DEVICE_JOYPAD) return 0;
  return (fe.buttons >> id) & 1;
}

// ---- The core, loaded ----

class Core {
 public:
  Core() {
#if defined(_WIN32)
    lib_ = LoadLibraryA(core_path.c_str());
#else
    lib_ = dlopen(core_path.c_str(), RTLD_NOW | RTLD_LOCAL);
#endif
    if (!lib_) throw std::runtime_error("cannot load " + core_path);
    Bind(set_environment, "retro_set_environment");
    Bind(set_video, "retro_set_video_refresh");
    Bind(set_audio_batch, "retro_set_audio_sample_batch");
    Bind(set_poll, "retro_set_input_poll");
    Bind(set_state, "retro_set_input_state");
    Bind(init, "retro_init");
    Bind(deinit, "retro_deinit");
    Bind(av_info, "retro_get_system_av_info");
    Bind(load_game, "retro_load_game");
    Bind(unload_game, "retro_unload_game");
    Bind(run, "retro_run");
    Bind(reset, "retro_reset");
    Bind(serialize_size, "retro_serialize_size");
    Bind(serialize, "retro_serialize");
    Bind(unserialize, "retro_unserialize");
    set_environment(Environment);
    set_video(Video);
    set_audio_batch(Audio);
    set_poll(Poll);
    set_state(InputState);
    init();
    loaded_ = load_game(nullptr);
  }
  ~Core() {
    unload_game();
    deinit();
#if defined(_WIN32)
    FreeLibrary(static_cast<HMODULE>(lib_));
#else
    dlclose(lib_);
#endif
  }
  bool loaded() const { return loaded_; }

  std::vector<std::uint8_t> Save() {
    std::vector<std::uint8_t> state(serialize_size());
    if (!serialize(state.data(), state.size())) state.clear();
    return state;
  }

  void (*set_environment)(retro_environment_t) = nullptr;
  void (*set_video)(retro_video_refresh_t) = nullptr;
  void (*set_audio_batch)(retro_audio_sample_batch_t) = nullptr;
  void (*set_poll)(retro_input_poll_t) = nullptr;
  void (*set_state)(retro_input_state_t) = nullptr;
  void (*init)() = nullptr;
  void (*deinit)() = nullptr;
  void (*av_info)(retro_system_av_info*) = nullptr;
  bool (*load_game)(const retro_game_info*) = nullptr;
  void (*unload_game)() = nullptr;
  void (*run)() = nullptr;
  void (*reset)() = nullptr;
  size_t (*serialize_size)() = nullptr;
  bool (*serialize)(void*, size_t) = nullptr;
  bool (*unserialize)(const void*, size_t) = nullptr;

 private:
  template <class F>
  void Bind(F& f, const char* name) {
#if defined(_WIN32)
    f = reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(lib_), name)));
#else
    f = reinterpret_cast<F>(dlsym(lib_, name));
#endif
    if (!f) throw std::runtime_error(std::string("the core has no ") + name);
  }
  void* lib_ = nullptr;
  bool loaded_ = false;
};

// ---- The simulator's side: the same steps, on the simulator's layers ----

using matrix::kA;
using matrix::kB;
using matrix::kLeft;
using matrix::kRight;
using matrix::kStart;
using matrix::AGame;
using matrix::Fingerprint;

class Simulated {
 public:
  explicit Simulated(std::uint64_t seed) : form_(rt_) {
    rt_.Seed(0);
    rt_.OnMessageBox([this](const std::string& caption, const std::string& text) {
      box_caption_ = caption;
      box_text_ = text;
      box_scene_ = std::make_unique<Scene>(rt_.scene());
    });
    form_.Form_Load();
    text_ = MakeTextRasterizer();
    Line("seed " + std::to_string(seed));
  }

  // One frame with the pad in this state: the script's lines for it.
  void Frame(unsigned buttons) {
    // A box its lines open shows from the next frame on.
    const bool was_up = box_scene_ != nullptr;
    bool up = was_up;
    pad_.Frame(buttons, up, [this](const std::string& line) { Line(line); });
    if (was_up && !up) box_scene_.reset();
  }

  // What the window shows now: the box over the scene under it, or the scene.
  std::vector<std::uint32_t> Shown() {
    ms::Frame frame;
    Compositor(*text_).Compose(box_scene_ ? *box_scene_ : rt_.scene(), frame);
    if (box_scene_) DrawBoxOver(frame, *text_, box_caption_, box_text_);
    return frame.px;
  }
  bool box_open() const { return box_scene_ != nullptr; }
  std::string State() const { return StateJson(form_, rt_); }
  const Form1& form() const { return form_; }
  const std::string& script() const { return script_; }

 private:
  void Line(const std::string& line) {
    script_ += line + "\n";
    Apply(*ParseStep(line), form_, rt_);
  }
  HeadlessRuntime rt_;
  Form1 form_;
  std::unique_ptr<TextRasterizer> text_;
  harness::PadLines pad_;
  std::unique_ptr<Scene> box_scene_;
  std::string box_caption_, box_text_;
  std::string script_;
};

std::string Differs(const std::vector<std::uint32_t>& a, const std::vector<std::uint32_t>& b) {
  if (a.size() != b.size()) return "sizes " + std::to_string(a.size()) + " and " + std::to_string(b.size());
  int n = 0, left = 325, top = 358, right = -1, bottom = -1;
  for (size_t k = 0; k < a.size(); ++k) {
    if (a[k] == b[k]) continue;
    ++n;
    const int x = static_cast<int>(k % 325), y = static_cast<int>(k / 325);
    left = std::min(left, x), right = std::max(right, x), top = std::min(top, y), bottom = std::max(bottom, y);
  }
  if (!n) return "";
  const size_t at = static_cast<size_t>(top * 325 + left);
  char px[64];
  std::snprintf(px, sizeof px, " (%06x, not %06x)", a[at], b[at]);
  return std::string(px) + std::to_string(n) + " pixels differ, from (" + std::to_string(left) + "," + std::to_string(top) + ") to (" +
         std::to_string(right) + "," + std::to_string(bottom) + ")";
}

void SetEnvironment(const char* name, const std::string& value) {
#if defined(_WIN32)
  _putenv_s(name, value.c_str());
#else
  if (value.empty()) {
    unsetenv(name);
  } else {
    setenv(name, value.c_str(), 1);
  }
#endif
}

struct Fresh {
  std::unique_ptr<Core> core;
  explicit Fresh(const std::string& seed, unsigned options_version = 2) {
    fe = Frontend{};
    fe.seed = seed;
    fe.options_version = options_version;
    core = std::make_unique<Core>();
  }
  void Run(unsigned buttons) {
    fe.buttons = buttons;
    core->run();
  }
};

TEST(Core, DeclaresItselfAsTheFrontendNeeds) {
  Fresh f("clock");
  ASSERT_TRUE(f.core->loaded());
  EXPECT_TRUE(fe.no_game);
  retro_system_av_info av{};
  f.core->av_info(&av);
  EXPECT_EQ(av.geometry.base_width, 325u);
  EXPECT_EQ(av.geometry.base_height, 358u);
  EXPECT_FLOAT_EQ(av.geometry.aspect_ratio, 325.0f / 358.0f);
  EXPECT_EQ(av.timing.fps, 64.0);
  ASSERT_TRUE(fe.options_v2);
  EXPECT_STREQ(fe.seed_option->key, "mothership_seed");
  EXPECT_STREQ(fe.seed_option->default_value, "clock");
  EXPECT_NE(fe.keyboard, nullptr);
  f.Run(0);
  EXPECT_EQ(fe.audio_frames * 64, static_cast<int>(av.timing.sample_rate)) << "a frame's worth of silence";
}

// A frontend that knows no core options of version 2 gets the option as a variable.
TEST(Core, DeclaresTheSeedToOlderFrontendsToo) {
  Fresh f("clock", 1);
  EXPECT_FALSE(fe.options_v2);
  EXPECT_EQ(fe.variables.rfind("mothership_seed=Seed; clock|0|1|2|", 0), 0u) << fe.variables;
  EXPECT_NE(fe.variables.find("|125\n"), std::string::npos) << fe.variables;
}

// The whole game through the pad, frame for frame: play, a delivery, the
// box over the explosion, and the title card after it.
TEST(Core, PlaysFrameForFrameAsTheSimulator) {
  Fresh f("7");
  Simulated sim(7);
  f.Run(0);
  sim.Frame(0);
  ASSERT_EQ(Differs(fe.shown, sim.Shown()), "") << "the title card";
  int box_frames = 0, frame = 0;
  bool delivered = false, closed = false;
  std::vector<unsigned> pads = AGame();
  for (size_t n = 0; n < pads.size() && !closed; ++n, ++frame) {
    f.Run(pads[n]);
    sim.Frame(pads[n]);
    ASSERT_EQ(Differs(fe.shown, sim.Shown()), "") << "frame " << frame << "; the script so far:\n" << sim.script();
    delivered = delivered || sim.form().score == 1;
    if (sim.box_open() && ++box_frames == 30) {
      // Start closes it; the press is the box's.
      for (const unsigned b : {kStart, kStart, 0u}) {
        f.Run(b);
        sim.Frame(b);
        ASSERT_EQ(Differs(fe.shown, sim.Shown()), "") << "closing the box, frame " << frame;
      }
      closed = true;
    }
  }
  EXPECT_TRUE(delivered);
  ASSERT_TRUE(closed) << "the game never ended";
  EXPECT_EQ(sim.form().mode, 0) << "the title card, not a new game";
  EXPECT_GT(fe.dupes, 20) << "the box's frames are dupes";
  // Thirty more frames of title card, then a new game by the keyboard's Return.
  fe.keyboard(true, RETROK_RETURN, '\r', 0);
  f.Run(0);
  fe.keyboard(false, RETROK_RETURN, '\r', 0);
  f.Run(0);
  sim.Frame(kStart);
  sim.Frame(0);
  EXPECT_EQ(Differs(fe.shown, sim.Shown()), "");
  EXPECT_EQ(sim.form().mode, 1);

  // Unloaded, the core writes the state line MOTHERSHIP_STATE names, through the shared launch.
  const std::string path = testing::TempDir() + "libretro_state.json";
  std::remove(path.c_str());
  SetEnvironment("MOTHERSHIP_STATE", path);
  f.core.reset();
  SetEnvironment("MOTHERSHIP_STATE", "");
  std::ifstream in(path, std::ios::binary);
  std::stringstream written;
  written << in.rdbuf();
  EXPECT_EQ(written.str(), sim.State() + "\n");
}

// The frames of playing on with these pads.
std::vector<std::uint64_t> PlayOn(Fresh& f, const std::vector<unsigned>& pads) {
  std::vector<std::uint64_t> frames;
  for (const unsigned b : pads) {
    f.Run(b);
    frames.push_back(Fingerprint(fe.shown));
  }
  return frames;
}

TEST(Core, LoadingAStatePlaysOnAsFromThatMoment) {
  Fresh f("clock");  // a fresh seed: the generator's state must travel in the state
  const std::vector<unsigned> pads = AGame();
  const size_t splits[] = {1, 40, 300, 420};  // the title, the descent, carrying with B held, thrusting
  size_t at = 0;
  for (const size_t split : splits) {
    SCOPED_TRACE("saved at frame " + std::to_string(split));
    while (at < split) f.Run(pads[at++]);
    const std::vector<std::uint8_t> state = f.core->Save();
    ASSERT_EQ(state.size(), f.core->serialize_size());
    const std::vector<unsigned> rest(pads.begin() + static_cast<long>(at), pads.begin() + static_cast<long>(at) + 400);
    const auto first = PlayOn(f, rest);
    ASSERT_TRUE(f.core->unserialize(state.data(), state.size()));
    EXPECT_EQ(f.core->Save(), state) << "the state reads back as it was written";
    const auto again = PlayOn(f, rest);
    EXPECT_EQ(first, again);
    ASSERT_TRUE(f.core->unserialize(state.data(), state.size()));
  }
}

// Run-ahead as RetroArch does it, two frames: each frame runs unseen, is
// saved, runs two more with the same pad (the last one shown), and the
// state is loaded back. What it shows is the plain run's frame two ahead.
TEST(Core, RunAheadShowsTheFramesOfThePlainRunAheadOfTime) {
  const std::vector<unsigned> pads = AGame();
  // The pads held two frames longer, as run-ahead guesses them.
  auto plain = [&](size_t n) { return pads[std::min(n, pads.size() - 1)]; };
  std::vector<std::uint64_t> expected;
  {
    Fresh f("9");
    for (size_t n = 0; n < pads.size(); ++n) {
      f.Run(pads[n]);
      expected.push_back(Fingerprint(fe.shown));
    }
  }
  Fresh f("9");
  for (size_t n = 0; n + 2 < pads.size(); ++n) {
    fe.video_enabled = false;
    f.Run(plain(n));
    const std::vector<std::uint8_t> state = f.core->Save();
    ASSERT_FALSE(state.empty());
    f.Run(plain(n));
    fe.video_enabled = true;
    f.Run(plain(n));
    ASSERT_TRUE(f.core->unserialize(state.data(), state.size()));
    if (pads[n + 1] != pads[n] || pads[n + 2] != pads[n]) continue;  // the guess was wrong: another picture
    ASSERT_EQ(Fingerprint(fe.shown), expected[n + 2]) << "frame " << n;
  }
}

// Saved with the box up, loaded into a game that has none: the box is back
// over its explosion, and Start closes it onto the title card.
TEST(Core, AStateHoldsTheBox) {
  Fresh f("3");
  const std::vector<unsigned> pads = AGame();
  std::vector<std::uint8_t> with_box;
  std::vector<std::uint32_t> box_frame;
  for (const unsigned b : pads) {
    f.Run(b);
    if (fe.dupes > 5) {
      ASSERT_EQ(fe.shown[179 * 325 + 162], 0xefeeeau) << "the box's face in the middle";
      with_box = f.core->Save();
      box_frame = fe.shown;
      break;
    }
  }
  ASSERT_FALSE(with_box.empty());
  f.Run(kStart);
  f.Run(0);
  const std::vector<std::uint32_t> title = fe.shown;
  EXPECT_NE(Differs(title, box_frame), "");
  f.core->reset();
  f.Run(0);
  ASSERT_TRUE(f.core->unserialize(with_box.data(), with_box.size()));
  f.Run(0);
  EXPECT_EQ(Differs(fe.shown, box_frame), "") << "the box over its explosion";
  f.Run(kA);
  EXPECT_EQ(Differs(fe.shown, title), "") << "A closed it onto the title card";
}

// Truncated, from another version, or garbage: refused, and the game plays
// on exactly as if nothing had been offered.
TEST(Core, BadStatesAreRefusedAndChangeNothing) {
  Fresh f("5");
  const std::vector<unsigned> pads = AGame();
  for (size_t n = 0; n < 300; ++n) f.Run(pads[n]);
  const std::vector<std::uint8_t> good = f.core->Save();
  ASSERT_FALSE(good.empty());
  auto with = [&](size_t at, std::uint8_t v) {
    std::vector<std::uint8_t> s = good;
    s[at] = v;
    return s;
  };
  auto double_at = [&](size_t at, double v) {
    std::vector<std::uint8_t> s = good;
    // A state holds its doubles little-endian on every CPU, the big-endian ones too.
    std::uint64_t bits;
    std::memcpy(&bits, &v, 8);
    for (size_t k = 0; k < 8; ++k) s[at + k] = static_cast<std::uint8_t>(bits >> (8 * k));
    return s;
  };
  std::vector<std::uint8_t> garbage(good.size());
  for (size_t k = 0; k < garbage.size(); ++k) garbage[k] = static_cast<std::uint8_t>(k * 131 + 7);
  const struct {
    const char* what;
    std::vector<std::uint8_t> state;
  } bad[] = {
      {"empty", {}},
      {"truncated", std::vector<std::uint8_t>(good.begin(), good.end() - 1)},
      {"one byte more", [&] { auto s = good; s.push_back(0); return s; }()},
      {"another magic", with(0, 'X')},
      {"another version", with(8, static_cast<std::uint8_t>(good[8] + 1))},
      {"x is not a number", double_at(16, std::nan(""))},
      {"x is infinite", double_at(16, std::numeric_limits<double>::infinity())},
      {"x is far off", double_at(16, 1e300)},
      {"the periods are negative", with(16 + 128 + 7, 0x80)},
      {"a timer's next tick is past the next period", with(16 + 128 + 16 + 4 + 8 + 7, 0x7f)},
      {"the fire's visibility is 2", with(16 + 128 + 16 + 68 + 2504 + 102 + 176, 2)},
      {"the box flag is 7", with(good.size() - 1902, 7)},
      {"garbage", garbage},
  };
  for (const auto& b : bad) {
    SCOPED_TRACE(b.what);
    EXPECT_FALSE(f.core->unserialize(b.state.data(), b.state.size()));
    EXPECT_EQ(f.core->Save(), good);
  }
  // And the game goes on as from the good state: the same frames.
  const std::vector<unsigned> rest(pads.begin() + 300, pads.begin() + 600);
  const auto after_refusals = PlayOn(f, rest);
  ASSERT_TRUE(f.core->unserialize(good.data(), good.size()));
  EXPECT_EQ(after_refusals, PlayOn(f, rest));
}

// ---- The save-state matrix: one seeded run, the same on every core ----
// Every build of the core (each CPU, byte order, compiler and C++ library)
// plays this run; each writes what it saw into a folder, and reads another
// core's folder: the same frames, the same state bytes at every frame, and
// that core's states load here and play on to this core's frames. ./test
// runs it x86-64 -> each core -> x86-64 (tests/libretro/state-matrix).

struct MatrixFrame {
  std::uint64_t picture = 0;  // the frame shown (a dupe shows the last again)
  std::uint64_t state = 0;    // the state saved after it
};

std::vector<std::string> Split(const std::string& list) {
  std::vector<std::string> parts;
  std::stringstream in(list);
  for (std::string part; std::getline(in, part, ',');) {
    if (!part.empty()) parts.push_back(part);
  }
  return parts;
}

std::vector<std::uint8_t> ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(StateMatrix, EveryCoreSavesAndDrawsTheSameAndLoadsTheOthersStates) {
  const std::vector<unsigned> pads = matrix::MatrixRun();
  Fresh f("7");
  std::vector<MatrixFrame> frames;
  std::vector<std::vector<std::uint8_t>> states;
  std::vector<bool> dupes;
  for (const unsigned b : pads) {
    const int before = fe.dupes;
    f.Run(b);
    states.push_back(f.core->Save());
    ASSERT_FALSE(states.back().empty());
    frames.push_back({Fingerprint(fe.shown), matrix::Fnv(states.back())});
    dupes.push_back(fe.dupes > before);
  }
  const char* why = "";
  const std::vector<size_t> chosen = matrix::Chosen(states, dupes, why);
  ASSERT_FALSE(chosen.empty()) << why;

  // Loads a state saved after frame n and plays on: this core's own frames.
  auto plays_on = [&](const std::vector<std::uint8_t>& state, size_t n, const std::string& whose) {
    SCOPED_TRACE(whose + "'s state after frame " + std::to_string(n));
    ASSERT_TRUE(f.core->unserialize(state.data(), state.size()));
    ASSERT_TRUE(f.core->Save() == states[n]) << "it reads back as other bytes than this core's own state";
    for (size_t k = n + 1; k < std::min(pads.size(), n + 150); ++k) {
      f.Run(pads[k]);
      ASSERT_EQ(Fingerprint(fe.shown), frames[k].picture) << "frame " << k;
    }
  };
  for (const size_t n : chosen) plays_on(states[n], n, "its own");

  if (const char* out = std::getenv("MOTHERSHIP_MATRIX_OUT")) {
    std::ofstream list(std::string(out) + "/frames.txt");
    for (const MatrixFrame& m : frames) list << m.picture << ' ' << m.state << '\n';
    std::ofstream picked(std::string(out) + "/chosen.txt");
    for (const size_t n : chosen) {
      picked << n << '\n';
      std::ofstream(std::string(out) + "/state-" + std::to_string(n) + ".bin", std::ios::binary)
          .write(reinterpret_cast<const char*>(states[n].data()), static_cast<std::streamsize>(states[n].size()));
    }
    ASSERT_TRUE(list && picked) << "cannot write into " << out;
  }
  const char* from = std::getenv("MOTHERSHIP_MATRIX_FROM");
  for (const std::string& dir : Split(from ? from : "")) {
    SCOPED_TRACE("the core that wrote " + dir);
    std::ifstream list(dir + "/frames.txt");
    ASSERT_TRUE(list) << "nothing in " << dir;
    size_t n = 0;
    for (MatrixFrame m; list >> m.picture >> m.state; ++n) {
      ASSERT_LT(n, frames.size());
      ASSERT_EQ(m.picture, frames[n].picture) << "frame " << n << " is another picture";
      ASSERT_EQ(m.state, frames[n].state) << "the state after frame " << n << " is other bytes";
    }
    ASSERT_EQ(n, frames.size());
    std::ifstream picked(dir + "/chosen.txt");
    std::vector<size_t> theirs;
    for (size_t k; picked >> k;) theirs.push_back(k);
    ASSERT_EQ(theirs, chosen);
    for (const size_t k : chosen) plays_on(ReadBytes(dir + "/state-" + std::to_string(k) + ".bin"), k, dir);
  }
}

// The reset is the load again: the title card, and with a fixed seed the
// same game as the first.
TEST(Core, ResetIsTheTitleCardAndTheSameSeed) {
  Fresh f("11");
  const std::vector<unsigned> pads = AGame();
  f.Run(0);
  const std::vector<std::uint32_t> title = fe.shown;
  const std::vector<unsigned> game(pads.begin(), pads.begin() + 400);
  const auto first = PlayOn(f, game);
  f.core->reset();
  f.Run(0);
  EXPECT_EQ(Differs(fe.shown, title), "");
  EXPECT_EQ(PlayOn(f, game), first) << "the game after the reset";
}

}  // namespace
}  // namespace ms

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  if (argc != 2) {
    std::fprintf(stderr, "usage: libretro_frontend_test CORE\n");
    return 2;
  }
  ms::core_path = argv[1];
  return RUN_ALL_TESTS();
}
