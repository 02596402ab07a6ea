// Counting two-sided plans by halves of the songs, for windows too long for
// the count's table of pairs of side totals: each half's ways of placing its
// songs are tabulated by their two side totals, and the two tables joined
// over the window. Its cost grows with 3^(n/2), not with the window.
#pragma once

#include <cstddef>
#include <limits>

#include "core/count_progress.h"
#include "core/song_list.h"
#include "core/wide_count.h"

namespace reelcalc {

// What counting `list` by halves costs, in steps of the count's table
// (plan_table); infinity where the halves do not serve or would take more
// than `bytes`. Where MaxTime is below 2^15 (546:08), the cells each half
// keeps after each song are counted first on bit rows of pairs of totals
// (128 MiB at most, about a 64th of the table's work); past that, 3^(n/2)
// bounds them.
double plan_halves_work(const SongList& list,
                        std::size_t bytes = std::numeric_limits<std::size_t>::max());

// Sets count to the number of plans of `list` (no negative time) and returns
// true; or returns false, counting nothing, as soon as the tables of the
// halves would take more than `bytes`, or at once when MaxTime is the
// largest time value (where side totals saturate) or a half has 2^64 ways
// or more. Tells `progress` (when not null) how far it has come. Lower
// MaxTime as with_reachable_max_time does first, so that a window open at the top
// (MaxTime past every total) does not keep the halves from serving.
bool count_plans_by_halves(const SongList& list, std::size_t bytes, CountProgress* progress,
                           WideCount& count);

}  // namespace reelcalc
