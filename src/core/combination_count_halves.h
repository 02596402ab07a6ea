// Counting one side's combinations by halves of the songs, for lists whose
// running totals span too many values for the count over totals (negative
// times, windows of days): the subsets of the high songs and of the low songs
// are tabulated apart and joined. Its cost grows with 2^(n/2), not with the
// span.
#pragma once

#include <cstddef>

#include "core/count_progress.h"
#include "core/song_list.h"
#include "core/subset.h"

namespace reelcalc {

// The memory the halves' tables may take by default.
constexpr std::size_t kCombinationHalvesBytes = std::size_t{512} << 20;

// Sets count to the number of combinations walk_all_subsets reports on
// `list` (no stop count) and returns true; or returns false, counting
// nothing, when the halves do not serve the list: some running total could
// pass the range of a time value (where the walk's sums saturate), or the
// tables would take more than `bytes`. Tells `progress` (when not null) how far it has come.
//
// The walk decodes a subset from its highest song down and gives up on it
// once the running total passes MaxTime, which with negative times can
// happen before the total comes back down. So the high half keeps only the
// subsets it does not give up on, by total; the low half keeps each of its
// subsets by total and by the highest running total it reaches on its own;
// a high subset and a low one make a combination when the first total
// plus the second's highest stays within MaxTime and the two totals add up
// to MinTime or more.
bool count_combinations_by_halves(const SongList& list, std::size_t bytes, CountProgress* progress,
                                  Subset& count);

}  // namespace reelcalc
