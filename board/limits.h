// What keeps one board process responsive: a rate per address, and a
// bounded queue of replays.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <unordered_map>

namespace ms::board {

// So many requests a minute from one address, in a burst or spread out.
// Addresses are kept only as keys the caller hashed, and only in memory.
class RateLimit {
 public:
  explicit RateLimit(int per_minute) : per_minute_(per_minute) {}
  // Takes one request's share; false when this key has used its minute's.
  bool Take(const std::string& key, std::int64_t now_ms);

 private:
  struct Bucket {
    double tokens;
    std::int64_t at;
  };
  int per_minute_;
  std::mutex mutex_;
  std::unordered_map<std::string, Bucket> buckets_;
};

// At most `workers` replays at once and `waiting` more in line; a replay
// beyond that is turned away at once instead of queueing without end.
class ReplayGate {
 public:
  ReplayGate(int workers, int waiting) : workers_(workers), waiting_room_(waiting) {}

  // Holds a place until it goes out of scope; admitted() false when turned away.
  class Pass {
   public:
    explicit Pass(ReplayGate& gate) : gate_(gate), admitted_(gate.Enter()) {}
    ~Pass() {
      if (admitted_) gate_.Leave();
    }
    Pass(const Pass&) = delete;
    Pass& operator=(const Pass&) = delete;
    bool admitted() const { return admitted_; }

   private:
    ReplayGate& gate_;
    bool admitted_;
  };

 private:
  bool Enter();
  void Leave();

  int workers_, waiting_room_;
  int running_ = 0, waiting_ = 0;
  std::mutex mutex_;
  std::condition_variable free_;
};

}  // namespace ms::board
