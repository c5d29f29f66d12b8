// Real time for the windowed backends: one monotonic clock, and the tick
// period all three timers share.
#pragma once

#include <cstdint>

namespace ms {

// 64 ticks a second, the shortest period of the system this game was made on.
constexpr std::int64_t kTickNanoseconds = 15'625'000;

// Nanoseconds on a monotonic clock.
std::int64_t ClockNow();

// A seed that differs from run to run: the wall clock mixed with the monotonic one.
std::uint64_t ClockSeed();

}  // namespace ms
