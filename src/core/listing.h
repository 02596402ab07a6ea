// The listing of one side: which subsets of the songs fit the window and
// hold every required song, in the order they are reported.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/request.h"
#include "core/sinks.h"
#include "core/song_list.h"
#include "core/subset.h"

namespace reelcalc {

// The reference search: visits every subset number from the subset of all
// songs down to 1. Each is decoded from its highest song down; decoding stops
// as soon as the running total exceeds MaxTime, and such a subset fails. A
// subset qualifies when MinTime <= total <= MaxTime and it holds every
// starred song. Its cost doubles with every song.
void walk_all_subsets(const SongList& list, CombinationSink& sink);

// The fast search: reports exactly the combinations walk_all_subsets reports,
// with the same totals, in the same order, and stops where it stops. It
// skips every branch that cannot hold a qualifying subset; with
// non-negative times (and a MaxTime below about 90 hours) every branch it
// enters holds one, so its cost follows the size of the report rather than
// 2^number_of_songs. Other lists rest on a table of remembered states of
// memo_slots entries (a power of two; 2^18 take 4 MiB), which tests shrink
// to try the fallback for states it has no room for.
constexpr std::size_t kDefaultMemoSlots = std::size_t{1} << 18;
void search_combinations(const SongList& list, CombinationSink& sink,
                         std::size_t memo_slots = kDefaultMemoSlots);

}  // namespace reelcalc
