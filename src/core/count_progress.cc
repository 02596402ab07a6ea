#include "core/count_progress.h"

namespace reelcalc {
namespace {

// Progress is worked out once every this many finds: often enough to move
// several times a second, rarely enough to cost nothing.
constexpr unsigned kTickMask = (1u << 12) - 1;

}  // namespace

bool PlanWalkCounter::take(Subset a, const int*, int, TimeValue, Subset b, const int*, int,
                           TimeValue) {
  count_.multiply_add(1, 1);
  if (progress_ != nullptr && (++ticks_ & kTickMask) == 0) {
    // The walk decides songs from the highest down, each on A, on B, then
    // off: read as base-3 digits from the top, the plan is a fraction of the
    // way. Past the 34th digit a double holds nothing more.
    double done = 0, place = 1;
    for (int y = n_; y >= 1 && y > n_ - 34; --y) {
      place /= 3;
      const Subset bit = Subset{1} << (y - 1);
      done += place * ((a & bit) != 0 ? 0 : (b & bit) != 0 ? 1 : 2);
    }
    progress_->advance(done);
  }
  return true;
}

bool CombinationWalkCounter::take(Subset combination, const int*, int, int, TimeValue) {
  ++count_;
  if (progress_ != nullptr && (++ticks_ & kTickMask) == 0) {
    // Combinations come from 2^n - 1 down to 1.
    const double all = static_cast<double>(all_songs_subset(n_));
    progress_->advance((all - static_cast<double>(combination)) / all);
  }
  return true;
}

}  // namespace reelcalc
