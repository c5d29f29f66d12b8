/*
 * Formats a number as text, with a blank in the sign column for values zero or above.
 */
#include "form/runtime.h"

#include <charconv>
#include <cmath>

#include "form/float_chars.h"

namespace ms {

std::string Str(double value) {
  // The blank sits in buf[0] and the digits are written from buf + 1. The return keeps that blank
  // only when the value is >= 0.
  char buf[40] = {' '};
  const bool whole = std::fabs(value) < 9e18 && value == std::trunc(value);
  const auto r = whole ? std::to_chars(buf + 1, buf + sizeof buf, static_cast<long long>(value))
                       : ShortestChars(buf + 1, buf + sizeof buf, value);
  return std::string(value >= 0 ? buf : buf + 1, r.ptr);
}

}  // namespace ms
