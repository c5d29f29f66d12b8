/*
 * Limits request rates with one token bucket per hashed key, refilled evenly over a minute, and
 * caps concurrent replays with a counting gate whose bounded waiting room turns away further
 * callers instead of blocking them.
 */
#include "board/limits.h"

#include <algorithm>

namespace ms::board {

bool RateLimit::Take(const std::string& key, std::int64_t now_ms) {
  const double capacity = per_minute_;
  const std::lock_guard<std::mutex> lock(mutex_);
  // Forget the buckets that have filled up again, before the map grows large.
  if (buckets_.size() > 100000) {
    for (auto it = buckets_.begin(); it != buckets_.end();) {
      it = now_ms - it->second.at > 60000 ? buckets_.erase(it) : std::next(it);
    }
  }
  auto [it, fresh] = buckets_.try_emplace(key, Bucket{capacity, now_ms});
  Bucket& b = it->second;
  if (!fresh) {
    // Refill is proportional to elapsed time and capped at capacity: at 30 a minute, a 10000 ms
    // gap restores 30 × 10000 / 60000 = 5 tokens.
    b.tokens = std::min(capacity, b.tokens + static_cast<double>(now_ms - b.at) * capacity / 60000.0);
    b.at = now_ms;
  }
  if (b.tokens < 1) return false;
  b.tokens -= 1;
  return true;
}

bool ReplayGate::Enter() {
  std::unique_lock<std::mutex> lock(mutex_);
  if (running_ >= workers_) {
    if (waiting_ >= waiting_room_) return false;
    ++waiting_;
    free_.wait(lock, [this] { return running_ < workers_; });
    --waiting_;
  }
  ++running_;
  return true;
}

void ReplayGate::Leave() {
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    --running_;
  }
  free_.notify_one();
}

}  // namespace ms::board
