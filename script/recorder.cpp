/*
 * Gathers a session into a script in memory. Key lines, timer lines and new tick runs close the
 * pending line through Emit, which writes that line's draws, its ticks, the line and its comments,
 * in that order. Periods with no timer running become ticks in WriteIdle, measured from the time
 * After noted. The text collects in out_ and reaches the file only on Flush, so a write error
 * stops the recording through Stop and the complaint, not the game.
 */
#include "script/recorder.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>

#include "runtime/clock.h"

namespace ms {

namespace {

constexpr std::int64_t kFlushEvery = 1'000'000'000;  // a kill loses at most this much

std::string UtcNow() {
  const std::time_t now = std::time(nullptr);
  char text[32] = "an unknown time";
  // gmtime may give null; the text then stays as initialised.
  if (const std::tm* utc = std::gmtime(&now)) std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S UTC", utc);
  return text;
}

// A comment stays on its line whatever the text holds.
std::string OneLine(std::string s) {
  for (char& c : s) {
    if (c == '\n' || c == '\r') c = ' ';
  }
  return s;
}

}  // namespace

Recorder::Recorder(Complaint complain) : complain_(std::move(complain)) {}

Recorder::~Recorder() {
  if (!on()) return;
  // The pending line is emitted and written before the file closes; a close that fails stops the
  // recording and complains.
  Flush(last_flush_);
  if (file_ && std::fclose(file_) != 0) {
    const int error = errno;
    file_ = nullptr;
    Stop(error);
  }
  file_ = nullptr;
}

bool Recorder::Open(const std::string& path, const std::string& version, std::uint64_t seed, std::int64_t now,
                    std::string& error) {
  file_ = std::fopen(path.c_str(), "wb");  // the same bytes on every platform
  if (!file_) {
    error = std::strerror(errno);
    return false;
  }
  path_ = path;
  last_flush_ = now;
  // Written with the first flush, so that a full disk stops the recording, not the game.
  out_ = "# mothership " + version + ", recorded " + UtcNow() + "; replay with mothership-sim or mothership --replay\n" +
         "rules " + std::to_string(kRulesVersion) + "\nseed " + std::to_string(seed) + "\n";
  return true;
}

void Recorder::WriteTicks(std::uint64_t n) {
  while (n > 0) {
    // Long runs are split into lines of at most kMaxTicksPerLine ticks each, the remainder last.
    const std::uint64_t line = std::min(n, kMaxTicksPerLine);
    out_ += "tick " + std::to_string(line) + "\n";
    n -= line;
  }
}

void Recorder::Emit() {
  if (!draws_.empty()) {
    out_ += "rand";
    for (const double r : draws_) {
      char text[40];
      std::snprintf(text, sizeof text, " %.17g", r);  // 17 digits read back to the same double
      out_ += text;
    }
    out_ += "\n";
  }
  if (ticks_ > 0) WriteTicks(ticks_);
  if (!line_.empty()) out_ += line_ + "\n";
  out_ += comments_;
  draws_.clear();
  ticks_ = 0;
  line_.clear();
  comments_.clear();
  closed_ = false;
}

void Recorder::WriteIdle(std::int64_t now) {
  if (!idle_since_) return;
  // Whole periods only: with 2.5 periods idle, 2 are written and idle_since_ moves on by 2, so the
  // half period is carried into the next call.
  const std::int64_t periods = (now - *idle_since_) / kTickNanoseconds;
  if (periods <= 0) return;
  Emit();
  WriteTicks(static_cast<std::uint64_t>(periods));
  *idle_since_ += periods * kTickNanoseconds;
}

void Recorder::Key(bool down, int code, std::int64_t now) {
  if (!on()) return;
  WriteIdle(now);
  Emit();
  line_ = (down ? "down " : "up ") + std::to_string(code);
}

void Recorder::Tick(TimerId t, bool alone, std::int64_t, std::int64_t) {
  if (!on()) return;
  // A lone timer's tick joins the pending run unless a box or seed closed it or the run is full;
  // otherwise the pending line is emitted and a new run of one starts.
  if (alone && ticks_ > 0 && !closed_ && ticks_ < kMaxTicksPerLine) {
    ++ticks_;
    return;
  }
  Emit();
  if (alone) {
    ticks_ = 1;
  } else {
    // Timers are written counting from 1, as the replay reads them back with n - 1.
    line_ = "timer " + std::to_string(static_cast<int>(t) + 1);
  }
}

// After the line that ran when it came: a reset's seed follows the tick
// that brought the box, and a run of ticks never goes on past it.
void Recorder::Seeded(std::uint64_t seed, std::int64_t now) {
  if (!on()) return;
  WriteIdle(now);
  comments_ += "seed " + std::to_string(seed) + "\n";
  closed_ = true;
}

void Recorder::Draw(double r) {
  if (on()) draws_.push_back(r);
}

void Recorder::Box(const std::string& caption, const std::string& text) {
  if (!on()) return;
  comments_ += "# " + OneLine(caption) + ": " + OneLine(text) + "\n";
  closed_ = true;
}

void Recorder::After(bool timer_running, std::int64_t now) {
  if (timer_running) {
    idle_since_.reset();
  } else if (!idle_since_) {
    idle_since_ = now;
  }
}

std::optional<std::int64_t> Recorder::FlushDue() const {
  if (!on() || (out_.empty() && draws_.empty() && ticks_ == 0 && line_.empty() && comments_.empty())) {
    return std::nullopt;
  }
  return last_flush_ + kFlushEvery;
}

void Recorder::Flush(std::int64_t now) {
  if (!on()) return;
  Emit();
  last_flush_ = now;
  if (out_.empty()) return;
  // errno is cleared first, so that a short write with no error code reaches Stop as 0 and is told
  // as EIO.
  errno = 0;
  const bool written = std::fwrite(out_.data(), 1, out_.size(), file_) == out_.size();
  const int write_error = errno;
  // The buffer is dropped either way; on failure Stop ends the recording.
  out_.clear();
  if (!written) return Stop(write_error);
  if (std::fflush(file_) != 0) return Stop(errno);
}

void Recorder::Stop(int error) {
  if (file_) std::fclose(file_);
  file_ = nullptr;
  out_.clear();
  complain_("the recording stopped because " + path_ + " could not be written (" +
            std::strerror(error ? error : EIO) + "); the game goes on without it.");
}

}  // namespace ms
