// The totals that the lowest songs of a list can still add: the table every
// exact question about one side rests on (the listing, the best fit).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/song_table.h"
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
    if (lo > hi) return false;
    const std::uint64_t* row = &bits_[j * words_];
    std::size_t first = static_cast<std::size_t>(lo / 64), last = static_cast<std::size_t>(hi / 64);
    std::uint64_t from_lo = ~std::uint64_t{0} << (lo % 64);
    std::uint64_t to_hi = ~std::uint64_t{0} >> (63 - hi % 64);
    if (first == last) return (row[first] & from_lo & to_hi) != 0;
    if ((row[last] & to_hi) != 0 || (row[first] & from_lo) != 0) return true;
    for (std::size_t w = last - 1; w > first; --w) {
      if (row[w] != 0) return true;
    }
    return false;
  }

  // Whether songs j..1 can add exactly s seconds; any s.
  bool has(int j, TimeValue s) const {
    if (s < 0 || s > MaxTime_) return false;
    return (bits_[j * words_ + static_cast<std::size_t>(s / 64)] >> (s % 64) & 1) != 0;
  }

 private:
  TimeValue MaxTime_;
  std::size_t words_;  // per row
  std::vector<std::uint64_t> bits_;
};

}  // namespace reelcalc
