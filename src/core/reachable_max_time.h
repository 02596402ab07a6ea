// The highest total a side of a plan can reach: the songs that fit under
// MaxTime, all together.
#pragma once

#include "core/song_list.h"

namespace reelcalc {

// The total of all the songs that fit under MaxTime, each alone.
__int128 total_under_max_time(const SongList& list);

// The list with MaxTime lowered to the total of all the songs that fit
// under it, when that is less: no side can pass that total, so the plans
// stay the same, and the tables need room only for totals that can occur.
SongList with_reachable_max_time(const SongList& list);

}  // namespace reelcalc
