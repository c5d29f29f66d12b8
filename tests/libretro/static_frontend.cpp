// Our frontend for a core linked in statically, as RetroArch links the
// consoles' and the web player's cores into itself: it calls the retro_
// functions directly and plays the save-state matrix's run (matrix_run.h),
// for a core built by the Make route with a console's or the web's compiler
// and run under an emulator (qemu-arm, Node). Like frontend_test.cpp's
// StateMatrix, it writes what it saw into OUT (frames.txt, chosen.txt and
// the chosen states), and checks FROM, another core's folder: the same
// pictures and state bytes at every frame, and that core's states load
// here and play on to this core's frames. No GoogleTest: newlib's consoles
// lack what it needs. stdio alone, and no %zu, which some newlibs lack.
// Usage: static_frontend OUT [FROM]
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "libretro.h"
#include "tests/libretro/matrix_run.h"

namespace {

std::vector<std::uint32_t> shown;
unsigned buttons = 0;
int dupes = 0;

bool RETRO_CALLCONV Environment(unsigned cmd, void* data) {
  switch (cmd) {
    case RETRO_ENVIRONMENT_GET_VARIABLE: {
      auto* var = static_cast<retro_variable*>(data);
      if (std::strcmp(var->key, "mothership_seed") != 0) return false;
      var->value = "7";  // the matrix's seed
      return true;
    }
    case RETRO_ENVIRONMENT_GET_CORE_OPTIONS_VERSION:
      *static_cast<unsigned*>(data) = 2;
      return true;
    case RETRO_ENVIRONMENT_SET_PIXEL_FORMAT:
      return *static_cast<retro_pixel_format*>(data) == RETRO_PIXEL_FORMAT_XRGB8888;
    case RETRO_ENVIRONMENT_GET_CAN_DUPE:
      *static_cast<bool*>(data) = true;
      return true;
    case RETRO_ENVIRONMENT_GET_AUDIO_VIDEO_ENABLE:
      *static_cast<int*>(data) = 3;
      return true;
    case RETRO_ENVIRONMENT_SET_SUPPORT_NO_GAME:
    case RETRO_ENVIRONMENT_SET_CORE_OPTIONS_V2:
    case RETRO_ENVIRONMENT_SET_VARIABLES:
    case RETRO_ENVIRONMENT_SET_INPUT_DESCRIPTORS:
    case RETRO_ENVIRONMENT_SET_KEYBOARD_CALLBACK:
      return true;
    default:
      return false;
  }
}
void RETRO_CALLCONV Video(const void* data, unsigned width, unsigned height, size_t pitch) {
  if (!data) {
    ++dupes;
    return;
  }
  shown.resize(static_cast<size_t>(width) * height);
  for (unsigned y = 0; y < height; ++y) {
    std::memcpy(&shown[y * width], static_cast<const std::uint8_t*>(data) + y * pitch, width * 4);
  }
}
size_t RETRO_CALLCONV Audio(const std::int16_t*, size_t frames) { return frames; }
void RETRO_CALLCONV Poll() {}
std::int16_t RETRO_CALLCONV InputState(unsigned port, unsigned device, unsigned, unsigned id) {
  if (port != 0 || device != RETRO_DEVICE_JOYPAD) return 0;
  return (buttons >> id) & 1;
}

std::vector<std::uint8_t> Save() {
  std::vector<std::uint8_t> state(retro_serialize_size());
  if (!retro_serialize(state.data(), state.size())) state.clear();
  return state;
}

bool Failed(const char* what, unsigned long frame = 0) {
  std::fprintf(stderr, "static_frontend: %s (frame %lu)\n", what, frame);
  return false;
}

std::string Path(const std::string& dir, const std::string& name) { return dir + "/" + name; }

struct Run {
  std::vector<unsigned> pads = matrix::MatrixRun();
  std::vector<std::uint64_t> pictures, states_fnv;
  std::vector<std::vector<std::uint8_t>> states;
  std::vector<bool> dupe;
  std::vector<size_t> chosen;

  // A state saved after frame n, loaded: it reads back as this core's own
  // bytes and plays on to this core's frames.
  bool PlaysOn(const std::vector<std::uint8_t>& state, size_t n) {
    if (!retro_unserialize(state.data(), state.size())) return Failed("the state is refused", n);
    if (Save() != states[n]) return Failed("the state reads back as other bytes than this core's own", n);
    for (size_t k = n + 1; k < pads.size() && k < n + 150; ++k) {
      buttons = pads[k];
      retro_run();
      if (matrix::Fingerprint(shown) != pictures[k]) return Failed("after loading, another picture", k);
    }
    return true;
  }
};

bool Write(const std::string& dir, const Run& run) {
  std::FILE* list = std::fopen(Path(dir, "frames.txt").c_str(), "w");
  std::FILE* picked = std::fopen(Path(dir, "chosen.txt").c_str(), "w");
  if (!list || !picked) return Failed("cannot write into the OUT folder");
  for (size_t k = 0; k < run.pictures.size(); ++k) {
    std::fprintf(list, "%llu %llu\n", static_cast<unsigned long long>(run.pictures[k]),
                 static_cast<unsigned long long>(run.states_fnv[k]));
  }
  bool ok = true;
  for (const size_t n : run.chosen) {
    std::fprintf(picked, "%lu\n", static_cast<unsigned long>(n));
    std::FILE* bin = std::fopen(Path(dir, "state-" + std::to_string(n) + ".bin").c_str(), "wb");
    ok = ok && bin && std::fwrite(run.states[n].data(), 1, run.states[n].size(), bin) == run.states[n].size();
    if (bin) std::fclose(bin);
  }
  ok = std::fclose(list) == 0 && std::fclose(picked) == 0 && ok;
  return ok || Failed("cannot write into the OUT folder");
}

bool Compare(const std::string& dir, Run& run) {
  std::FILE* list = std::fopen(Path(dir, "frames.txt").c_str(), "r");
  if (!list) return Failed("nothing in the FROM folder");
  unsigned long long picture = 0, state = 0;
  size_t n = 0;
  for (; std::fscanf(list, "%llu %llu", &picture, &state) == 2; ++n) {
    if (n >= run.pictures.size()) return Failed("the other core played more frames", n);
    if (picture != run.pictures[n]) return Failed("another picture than the other core's", n);
    if (state != run.states_fnv[n]) return Failed("the state is other bytes than the other core's", n);
  }
  std::fclose(list);
  if (n != run.pictures.size()) return Failed("the other core played fewer frames", n);
  std::FILE* picked = std::fopen(Path(dir, "chosen.txt").c_str(), "r");
  std::vector<size_t> theirs;
  for (unsigned long k = 0; picked && std::fscanf(picked, "%lu", &k) == 1;) theirs.push_back(k);
  if (picked) std::fclose(picked);
  if (theirs != run.chosen) return Failed("the other core chose other frames");
  for (const size_t k : run.chosen) {
    std::FILE* bin = std::fopen(Path(dir, "state-" + std::to_string(k) + ".bin").c_str(), "rb");
    if (!bin) return Failed("the other core's state is missing", k);
    std::vector<std::uint8_t> bytes;
    for (int c; (c = std::fgetc(bin)) != EOF;) bytes.push_back(static_cast<std::uint8_t>(c));
    std::fclose(bin);
    if (!run.PlaysOn(bytes, k)) return Failed("the other core's state plays on otherwise", k);
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) {
    std::fprintf(stderr, "usage: static_frontend OUT [FROM]\n");
    return 2;
  }
  retro_set_environment(Environment);
  retro_set_video_refresh(Video);
  retro_set_audio_sample_batch(Audio);
  retro_set_input_poll(Poll);
  retro_set_input_state(InputState);
  retro_init();
  if (!retro_load_game(nullptr)) return Failed("the core would not start without content"), 1;

  Run run;
  for (const unsigned b : run.pads) {
    const int before = dupes;
    buttons = b;
    retro_run();
    run.states.push_back(Save());
    if (run.states.back().empty()) return Failed("the core saves no state", run.states.size()), 1;
    run.pictures.push_back(matrix::Fingerprint(shown));
    run.states_fnv.push_back(matrix::Fnv(run.states.back()));
    run.dupe.push_back(dupes > before);
  }
  const char* why = "";
  run.chosen = matrix::Chosen(run.states, run.dupe, why);
  if (run.chosen.empty()) return Failed(why), 1;
  for (const size_t n : run.chosen) {
    if (!run.PlaysOn(run.states[n], n)) return Failed("its own state plays on otherwise", n), 1;
  }
  if (!Write(argv[1], run)) return 1;
  if (argc == 3 && !Compare(argv[2], run)) return 1;
  retro_unload_game();
  retro_deinit();
  std::printf("static_frontend: %lu frames played, %lu states loaded\n",
              static_cast<unsigned long>(run.pads.size()), static_cast<unsigned long>(run.chosen.size()));
  return 0;
}
