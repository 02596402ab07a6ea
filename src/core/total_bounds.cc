/*
 * Computes the least and greatest totals songs 1..j can add, to tell whether a running total can
 * still reach the window.
 */
#include "core/total_bounds.h"

namespace reelcalc {

TotalBounds::TotalBounds(const std::vector<TimeValue>& duration, const std::vector<bool>& starred)
    : duration_(duration), starred_(starred), low_(duration.size(), 0), high_(duration.size(), 0) {
  for (std::size_t j = 1; j < duration.size(); ++j) {
    const TimeValue d = duration[j];
    // Durations 5, -2 and a starred 3 give low_ 0, 0, -2, 1 and high_ 0, 5, 5, 8.
    low_[j] = low_[j - 1] + (starred[j] || d < 0 ? d : 0);
    high_[j] = high_[j - 1] + (starred[j] || d > 0 ? d : 0);
  }
}

bool TotalBounds::within_saturating(int j, TimeValue RunTime, TimeValue MinTime,
                                    TimeValue MaxTime) const {
  TimeValue high = RunTime, low = RunTime;
  // Runs downward because saturated sums can depend on order.
  for (int y = j; y >= 1; --y) {
    if (starred_[y] || duration_[y] >= 0) high = add_saturated(high, duration_[y]);
    if (starred_[y] || duration_[y] < 0) low = add_saturated(low, duration_[y]);
  }
  return high >= MinTime && low <= MaxTime;
}

}  // namespace reelcalc
