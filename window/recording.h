// A session written down as it happens, as a script the simulator runs
// unchanged, and the steps of such a script for the window to play back.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "window/runtime.h"

namespace ms {

// The most periods one `tick` line may ask for.
constexpr std::uint64_t kMaxTicksPerLine = 1'000'000'000;

// One command of a script that the game sees: what a replay performs.
struct Step {
  enum class Kind { seed, rand, down, up, tick, timer };
  Kind kind = Kind::tick;
  std::uint64_t n = 0;  // the seed, the key code, the periods, or the timer (0 is Timer1)
  double r = 0;         // the draw
};

// Writes what the rules are handed, in the order they are handed it: keys,
// random draws (each before the handler that takes it) and timer periods.
// One timer running alone writes `tick N`, which the simulator repeats
// exactly; timers running side by side, each on its own phase, write
// `timer N` for each tick so that their real order survives. Periods in
// which no timer runs are written as `tick N` too, so that a replay waits as
// long as the player did.
class Recorder {
 public:
  // Told once, in one sentence, when the file stops taking what is written.
  using Complaint = std::function<void(const std::string&)>;

  explicit Recorder(Complaint complain);
  ~Recorder();
  Recorder(const Recorder&) = delete;
  Recorder& operator=(const Recorder&) = delete;

  // Creates the file and starts with a comment saying when and by which
  // version. False, with a sentence in error, when it cannot be created.
  bool Open(const std::string& path, const std::string& version, std::int64_t now, std::string& error);
  bool on() const { return file_ != nullptr; }

  void Key(bool down, int code, std::int64_t now);
  // A tick about to run its handler; alone when no other timer runs beside it.
  void Tick(TimerId t, bool alone);
  void Draw(double r);
  void Box(const std::string& caption, const std::string& text);
  // After every handler: whether a timer still runs, from which the
  // periods in which none does are counted.
  void After(bool timer_running, std::int64_t now);

  // When the next write to the file falls due; none when nothing waits.
  std::optional<std::int64_t> FlushDue() const;
  void Flush(std::int64_t now);

 private:
  void WriteIdle(std::int64_t now);
  void WriteTicks(std::uint64_t n);
  void Emit();  // the pending line, its draws first, then its comments
  void Stop(int error);

  Complaint complain_;
  std::FILE* file_ = nullptr;
  std::string path_;
  std::string out_;  // written, not yet in the file
  std::int64_t last_flush_ = 0;
  std::optional<std::int64_t> idle_since_;

  // The line being gathered: a run of ticks, or one key or timer line, with
  // the draws taken while it ran and the comments that follow it.
  std::vector<double> draws_;
  std::uint64_t ticks_ = 0;
  std::string line_;
  std::string comments_;
  bool closed_ = false;  // a box came up: the run of ticks ends there
};

}  // namespace ms
