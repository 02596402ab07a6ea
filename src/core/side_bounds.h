// The test the both-sides walk leans on when the tables of pairs of totals
// would not fit: conditions every plan must meet, which prune the walk
// without ever losing a plan, and the exact rules once no song is left.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/song_list.h"
#include "core/targets.h"
#include "core/time_value.h"

namespace reelcalc {

class SideBounds {
 public:
  // A side as in the pair tables (0: empty, t + 1: songs of total t), with
  // exact 128-bit sums: 99 time values stay far inside them.
  using Index = __int128;

  // For a list with no negative time. The tables of single totals are
  // built when they fit in table_bytes; without them only sums bound the
  // walk.
  SideBounds(const SongList& list, std::size_t table_bytes);

  // Sets out to side with a song of d seconds added; false once that side
  // is past MaxTime, where it stays, since times only add up.
  bool add_song(Index side, TimeValue d, Index& out) const {
    out = side == 0 ? static_cast<Index>(d) + 1 : side + d;
    return saturated_total(out - 1) <= MaxTime_;
  }

  // With j > 0, false only when songs j..1 cannot finish a plan from sides
  // a and b with A's total in [t.a_lo, t.a_hi] and B's in [t.b_lo, t.b_hi]
  // (the mirror is not tried). With j == 0, whether a and b end such a
  // plan: both non-empty, both totals on target. The targets lie in the
  // window.
  bool can_finish(int j, Index a, Index b, const Targets& t) const;

  // A side's total as the rules add it: saturating, which for non-negative
  // times is the exact sum cut off at the largest time value.
  static TimeValue saturated_total(__int128 sum);

 private:
  // Whether row j of a table of `words` words a row has a bit in [lo, hi].
  static bool any(const std::vector<std::uint64_t>& table, std::size_t words, int j, __int128 lo,
                  __int128 hi);

  TimeValue MaxTime_;
  std::vector<__int128> all_;    // all_[j]: the sum of songs 1..j
  std::vector<__int128> stars_;  // stars_[j]: the sum of the starred songs among 1..j
  // With the tables: alone_ row j has bit s when some of songs j..1 can
  // make one side's addition s (as an index: 0 none, t + 1 songs of total
  // t); both_ row j has bit t when songs j..1 with every star among them can
  // add t to the two sides together (t <= 2 MaxTime). Each side must find
  // its addition in alone_, and the two together theirs in both_.
  bool tables_ = false;
  std::size_t alone_words_ = 0, both_words_ = 0;
  std::vector<std::uint64_t> alone_, both_;
};

}  // namespace reelcalc
