// The timing log for the loop benchmarks: when the first frame was shown,
// and each tick's due and actual time, on the run time's clock.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "runtime/listener.h"

namespace ms {

class TickLog final : public Listener {
 public:
  void Tick(TimerId, bool, std::int64_t due, std::int64_t now) override { ticks_.emplace_back(due, now); }
  void FirstFrame(std::int64_t now) override {
    if (first_frame_ == 0) first_frame_ = now;
  }

  const std::vector<std::pair<std::int64_t, std::int64_t>>& ticks() const { return ticks_; }
  void Clear() { ticks_.clear(); }
  // "first_frame T" then "tick DUE FIRED" a line; false when it cannot be written.
  bool Write(const std::string& path) const;

 private:
  std::int64_t first_frame_ = 0;
  std::vector<std::pair<std::int64_t, std::int64_t>> ticks_;
};

}  // namespace ms
