// What every soak shares: the seeded player's choices, the figures sampled
// from /proc for a process and everything it started, and the one line
// that judges a run.
#pragma once

#include <dirent.h>
#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace soak {

// Memory, open files and CPU time of a process tree at one moment.
struct Sample {
  double seconds = 0;  // since the soak began
  long rss_kb = 0;     // resident, the whole tree
  int files = 0;       // open file descriptors, the whole tree
  double cpu = 0;      // CPU seconds used so far, the whole tree
};

// The process and every process under it, from /proc.
inline std::vector<pid_t> Tree(pid_t root) {
  std::vector<std::pair<pid_t, pid_t>> parent_of;  // (pid, ppid)
  if (DIR* d = opendir("/proc")) {
    while (dirent* e = readdir(d)) {
      const pid_t pid = static_cast<pid_t>(std::atol(e->d_name));
      if (pid <= 0) continue;
      std::ifstream stat("/proc/" + std::string(e->d_name) + "/stat");
      std::string line;
      if (!std::getline(stat, line)) continue;
      const size_t close = line.rfind(')');  // the name may hold spaces and brackets
      if (close == std::string::npos) continue;
      std::istringstream rest(line.substr(close + 2));
      char state = 0;
      pid_t ppid = 0;
      rest >> state >> ppid;
      parent_of.emplace_back(pid, ppid);
    }
    closedir(d);
  }
  std::vector<pid_t> tree = {root};
  for (size_t k = 0; k < tree.size(); ++k) {
    for (const auto& [pid, ppid] : parent_of) {
      if (ppid == tree[k]) tree.push_back(pid);
    }
  }
  return tree;
}

// Whether the process is there and not a zombie.
inline bool Alive(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(stat, line) || line.rfind(')') == std::string::npos || line.rfind(')') + 2 >= line.size()) return false;
  return line[line.rfind(')') + 2] != 'Z';
}

inline Sample Take(pid_t root, double seconds) {
  Sample s;
  s.seconds = seconds;
  const long tick = sysconf(_SC_CLK_TCK);
  for (const pid_t pid : Tree(root)) {
    const std::string dir = "/proc/" + std::to_string(pid);
    std::ifstream status(dir + "/status");
    for (std::string line; std::getline(status, line);) {
      if (line.rfind("VmRSS:", 0) == 0) s.rss_kb += std::atol(line.c_str() + 6);
    }
    std::ifstream stat(dir + "/stat");
    std::string line;
    if (std::getline(stat, line) && line.rfind(')') != std::string::npos) {
      std::istringstream rest(line.substr(line.rfind(')') + 2));
      std::string field;
      // After the state: fields 4 to 13, then utime and stime.
      for (int n = 3; n <= 13 && rest >> field; ++n) {
      }
      long utime = 0, stime = 0;
      rest >> utime >> stime;
      s.cpu += static_cast<double>(utime + stime) / static_cast<double>(tick);
    }
    if (DIR* d = opendir((dir + "/fd").c_str())) {
      while (dirent* e = readdir(d)) s.files += e->d_name[0] != '.';
      closedir(d);
    }
  }
  return s;
}

// The run's time: how long it plays, and when to sample (every minute, or a
// sixth of a shorter run, at least 5 s apart).
class Schedule {
 public:
  explicit Schedule(double minutes)
      : total_(minutes * 60), interval_(minutes >= 2 ? 60 : std::max(total_ / 6, 5.0)), next_(interval_) {}
  double Since() const { return std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count(); }
  bool Playing() const { return Since() < total_; }
  // True once each interval.
  bool SampleDue() {
    if (Since() < next_) return false;
    next_ += interval_;
    return true;
  }
  std::chrono::steady_clock::time_point start() const { return start_; }

 private:
  std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
  double total_, interval_, next_;
};

// How a run went, for the judgement.
struct Run {
  std::string platform;
  double minutes = 0;
  int games = 0;
  std::vector<Sample> samples;  // the first after the warm-up interval, then each interval, then the end
  bool running_at_end = false;
  std::string replay;           // empty: replays to the state the game ended in; else what differed
  int exit_status = -1;
  double growth_limit_kb = 2048;  // 2 MB; a browser: 2 % of its memory
};

inline std::string Mb(long kb) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.1f", static_cast<double>(kb) / 1024.0);
  return buf;
}

// One line: the figures, then "ok" or what failed. True when ok.
inline bool Judge(const Run& run) {
  std::vector<std::string> failed;
  std::string figures = run.platform + ": " + std::to_string(static_cast<int>(run.minutes * 60 + 0.5)) + " s, " +
                        std::to_string(run.games) + " games";
  if (run.samples.size() < 2) {
    failed.push_back("too few samples");
  } else {
    const Sample& first = run.samples.front();
    const Sample& last = run.samples.back();
    long peak = 0;
    int most_files = 0;
    for (const Sample& s : run.samples) {
      peak = std::max(peak, s.rss_kb);
      most_files = std::max(most_files, s.files);
    }
    const long growth = peak - first.rss_kb;
    const double cpu = last.seconds > first.seconds ? 100.0 * (last.cpu - first.cpu) / (last.seconds - first.seconds) : 0;
    char buf[256];
    std::snprintf(buf, sizeof buf, ", RSS %s MB after the first interval, %s MB at most (%+.1f MB), files %d to %d, CPU %.1f %%",
                  Mb(first.rss_kb).c_str(), Mb(peak).c_str(), static_cast<double>(growth) / 1024.0, first.files,
                  most_files, cpu);
    figures += buf;
    if (static_cast<double>(growth) >= run.growth_limit_kb) failed.push_back("memory grew by " + Mb(growth) + " MB");
    if (most_files > first.files) failed.push_back("open files grew from " + std::to_string(first.files) + " to " + std::to_string(most_files));
  }
  figures += ", exit " + std::to_string(run.exit_status);
  if (!run.running_at_end) failed.push_back("the game had stopped before the end");
  if (!run.replay.empty()) failed.push_back(run.replay);
  if (run.exit_status != 0) failed.push_back("exit status " + std::to_string(run.exit_status));
  if (run.games < 1) failed.push_back("no game was played");
  std::string verdict;
  for (const std::string& f : failed) verdict += (verdict.empty() ? "" : "; ") + f;
  std::printf("%s: %s\n", figures.c_str(), verdict.empty() ? "ok" : verdict.c_str());
  std::fflush(stdout);
  return verdict.empty();
}

// The player's choices, seeded: how long to wait, whether to thrust, when to
// give up steering for a moment.
class Player {
 public:
  explicit Player(unsigned seed) : random_(seed) {}
  int Between(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }
  bool Chance(double p) { return std::uniform_real_distribution<double>(0, 1)(random_) < p; }

  // What to hold, from where the craft and the person are (x of each; -1:
  // not seen): steer toward the person, now and then the other way; thrust
  // in bursts. Keys as 'L', 'R', 'Z' held.
  std::string Decide(int craft, int person) {
    if (--hold_for_ <= 0) {
      hold_for_ = Between(2, 12);
      thrust_ = Chance(0.45);
      wander_ = Chance(0.15);
    }
    std::string keys;
    if (craft >= 0 && person >= 0) {
      const bool left = person + 4 < craft, right = person > craft + 4;
      if (left != wander_ && (left || right)) keys += 'L';
      if (right != wander_ && (left || right)) keys += 'R';
    }
    if (thrust_) keys += 'Z';
    return keys;
  }

 private:
  std::mt19937 random_;
  int hold_for_ = 0;
  bool thrust_ = false, wander_ = false;
};

}  // namespace soak
