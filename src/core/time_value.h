// Time values: a playing time, a limit of the window or a running total, as
// a count of seconds. Every layer of the program shares this one type.
#pragma once

#include <cstdint>
#include <limits>

namespace reelcalc {

// A count of seconds. Wide enough that no sum of 99 durations wraps; sums
// that would still overflow saturate instead (see add_saturated).
using TimeValue = std::int64_t;

// a + b, clamped to the range of int64_t instead of wrapping.
inline std::int64_t add_saturated(std::int64_t a, std::int64_t b) {
  std::int64_t sum;
  if (!__builtin_add_overflow(a, b, &sum)) return sum;
  return b > 0 ? std::numeric_limits<std::int64_t>::max()
               : std::numeric_limits<std::int64_t>::min();
}

}  // namespace reelcalc
