// The best fit: the qualifying combinations that leave the least tape
// unused, greatest total first.
#pragma once

#include <cstdint>

#include "core/listing.h"

namespace reelcalc {

// Reports at most `best` (>= 1) of the combinations search_combinations
// reports: greatest total first, equal totals in descending subset number.
// The sink may end it sooner.
//
// With non-negative times (where ReachableTotals serves the list) the totals
// are taken from MaxTime down, skipping every total no choice reaches, and
// for each only the subsets of exactly that total are walked, each branch
// leading to one: the cost follows `best`, not the number that qualify.
// Other lists keep the best `best` in a heap while `method` searches them
// all, in memory that follows `best`.
void best_combinations(const SongList& list, std::int64_t best, CombinationSink& sink,
                       SearchMethod method = SearchMethod::kFast);

}  // namespace reelcalc
