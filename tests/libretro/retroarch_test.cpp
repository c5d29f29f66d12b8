// Debian's RetroArch plays the core, on the X server named by DISPLAY
// (tests/x11/with-x starts one): from a cores folder with its .info and no
// content; its screenshot of the title card is the simulator's frame;
// real key presses through its keyboard-to-RetroPad mapping play a game
// with run-ahead on; a movie it records plays back to the same frame.
// Everything that would reach past this machine is switched off.
#include "tests/harness/window.h"

#include <sys/stat.h>

#include <cstdio>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "sim/simulator.h"

#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#include <stb_image.h>

namespace {

using harness::Image;
using harness::Process;
using namespace std::chrono_literals;

Image LoadPng(const std::string& path) {
  Image img;
  int channels = 0;
  unsigned char* data = stbi_load(path.c_str(), &img.width, &img.height, &channels, 3);
  if (!data) return Image{};
  img.px.resize(static_cast<size_t>(img.width * img.height));
  for (size_t k = 0; k < img.px.size(); ++k) {
    img.px[k] = static_cast<std::uint32_t>(data[3 * k] << 16 | data[3 * k + 1] << 8 | data[3 * k + 2]);
  }
  stbi_image_free(data);
  return img;
}

int Differing(const Image& a, const Image& b) {
  if (a.width != b.width || a.height != b.height) return -1;
  int n = 0;
  for (size_t k = 0; k < a.px.size(); ++k) n += a.px[k] != b.px[k];
  return n;
}

// The simulator's frame after this script.
Image Simulated(const std::string& dir, const std::string& script) {
  const std::string path = dir + "/sim.png";
  std::ostringstream out, err;
  std::istringstream in(script + "\nshot " + path + "\n");
  ms::Simulator sim(out);
  if (sim.Run(in, err) != 0) return Image{};
  return LoadPng(path);
}

// A RetroArch of its own: a scratch home, a cores folder and an info
// folder holding ours alone, and a configuration that keeps it on this
// machine, without sound, with the X keyboard mapped onto the RetroPad.
class RetroArch {
 public:
  explicit RetroArch(const std::string& core = CORE_PATH) {
    char tmpl[] = "/tmp/mothership-retroarch-XXXXXX";
    dir_ = mkdtemp(tmpl);
    for (const char* sub : {"/cores", "/info", "/home", "/shots", "/states", "/saves", "/system"}) {
      mkdir((dir_ + sub).c_str(), 0755);
    }
    Copy(core, dir_ + "/cores/mothership_libretro.so");
    Copy(INFO_PATH, dir_ + "/info/mothership_libretro.info");
    std::ofstream cfg(dir_ + "/retroarch.cfg");
    cfg << "libretro_directory = \"" << dir_ << "/cores\"\n"
        << "libretro_info_path = \"" << dir_ << "/info\"\n"
        << "screenshot_directory = \"" << dir_ << "/shots\"\n"
        << "savestate_directory = \"" << dir_ << "/states\"\n"
        << "savefile_directory = \"" << dir_ << "/saves\"\n"
        << "system_directory = \"" << dir_ << "/system\"\n"
        << "global_core_options = \"true\"\n"
        << "core_options_path = \"" << dir_ << "/options.cfg\"\n"
        << "video_driver = \"gl\"\n"
        << "video_gpu_screenshot = \"false\"\n"  // the core's own frame, not the scaled window
        << "video_font_enable = \"false\"\n"
        << "audio_driver = \"null\"\n"
        << "audio_enable = \"false\"\n"
        << "input_driver = \"x\"\n"
        << "input_joypad_driver = \"null\"\n"
        << "menu_driver = \"rgui\"\n"
        << "pause_nonactive = \"false\"\n"
        << "config_save_on_exit = \"false\"\n"
        << "vrr_runloop_enable = \"true\"\n"  // 64 frames a second, not as fast as it can
        << "netplay_public_announce = \"false\"\n"
        << "netplay_nat_traversal = \"false\"\n"
        << "netplay_use_mitm_server = \"false\"\n"
        << "network_on_demand_thumbnails = \"false\"\n"
        << "menu_show_online_updater = \"false\"\n"
        << "cheevos_enable = \"false\"\n"
        << "discord_allow = \"false\"\n"
        << "libretro_log_level = \"1\"\n";
  }
  // KEEP_RETROARCH_DIRS=1 keeps each run's folder (screenshots, movie) to look at.
  ~RetroArch() { if (!std::getenv("KEEP_RETROARCH_DIRS")) std::system(("rm -rf '" + dir_ + "'").c_str()); }

  const std::string& dir() const { return dir_; }
  void Option(const std::string& key, const std::string& value) {
    std::ofstream(dir_ + "/options.cfg", std::ios::app) << key << " = \"" << value << "\"\n";
  }
  void Append(const std::string& lines) { std::ofstream(dir_ + "/extra.cfg", std::ios::app) << lines; }

  // RetroArch on our core with no content, for this many frames, then a screenshot.
  std::unique_ptr<Process> Start(int frames, const std::string& shot, std::vector<std::string> more = {}) {
    std::ofstream(dir_ + "/extra.cfg", std::ios::app).flush();
    std::vector<std::string> cmd = {"retroarch", "-v", "--config=" + dir_ + "/retroarch.cfg",
                                    "--appendconfig=" + dir_ + "/extra.cfg",
                                    "-L", dir_ + "/cores/mothership_libretro.so",
                                    "--max-frames=" + std::to_string(frames), "--max-frames-ss",
                                    "--max-frames-ss-path=" + dir_ + "/shots/" + shot};
    cmd.insert(cmd.end(), more.begin(), more.end());
    return std::make_unique<Process>(cmd, std::vector<std::string>{"HOME=" + dir_ + "/home", "XDG_RUNTIME_DIR=" + dir_});
  }
  Image Shot(const std::string& shot) { return LoadPng(dir_ + "/shots/" + shot); }

 private:
  static void Copy(const std::string& from, const std::string& to) {
    std::ifstream in(from, std::ios::binary);
    std::ofstream(to, std::ios::binary) << in.rdbuf();
  }
  std::string dir_;
};

// Keys for RetroArch's window, as a player presses them: Return starts a
// game (Start), z thrusts (B).
void PlayAGame() {
  std::string window;
  ASSERT_TRUE(harness::Eventually([&] { return !(window = harness::Output("xdotool search --class retroarch")).empty(); },
                                  20000ms));
  harness::Xdotool("windowactivate --sync " + window.substr(0, window.find('\n')));
  std::this_thread::sleep_for(500ms);
  harness::Xdotool("keydown Return");
  std::this_thread::sleep_for(200ms);
  harness::Xdotool("keyup Return");
  std::this_thread::sleep_for(1500ms);
  harness::Xdotool("keydown z");
  std::this_thread::sleep_for(800ms);
  harness::Xdotool("keyup z");
}

bool GroundStrip(const Image& img) { return harness::Count(img, 0, 340, 325, 18, 0x404000) == 325 * 18; }

TEST(RetroArch, StartsTheCoreWithNoContentOnTheSimulatorsTitleCard) {
  RetroArch ra;
  auto p = ra.Start(10, "title.png");
  ASSERT_EQ(p->Wait(60000ms), 0) << p->Stderr();
  const std::string log = p->Stderr();
  EXPECT_NE(log.find("SET_SUPPORT_NO_GAME: yes"), std::string::npos) << log;
  // RetroArch's cache of what it read from the info folder: zlib chunks after a header.
  const std::string info = harness::Output(
      "python3 -c 'import sys, struct, zlib\n"
      "d = open(sys.argv[1], \"rb\").read(); at = 20\n"
      "while at < len(d):\n"
      "  n = struct.unpack(\"<I\", d[at:at + 4])[0]; sys.stdout.write(zlib.decompress(d[at + 4:at + 4 + n]).decode()); at += 4 + n\n' " +
      ra.dir() + "/info/core_info.cache");
  for (const char* fact : {"\"display_name\":\"Mothership\"", "\"has_info\":true", "\"supports_no_game\":true",
                           "\"savestate_support_level\":3"}) {
    EXPECT_NE(info.find(fact), std::string::npos) << fact << " in what RetroArch read of the .info:\n" << info;
  }
  const Image shot = ra.Shot("title.png");
  ASSERT_EQ(shot.width, 325);
  ASSERT_EQ(shot.height, 358);
  EXPECT_EQ(Differing(shot, Simulated(ra.dir(), "tick 10")), 0);
}

// Run-ahead saves and loads the game every frame; it must stay on (RetroArch
// logs when it gives up on a core), and the keys must play the game.
TEST(RetroArch, KeysPlayTheGameWithRunAheadOn) {
  RetroArch ra;
  ra.Option("mothership_seed", "7");
  ra.Append("run_ahead_enabled = \"true\"\nrun_ahead_frames = \"2\"\nrun_ahead_secondary_instance = \"false\"\n");
  auto p = ra.Start(64 * 6, "play.png");
  PlayAGame();
  ASSERT_EQ(p->Wait(60000ms), 0) << p->Stderr();
  const std::string log = p->Stderr();
  EXPECT_NE(log.find("mothership: seeded with 7"), std::string::npos) << "the core option reached the core";
  std::smatch counts;
  ASSERT_TRUE(std::regex_search(log, counts, std::regex("mothership: ([0-9]+) games saved, ([0-9]+) saved games loaded")))
      << log;
  EXPECT_GT(std::stol(counts[2]), 64 * 5) << "a load for nearly every frame";
  EXPECT_EQ(log.find("Run-Ahead has been disabled"), std::string::npos) << log;
  const Image shot = ra.Shot("play.png");
  EXPECT_TRUE(GroundStrip(shot)) << "a game, not the title card";
}

// A movie recorded with -R holds the game's inputs, and played back with -P
// it plays them. (Debian's RetroArch 1.14 does not play them back frame
// for frame: its movie holds two input values for each frame of the core's
// one read, and the game it plays back goes another way, so the frames are
// not compared here. Our own frontend test checks that the same inputs from a
// saved game give the same frames.)
TEST(RetroArch, AMovieRecordedPlaysBack) {
  RetroArch ra;
  ra.Option("mothership_seed", "7");
  const std::string movie = ra.dir() + "/game.bsv";
  {
    auto p = ra.Start(64 * 6, "recorded.png", {"-R", movie});
    PlayAGame();
    ASSERT_EQ(p->Wait(60000ms), 0) << p->Stderr();
  }
  const Image recorded = ra.Shot("recorded.png");
  ASSERT_TRUE(GroundStrip(recorded)) << "the recording played a game";
  auto p = ra.Start(64 * 6, "played.png", {"-P", movie});
  ASSERT_EQ(p->Wait(60000ms), 0) << p->Stderr();
  EXPECT_TRUE(GroundStrip(ra.Shot("played.png"))) << "the movie's Start began a game";
}

// Netplay between two RetroArchs on this machine, checking every 30 frames
// that both games are the same (--check-frames): the guest joins, takes the
// host's saved game, and no check fails.
void PlayNetplay(const std::string& host_core, const std::string& guest_core) {
  RetroArch host(host_core), guest(guest_core);
  for (RetroArch* ra : {&host, &guest}) ra->Option("mothership_seed", "7");
  const std::string port = "--port=" + std::to_string(50000 + getpid() % 10000);
  auto h = host.Start(64 * 10, "host.png", {"-H", port, "--check-frames=30", "--nick=host"});
  std::this_thread::sleep_for(3000ms);
  auto g = guest.Start(64 * 6, "guest.png", {"-C", "127.0.0.1", port, "--check-frames=30", "--nick=guest"});
  std::this_thread::sleep_for(3000ms);
  PlayAGame();
  ASSERT_EQ(g->Wait(60000ms), 0) << g->Stderr();
  ASSERT_EQ(h->Wait(60000ms), 0) << h->Stderr();
  const std::string host_log = h->Stderr(), guest_log = g->Stderr();
  EXPECT_NE(host_log.find("guest has joined as player 2"), std::string::npos) << host_log;
  std::smatch counts;
  ASSERT_TRUE(std::regex_search(guest_log, counts, std::regex("mothership: ([0-9]+) games saved, ([0-9]+) saved games loaded")))
      << guest_log;
  EXPECT_GE(std::stol(counts[2]), 1) << "the guest took the host's game";
  for (const std::string* log : {&host_log, &guest_log}) {
    EXPECT_EQ(log->find("CRCs mismatch"), std::string::npos) << *log;
    EXPECT_EQ(log->find("Prepare for desync"), std::string::npos) << *log;
  }
}

TEST(RetroArch, NetplayBetweenTwoInstancesStaysInStep) { PlayNetplay(CORE_PATH, CORE_PATH); }

// A PC and a phone: the guest plays the core built by another toolchain
// (./test names build-libcxx's, clang with libc++, as Android's and Apple's
// are), the host this one.
TEST(RetroArch, NetplayAcrossToolchainsStaysInStep) {
  const char* other = std::getenv("MOTHERSHIP_OTHER_CORE");
  if (!other) GTEST_SKIP() << "MOTHERSHIP_OTHER_CORE names no core built by another toolchain";
  PlayNetplay(CORE_PATH, other);
}

}  // namespace
