// A side of a two-sided plan as a table index, and the arithmetic of such
// indices that the walks and the tables of pairs share.
#pragma once

#include <cstdint>

#include "core/time_value.h"

namespace reelcalc {

// A side as a table index: 0 while nothing is on it, t + 1 once it holds
// songs of total t. A total alone cannot tell an empty side from one with
// only zero-length songs, and a plan needs both sides non-empty.
using SideIndex = std::int64_t;

// The index of a side after a song of `duration` seconds is put on it.
inline SideIndex index_with_song(SideIndex side, TimeValue duration) {
  return side == 0 ? duration + 1 : side + duration;
}

// A range of indices, both ends included; empty when lo > hi.
struct IndexRange {
  SideIndex lo = 0;
  SideIndex hi = -1;
  bool empty() const { return lo > hi; }
};

// The additions (as indices: 0 for none, t + 1 for songs of total t) that
// bring a side now at `side` to a final total in [lo, hi], 0 <= lo. A side
// that is still empty must gain songs; one already in [lo, hi] may stay.
inline IndexRange additions_into(SideIndex side, TimeValue lo, TimeValue hi) {
  if (side == 0) return {lo + 1, hi + 1};
  const TimeValue total = side - 1;
  if (total > hi) return {};
  if (total >= lo) return {0, hi - total + 1};
  return {lo - total + 1, hi - total + 1};
}

}  // namespace reelcalc
