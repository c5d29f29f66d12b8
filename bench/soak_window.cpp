// A long run of the game in a real window on the X server named by DISPLAY
// (tests/x11/with-x starts one), played by a seeded player through xdotool,
// through the same harness the window tests use: its figures each interval
// and one line at the end. The game may be the Linux one or the Windows one
// under wine (--wine: its files named as Windows names them).
// Usage: soak_window [--minutes N] [--seed S] [--wine] PLATFORM SIMULATOR -- COMMAND...
#include "tests/x11/x_harness.h"

#include <chrono>
#include <set>

#include "bench/soak.h"
#include "runtime/art.h"
#include "sim/simulator.h"

namespace {

using namespace harness;
using Clock = std::chrono::steady_clock;

std::string Trimmed(std::string s) {
  while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
  return s;
}

// The simulator's state line after a script.
std::string SimulatedEnd(const std::string& script) {
  std::ostringstream out, err;
  std::istringstream in(script + "\nstate\n");
  ms::Simulator sim(out);
  if (sim.Run(in, err) != 0) return "the simulator refused the recording: " + err.str();
  const std::string trace = out.str();
  return trace.substr(trace.rfind('\n', trace.size() - 2) + 1);
}

// Holds what the player decided, pressing and releasing only what changed.
class Keys {
 public:
  void Hold(const std::string& keys) {
    std::string change;
    for (const auto& [letter, name] : kNames) {
      const bool want = keys.find(letter) != std::string::npos, held = held_.count(letter) > 0;
      if (want && !held) change += " keydown " + name;
      if (!want && held) change += " keyup " + name;
      if (want) held_.insert(letter);
      else held_.erase(letter);
    }
    if (!change.empty()) Xdotool(change);
  }
  void Release() { Hold(""); }

 private:
  static inline const std::vector<std::pair<char, std::string>> kNames = {{'L', "Left"}, {'R', "Right"}, {'Z', "z"}};
  std::set<char> held_;
};

}  // namespace

int main(int argc, char** argv) {
  double minutes = 60;
  unsigned seed = 1;
  bool wine = false;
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
    } else {
      rest.push_back(a);
    }
  }
  if (rest.size() != 1 || command.empty() || !(minutes > 0)) {
    std::fprintf(stderr, "usage: soak_window [--minutes N] [--seed S] [--wine] PLATFORM -- COMMAND...\n");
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
  X x;
  if (!x.d()) {
    std::printf("%s: no X server (run it in tests/x11/with-x): failed\n", run.platform.c_str());
    return 1;
  }
  // Its own settings, and a window at its first size.
  Process game(command, {"MOTHERSHIP_STATE=" + named(state), "XDG_CONFIG_HOME=" + scratch.path});
  const Window w = wine ? x.FindTitled("ぽむＫ", 60000ms) : x.FindGame(10000ms);
  if (!w) {
    std::printf("%s: no window: failed\n%s", run.platform.c_str(), game.Stderr().c_str());
    return 1;
  }
  Xdotool("windowfocus --sync " + std::to_string(w));

  soak::Player player(seed);
  Keys keys;
  const ms::Picture& person = ms::PictureOf(ms::Control::hito);
  const auto start = Clock::now();
  const auto since = [&] { return std::chrono::duration<double>(Clock::now() - start).count(); };
  const double total = minutes * 60, interval = minutes >= 2 ? 60 : std::max(total / 6, 5.0);
  double next_sample = interval;
  bool playing = false;
  while (since() < total) {
    if (since() >= next_sample) {
      run.samples.push_back(soak::Take(game.pid, since()));
      next_sample += interval;
    }
    if (const Window box = x.FindTitled("GAME OVER", 0ms)) {
      keys.Release();
      std::this_thread::sleep_for(std::chrono::milliseconds(player.Between(200, 1500)));
      Xdotool("windowfocus --sync " + std::to_string(box) + " key Return");
      ++run.games;
      std::this_thread::sleep_for(300ms);
      Xdotool("windowfocus --sync " + std::to_string(w));
      playing = false;
      continue;
    }
    const Image img = x.Snapshot(w);
    if (img.px.empty()) break;  // the window is gone
    if (Count(img, 50, 30, 200, 90, 0xff00ff) > 200) {  // the title card
      keys.Release();
      std::this_thread::sleep_for(std::chrono::milliseconds(player.Between(200, 1500)));
      Xdotool("key space");
      playing = true;
      std::this_thread::sleep_for(200ms);
      continue;
    }
    int px = -1, py = -1;
    const int craft = LeftmostOf(img, 0x848400);
    const bool seen = FindPicture(img, person, 0.9, px, py);
    if (playing) keys.Hold(player.Decide(craft < 0 ? -1 : craft + 10, seen ? px + person.width / 2 : -1));
    std::this_thread::sleep_for(60ms);
  }
  keys.Release();
  run.samples.push_back(soak::Take(game.pid, since()));
  run.running_at_end = soak::Alive(game.pid);
  if (playing) ++run.games;  // the one in flight
  // A box left up would hold the game's end: close it first, as a player would.
  if (const Window box = x.FindTitled("GAME OVER", 0ms)) Xdotool("windowfocus --sync " + std::to_string(box) + " key Return");
  x.Close(w);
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
