/*
 * Both values come from std::chrono: the steady clock converted to nanoseconds, and for the seed
 * that count XORed with the system clock's raw tick count.
 */
#include "runtime/clock.h"

#include <chrono>

namespace ms {

std::int64_t ClockNow() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

std::uint64_t ClockSeed() {
  const auto wall = std::chrono::system_clock::now().time_since_epoch().count();
  return static_cast<std::uint64_t>(wall) ^ static_cast<std::uint64_t>(ClockNow());
}

}  // namespace ms
