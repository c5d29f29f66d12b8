/*
 * Writes the gathered timing log to a text file, the first frame's time first, then one line per
 * tick with its due time before its fired time.
 */
#include "runtime/tick_log.h"

#include <cstdio>

namespace ms {

bool TickLog::Write(const std::string& path) const {
  std::FILE* f = std::fopen(path.c_str(), "w");
  if (!f) return false;
  std::fprintf(f, "first_frame %lld\n", static_cast<long long>(first_frame_));
  for (const auto& [due, fired] : ticks_) {
    std::fprintf(f, "tick %lld %lld\n", static_cast<long long>(due), static_cast<long long>(fired));
  }
  return std::fclose(f) == 0;
}

}  // namespace ms
