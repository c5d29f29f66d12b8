// Runs the game in its real window (and the bare SDL loop beside it) for a
// while on the X display in DISPLAY, or the Wayland compositor in
// WAYLAND_DISPLAY, and prints how its loop behaves: tick period, lateness,
// CPU, memory and the time to the first frame.
// Usage: loop_bench GAME BARE_LOOP [SECONDS]; run it through tests/x11/with-x,
// or tests/wayland/with-sway with WL_KEYS naming the tests' wl-keys.
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

constexpr double kPeriodMs = 15.625;

long long Now() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

long long CpuNanoseconds(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/schedstat");
  long long on_cpu = 0;
  in >> on_cpu;
  return on_cpu;
}

long PeakRssKb(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("VmHWM:", 0) == 0) return std::atol(line.c_str() + 6);
  }
  return -1;
}

struct Figures {
  std::string name;
  double period_ms = NAN, period_error = NAN, p50 = NAN, p99 = NAN, max = NAN;
  double cpu = 0, first_frame_ms = NAN;
  long rss_kb = 0;
};

double Percentile(std::vector<double> v, double p) {
  if (v.empty()) return NAN;
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, static_cast<size_t>(p * static_cast<double>(v.size())))];
}

bool Wayland() { return !std::getenv("DISPLAY") && std::getenv("WAYLAND_DISPLAY"); }

// Starts the program with its timing log in `timing`; the id of its shown window.
std::string Start(const std::string& program, const std::string& timing, pid_t& pid) {
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) env.emplace_back(*e);
  env.push_back("MOTHERSHIP_TIMING=" + timing);
  std::vector<char*> envp;
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  char* argv[] = {const_cast<char*>(program.c_str()), nullptr};
  if (posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv, envp.data()) != 0) {
    std::fprintf(stderr, "loop_bench: cannot start %s\n", program.c_str());
    std::exit(1);
  }
  std::string window;
  const std::string find =
      Wayland() ? "for n in $(seq 200); do swaymsg -t get_tree -r | jq '.. | objects | select(.pid? == " +
                      std::to_string(pid) + " and .visible) | .id' | grep . && break; sleep 0.025; done"
                : "xdotool search --sync --onlyvisible --pid " + std::to_string(pid);
  if (FILE* p = popen(find.c_str(), "r")) {
    char line[64] = {};
    if (std::fgets(line, sizeof line, p)) window = std::to_string(std::atol(line));
    pclose(p);
  }
  if (window.empty() || window == "0") {
    std::fprintf(stderr, "loop_bench: no window from %s\n", program.c_str());
    std::exit(1);
  }
  return window;
}

// The time from starting the program to its first frame on the screen, in ms.
double FirstFrameMs(const std::string& program) {
  const std::string timing = "/tmp/mothership-first-" + std::to_string(getpid()) + ".txt";
  pid_t pid = -1;
  const long long spawned = Now();
  Start(program, timing, pid);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));  // shown, and drawn by now
  kill(pid, SIGTERM);
  waitpid(pid, nullptr, 0);
  std::ifstream in(timing);
  std::string word;
  long long at = 0;
  double ms = NAN;
  if (in >> word >> at && word == "first_frame") ms = static_cast<double>(at - spawned) / 1e6;
  std::remove(timing.c_str());
  return ms;
}

Figures Measure(const std::string& name, const std::string& program, bool fly, double seconds) {
  Figures f;
  f.name = name;
  const std::string timing = "/tmp/mothership-loop-" + std::to_string(getpid()) + ".txt";
  pid_t pid = -1;
  const long long spawned = Now();
  const std::string window = Start(program, timing, pid);
  std::FILE* keys = nullptr;  // wl-keys, while Z is held on Wayland
  if (fly && Wayland()) {
    // The new window has the keyboard; Z (Linux key 44) held until the end.
    keys = popen(std::getenv("WL_KEYS"), "w");
    if (keys) {
      std::fputs("sleep 200\ndown 44\n", keys);
      std::fflush(keys);
    }
  } else if (fly) {
    // Thrust held: the craft flies at the ceiling, where no enemy row reaches it.
    std::system(("xdotool windowfocus --sync " + window).c_str());
    std::system("xdotool keydown z");
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  const long long t0 = Now(), cpu0 = CpuNanoseconds(pid);
  std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
  const long long t1 = Now(), cpu1 = CpuNanoseconds(pid);
  f.rss_kb = PeakRssKb(pid);
  f.cpu = static_cast<double>(cpu1 - cpu0) / static_cast<double>(t1 - t0);
  kill(pid, SIGTERM);
  waitpid(pid, nullptr, 0);
  if (keys) {
    std::fputs("up 44\n", keys);
    pclose(keys);
  } else if (fly) {
    std::system("xdotool keyup z");
  }

  std::ifstream in(timing);
  std::string word;
  long long a = 0, b = 0;
  std::vector<double> late, fired;
  while (in >> word) {
    if (word == "first_frame") {
      in >> a;
      f.first_frame_ms = static_cast<double>(a - spawned) / 1e6;
    } else if (word == "tick") {
      in >> a >> b;
      if (b < t0 || b > t1) continue;
      late.push_back(static_cast<double>(b - a) / 1e6);
      fired.push_back(static_cast<double>(b) / 1e6);
    }
  }
  std::remove(timing.c_str());
  if (fired.size() > 1) {
    f.period_ms = (fired.back() - fired.front()) / static_cast<double>(fired.size() - 1);
    f.period_error = std::fabs(f.period_ms - kPeriodMs) / kPeriodMs;
    f.p50 = Percentile(late, 0.50);
    f.p99 = Percentile(late, 0.99);
    f.max = *std::max_element(late.begin(), late.end());
  }
  return f;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3 || !(std::getenv("DISPLAY") || (std::getenv("WAYLAND_DISPLAY") && std::getenv("WL_KEYS")))) {
    std::fprintf(stderr, "usage: loop_bench GAME BARE_LOOP [SECONDS], with DISPLAY set, or WAYLAND_DISPLAY and "
                         "WL_KEYS (see bench/run-loop-bench)\n");
    return 2;
  }
  const double seconds = argc > 3 ? std::atof(argv[3]) : 10;
  std::vector<Figures> all = {
      Measure("title card", argv[1], false, seconds),
      Measure("in play", argv[1], true, seconds),
      Measure("bare SDL loop", argv[2], false, seconds),
  };
  std::printf("| run | period ms | period error | late p50 ms | late p99 ms | late max ms | CPU of a core | peak RSS MB | first frame ms |\n");
  std::printf("|---|---|---|---|---|---|---|---|---|\n");
  for (const Figures& f : all) {
    std::printf("| %s | %.4f | %.3f %% | %.3f | %.3f | %.3f | %.3f %% | %.1f | %.1f |\n", f.name.c_str(), f.period_ms,
                100 * f.period_error, f.p50, f.p99, f.max, 100 * f.cpu, static_cast<double>(f.rss_kb) / 1024.0,
                f.first_frame_ms);
  }
  std::printf("\nCPU in play against the bare loop: %.2f\n", all[1].cpu / all[2].cpu);

  // Starts alternate, so that whatever else the machine does weighs on both alike.
  constexpr int kStarts = 11;
  std::vector<double> game, bare;
  for (int n = 0; n < kStarts; ++n) {
    game.push_back(FirstFrameMs(argv[1]));
    bare.push_back(FirstFrameMs(argv[2]));
  }
  const double g = Percentile(game, 0.5), b = Percentile(bare, 0.5);
  std::printf("\nFirst frame, medians of %d alternating starts: the game %.1f ms, a bare SDL window %.1f ms; "
              "%.2f times the bare window's (target: at most 1.3)\n",
              kStarts, g, b, g / b);
  return 0;
}
