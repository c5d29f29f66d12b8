// A long run of the game in a real window, played by a seeded player through
// the same harnesses the window tests use: on the X server named by DISPLAY
// (tests/x11/with-x starts one) through xdotool, the Linux game or the
// Windows one under wine (--wine: its files named as Windows names them);
// or under the headless sway of tests/wayland/with-sway (--wayland WL_KEYS),
// through its virtual keyboard, the screen read with grim. Its figures each
// interval and one line at the end.
// Usage: soak_window [--minutes N] [--seed S] [--wine | --wayland WL_KEYS] PLATFORM -- COMMAND...
#include "tests/harness/window.h"

#include <chrono>
#include <memory>

#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#include <stb_image.h>
#include "tests/harness/grim.h"

#include "bench/soak.h"
#include "draw/art.h"
#include "sim/simulator.h"

namespace {

using namespace harness;

// The simulator's state line after a script.
std::string SimulatedEnd(const std::string& script) {
  std::ostringstream out, err;
  std::istringstream in(script + "\nstate\n");
  ms::Simulator sim(out);
  if (sim.Run(in, err) != 0) return "the simulator refused the recording: " + err.str();
  const std::string trace = out.str();
  return trace.substr(trace.rfind('\n', trace.size() - 2) + 1);
}

// Where the game's window is and how the player reaches it.
class Desk {
 public:
  virtual ~Desk() = default;
  // Whether the window is there; it is waited for.
  virtual bool Find() = 0;
  // The window's inside as the screen shows it; empty when it is gone.
  virtual Image Snapshot() = 0;
  // Whether the GAME OVER box is up, and closing it as a player does.
  virtual bool BoxUp(const Image& shown) = 0;
  virtual void CloseBox() = 0;
  // A press of the space bar.
  virtual void Space() = 0;
  // Keys held from now on: 'L', 'R', 'Z'; only the changes are sent.
  void Hold(const std::string& keys) {
    std::string change;
    for (const char k : std::string("LRZ")) {
      const bool want = keys.find(k) != std::string::npos, held = held_.find(k) != std::string::npos;
      if (want != held) Send(k, want);
    }
    held_ = keys;
  }
  void Release() { Hold(""); }
  virtual void CloseWindow() = 0;

 protected:
  virtual void Send(char key, bool down) = 0;

 private:
  std::string held_;
};

// The X server's, through xdotool; the box a window of its own.
class XDesk final : public Desk {
 public:
  explicit XDesk(bool wine) : wine_(wine) {}
  bool Find() override {
    if (!x_.d()) return false;
    w_ = wine_ ? x_.FindTitled("ぽむＫ", 60000ms) : x_.FindGame(10000ms);
    if (w_) Xdotool("windowfocus --sync " + std::to_string(w_));
    return w_ != 0;
  }
  Image Snapshot() override { return x_.Snapshot(w_); }
  bool BoxUp(const Image&) override { return (box_ = x_.FindTitled("GAME OVER", 0ms)) != 0; }
  void CloseBox() override {
    if (!box_ && !BoxUp(Image{})) return;
    Xdotool("windowfocus --sync " + std::to_string(box_) + " key Return");
    std::this_thread::sleep_for(300ms);
    Xdotool("windowfocus --sync " + std::to_string(w_));
    box_ = 0;
  }
  void Space() override { Xdotool("key space"); }
  void CloseWindow() override { x_.Close(w_); }

 private:
  void Send(char key, bool down) override {
    Xdotool(std::string(down ? "keydown " : "keyup ") + (key == 'L' ? "Left" : key == 'R' ? "Right" : "z"));
  }
  bool wine_;
  X x_;
  Window w_ = 0, box_ = 0;
};

// The headless sway's, through its virtual keyboard (Linux key codes); the
// box drawn inside the game's window.
class WaylandDesk final : public Desk {
 public:
  explicit WaylandDesk(const std::string& wl_keys, const std::string& scratch)
      : keys_(popen(wl_keys.c_str(), "w")), png_(scratch + "/shot.png") {}
  ~WaylandDesk() override {
    if (keys_) pclose(keys_);
  }
  bool Find() override {
    return Eventually([&] { return Where(); }, 10000ms);
  }
  Image Snapshot() override { return Where() ? Grim(x_, y_, width_, height_, png_) : Image{}; }
  bool BoxUp(const Image& shown) override { return Count(shown, 0, 0, shown.width, shown.height, 0xefeeea) > 1000; }
  void CloseBox() override { Line("key 28"); }
  void Space() override { Line("key 57"); }
  void CloseWindow() override { std::system("swaymsg '[app_id=mothership] kill' >/dev/null 2>&1"); }

 private:
  void Send(char key, bool down) override {
    Line(std::string(down ? "down " : "up ") + (key == 'L' ? "105" : key == 'R' ? "106" : "44"));
  }
  void Line(const std::string& line) {
    if (!keys_) return;
    std::fputs((line + "\n").c_str(), keys_);
    std::fflush(keys_);
  }
  // The window's inside in the output's points, as the compositor has it.
  bool Where() {
    std::istringstream in(Output(
        "swaymsg -t get_tree -r | jq -r '.. | objects | select(.app_id? == \"mothership\" and .visible) | "
        "\"\\(.rect.x + .window_rect.x) \\(.rect.y + .window_rect.y) \\(.window_rect.width) \\(.window_rect.height)\"' "
        "2>/dev/null"));
    return static_cast<bool>(in >> x_ >> y_ >> width_ >> height_);
  }
  std::FILE* keys_;
  std::string png_;
  int x_ = 0, y_ = 0, width_ = 0, height_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
  double minutes = 60;
  unsigned seed = 1;
  bool wine = false;
  std::string wl_keys;
  std::vector<std::string> rest, command;
  for (int n = 1; n < argc; ++n) {
    const std::string a = argv[n];
    if (a == "--") {
      command.assign(argv + n + 1, argv + argc);
      break;
    }
    if (a == "--minutes" && n + 1 < argc) {
      minutes = std::atof(argv[++n]);
    } else if (a == "--seed" && n + 1 < argc) {
      seed = static_cast<unsigned>(std::strtoul(argv[++n], nullptr, 10));
    } else if (a == "--wine") {
      wine = true;
    } else if (a == "--wayland" && n + 1 < argc) {
      wl_keys = argv[++n];
    } else {
      rest.push_back(a);
    }
  }
  if (rest.size() != 1 || command.empty() || !(minutes > 0)) {
    std::fprintf(stderr, "usage: soak_window [--minutes N] [--seed S] [--wine | --wayland WL_KEYS] PLATFORM -- COMMAND...\n");
    return 2;
  }
  soak::Run run;
  run.platform = rest[0];
  run.minutes = minutes;

  TempFolder scratch;
  const std::string recording = scratch.path + "/soak.sim", state = scratch.path + "/state.json";
  const auto named = [&](const std::string& path) {
    return wine ? Trimmed(Output("winepath -w '" + path + "' 2>/dev/null")) : path;
  };
  command.push_back("--record");
  command.push_back(named(recording));
  std::unique_ptr<Desk> desk;
  if (wl_keys.empty()) {
    desk = std::make_unique<XDesk>(wine);
  } else {
    desk = std::make_unique<WaylandDesk>(wl_keys, scratch.path);  // the keyboard before the game
  }
  // Its own settings, and a window at its first size.
  Process game(command, {"MOTHERSHIP_STATE=" + named(state), "XDG_CONFIG_HOME=" + scratch.path});
  if (!desk->Find()) {
    std::printf("%s: no window: failed\n%s", run.platform.c_str(), game.Stderr().c_str());
    return 1;
  }

  soak::Player player(seed);
  const ms::Picture& person = ms::PictureOf(ms::Control::hito);
  soak::Schedule time(minutes);
  bool playing = false;
  while (time.Playing()) {
    if (time.SampleDue()) run.samples.push_back(soak::Take(game.pid, time.Since()));
    const Image img = desk->Snapshot();
    if (img.px.empty()) break;  // the window is gone
    if (desk->BoxUp(img)) {
      desk->Release();
      std::this_thread::sleep_for(std::chrono::milliseconds(player.Between(200, 1500)));
      desk->CloseBox();
      if (playing) ++run.games;
      playing = false;
      std::this_thread::sleep_for(300ms);
      continue;
    }
    if (Count(img, 50, 30, 200, 90, 0xff00ff) > 200) {  // the title card
      desk->Release();
      std::this_thread::sleep_for(std::chrono::milliseconds(player.Between(200, 1500)));
      desk->Space();
      playing = true;
      std::this_thread::sleep_for(200ms);
      continue;
    }
    int px = -1, py = -1;
    const int craft = LeftmostOf(img, 0x848400);
    const bool seen = FindPicture(img, person, 0.9, px, py);
    if (playing) desk->Hold(player.Decide(craft < 0 ? -1 : craft + 10, seen ? px + person.width / 2 : -1));
    std::this_thread::sleep_for(60ms);
  }
  desk->Release();
  run.samples.push_back(soak::Take(game.pid, time.Since()));
  run.running_at_end = soak::Alive(game.pid);
  if (playing) ++run.games;  // the one in flight
  // A box left up would hold the game's end: close it first, as a player would.
  if (desk->BoxUp(desk->Snapshot())) {
    desk->CloseBox();
    std::this_thread::sleep_for(300ms);
  }
  desk->CloseWindow();
  run.exit_status = game.Wait(wine ? 20000ms : 5000ms);
  const std::string ended = Slurp(state), replayed = SimulatedEnd(Slurp(recording));
  if (ended.empty()) {
    run.replay = "no final state was written";
  } else if (replayed != ended) {
    run.replay = "the recording replays to another state than the window's";
  }
  const bool ok = soak::Judge(run);
  if (!ok) std::fprintf(stderr, "%s", game.Stderr().c_str());
  return ok ? 0 : 1;
}
