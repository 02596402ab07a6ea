// The exact number of qualifying combinations, without listing them.
#pragma once

#include <cstddef>

#include "core/combination_count_halves.h"
#include "core/count_progress.h"
#include "core/listing.h"

namespace reelcalc {

// How many combinations search_combinations would report with no stop
// count (at most 2^99 - 1, which a Subset holds).
//
// Where the running totals the walk can meet (from the sum of the negative
// times up to MaxTime) span at most count_cells values, the count is taken
// over totals: song by song, from the highest down as the walk decodes,
// each total keeps how many choices so far arrive at it without ever
// passing MaxTime. That takes songs x span steps: a 99-song list of tape
// times answers at once. Other lists are counted by halves of the songs
// where their tables fit halves_bytes (combination_count_halves.h), else by
// running `method` without writing anything, which is exact but may take
// long on lists built to be hard. The halves and that run tell `progress`
// (when not null) how far they have come.
constexpr std::size_t kDefaultCountCells = std::size_t{1} << 18;
Subset count_combinations(const SongList& list, SearchMethod method = SearchMethod::kFast,
                          std::size_t count_cells = kDefaultCountCells,
                          std::size_t halves_bytes = kCombinationHalvesBytes,
                          CountProgress* progress = nullptr);

}  // namespace reelcalc
