// A session written down as it happens, as a script the simulator runs
// unchanged.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "runtime/listener.h"
#include "script/step.h"

namespace ms {

// Writes what the rules are handed, in the order they are handed it: the
// rules' version and the generator's seed first, then keys, timer periods
// and every later seed (the reset's, after a GAME OVER box), so that the
// draws follow from the seeds; only draws a replay gave are written, each
// before the handler that takes it.
// One timer running alone writes `tick N`, which the simulator repeats
// exactly; timers running side by side, each on its own phase, write
// `timer N` for each tick so that their real order survives. Periods in
// which no timer runs are written as `tick N` too, so that a replay waits as
// long as the player did.
class Recorder final : public Listener {
 public:
  // Told once, in one sentence, when the file stops taking what is written.
  using Complaint = std::function<void(const std::string&)>;

  explicit Recorder(Complaint complain);
  ~Recorder() override;
  Recorder(const Recorder&) = delete;
  Recorder& operator=(const Recorder&) = delete;

  // Creates the file and starts with a comment saying when and by which
  // version, then the rules' version and the seed the generator last took.
  // False, with a sentence in error, when it cannot be created.
  bool Open(const std::string& path, const std::string& version, std::uint64_t seed, std::int64_t now,
            std::string& error);
  bool on() const { return file_ != nullptr; }

  void Key(bool down, int code, std::int64_t now) override;
  void Tick(TimerId t, bool alone, std::int64_t due, std::int64_t now) override;
  void Seeded(std::uint64_t seed, std::int64_t now) override;
  void Draw(double r) override;
  void Box(const std::string& caption, const std::string& text) override;
  // The periods in which no timer runs are counted from here.
  void After(bool timer_running, std::int64_t now) override;

  // When the next write to the file falls due; none when nothing waits.
  std::optional<std::int64_t> FlushDue() const override;
  void Flush(std::int64_t now) override;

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
