// Bounds on the totals the lowest songs can add, for lists the tables of
// reachable totals cannot cover: the fast search's quick test before it
// works a state out.
#pragma once

#include <vector>

#include "core/time_value.h"

namespace reelcalc {

class TotalBounds {
 public:
  TotalBounds() = default;
  // low_[j] and high_[j]: the least and the greatest total songs j..1 of
  // duration[1..n] can add, every star among them included.
  TotalBounds(const std::vector<TimeValue>& duration, const std::vector<bool>& starred);

  // Whether the least and the greatest total songs j..1 can add leave
  // RunTime a way into [MinTime, MaxTime], for lists whose sums never leave
  // the range of a time value.
  bool within(int j, TimeValue RunTime, TimeValue MinTime, TimeValue MaxTime) const {
    return RunTime + high_[j] >= MinTime && RunTime + low_[j] <= MaxTime;
  }

  // The same for any list, with the totals added the way the plain walk
  // adds them. Saturating addition never decreases when either operand
  // grows, so taking exactly the songs that do not lower the total (and the
  // stars) gives the greatest result, and the others the least.
  bool within_saturating(int j, TimeValue RunTime, TimeValue MinTime, TimeValue MaxTime) const;

 private:
  std::vector<TimeValue> duration_;
  std::vector<bool> starred_;
  std::vector<__int128> low_, high_;
};

}  // namespace reelcalc
