// The plans of a run as the page draws them: for each reported block the
// songs of each side and the side's total, handed over in batches.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/request.h"
#include "core/song_list.h"

namespace reelcalc {

// One batch of blocks, flat: for each block the number of sides (1 or 2),
// then for each side its total as the report shows it (the pauses between
// its songs included), the number of its songs and their song numbers,
// lowest first.
using BlockBatch = std::vector<double>;

struct BlockFeed {
  // Takes a batch; returns false to end the search.
  std::function<bool(const BlockBatch&)> take;
  // Whether the batch so far should go out now, told how many blocks it holds.
  std::function<bool(std::int64_t blocks)> due;
};

// Answers the question of `request` on `list` as the report would: the same
// blocks in the same order, up to the same stop count. For a count it hands
// over nothing and returns the count's digits; otherwise it returns "".
std::string plan_blocks(const SongList& list, const SearchRequest& request, BlockFeed& feed);

}  // namespace reelcalc
