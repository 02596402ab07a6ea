// Counting two-sided plans by halves of the songs, for windows too long for
// the count's table of pairs of side totals: each half's ways of placing its
// songs are tabulated by their two side totals, and the two tables joined
// over the window. Its cost grows with 3^(n/2), not with the window.
#pragma once

#include <cstddef>

#include "core/count_progress.h"
#include "core/song_table.h"
#include "core/wide_count.h"

namespace reelcalc {

// What counting `list` by halves costs at most, in the units of
// plan_table_work (the table's steps); infinity where the halves do not
// serve. Halves whose placements meet on equal totals take less.
double plan_halves_work(const SongList& list);

// What the count's table of pairs of side totals below `totals` costs on
// `list`: one step for each cell of each song's row, for each modulus the
// count needs.
double plan_table_work(const SongList& list, TimeValue totals);

// Sets count to the number of plans of `list` (no negative time) and returns
// true; or returns false, counting nothing, as soon as the tables of the
// halves would take more than `bytes`, or at once when MaxTime is the
// largest time value (where side totals saturate) or a half has 2^64 ways
// or more. Tells `progress` (when not null) how far it has come. Lower
// MaxTime as with_reachable_max_time does first, so that a window open at the top
// (MaxTime past every total) does not keep the halves from serving.
bool count_plans_by_halves(const SongList& list, std::size_t bytes, CountProgress* progress,
                           PlanCount& count);

}  // namespace reelcalc
