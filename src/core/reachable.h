// The totals that the lowest songs of a list can still add: the table every
// exact question about one side rests on (the listing, the best fit).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/bit_rows.h"
#include "core/song_list.h"
#include "core/time_value.h"

namespace reelcalc {

// Row j holds one bit per total 0..MaxTime: bit s is set when some choice
// among songs j..1 that holds every starred one of them adds exactly s
// seconds. Row 0 holds only 0 (nothing taken adds nothing).
//
// Only lists of non-negative times have such a table: with them a running
// total never goes down, so "songs j..1 can bring RunTime into the window"
// is exactly "row j has a bit in [MinTime - RunTime, MaxTime - RunTime]".
class ReachableTotals {
 public:
  // The memory the tables may take, kept far below what a run may use.
  static constexpr std::size_t kBudgetBytes = std::size_t{4} << 20;

  // Whether the list has non-negative times and a MaxTime small enough for
  // the table to fit kBudgetBytes.
  static bool serves(const SongList& list);

  // Builds the table; serves(list) must hold.
  explicit ReachableTotals(const SongList& list);

  // Whether row j has a bit set in [lo, hi]; 0 <= lo, hi <= MaxTime.
  bool any(int j, TimeValue lo, TimeValue hi) const {
    return lo <= hi && any_bit_in(&bits_[j * words_], static_cast<std::size_t>(lo),
                                  static_cast<std::size_t>(hi));
  }

  // Whether songs j..1 can add exactly s seconds; any s.
  bool has(int j, TimeValue s) const {
    if (s < 0 || s > MaxTime_) return false;
    return bit_is_set(&bits_[j * words_], static_cast<std::size_t>(s));
  }

 private:
  TimeValue MaxTime_;
  std::size_t words_;  // per row
  std::vector<std::uint64_t> bits_;
};

}  // namespace reelcalc
