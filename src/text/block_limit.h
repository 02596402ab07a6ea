// How many blocks a run's report holds at most: the rule of the stop count
// and of --best, for front-ends that show the blocks their own way.
#pragma once

#include <algorithm>
#include <cstdint>

#include "core/request.h"
#include "core/song_list.h"

namespace reelcalc {

// The most blocks the report of `request` on `list` may hold; 0 or less for
// no limit. A listing stops at the stop count; a best fit at its N, or at a
// positive stop count when that is smaller. Other stop counts never match a
// running count.
inline std::int64_t block_limit(const SongList& list, const SearchRequest& request) {
  if (request.question != SearchRequest::Question::kBest) return list.stop_after_combo;
  return list.stop_after_combo > 0 ? std::min(request.best, list.stop_after_combo) : request.best;
}

}  // namespace reelcalc
