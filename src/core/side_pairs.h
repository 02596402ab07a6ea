// What the ways of planning both sides share: a side as a table index, the
// totals a walk aims at, and the tables it rests on, which pairs of side
// totals the lowest songs can still add, one 2-D bit set per count of songs
// left.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/song_table.h"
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

// The total of all the songs that fit under MaxTime, each alone.
__int128 total_under_max_time(const SongList& list);

// The list with MaxTime lowered to the total of all the songs that fit
// under it, when that is less: no side can pass that total, so the plans
// stay the same, and the tables need room only for totals that can occur.
SongList with_reachable_max_time(const SongList& list);

// The final totals a walk aims a plan at: side A in [a_lo, a_hi] and side
// B in [b_lo, b_hi], or the mirror of that.
struct Targets {
  TimeValue a_lo, a_hi, b_lo, b_hi;
  bool sides_alike() const { return a_lo == b_lo && a_hi == b_hi; }
  Targets mirror() const { return {b_lo, b_hi, a_lo, a_hi}; }
};

// Zeroed memory for a large table (see take_zeroed_memory). Throws
// std::bad_alloc when the system has no room.
class ZeroedWords {
 public:
  explicit ZeroedWords(std::size_t words);
  ZeroedWords(const ZeroedWords&) = delete;
  ZeroedWords& operator=(const ZeroedWords&) = delete;
  ~ZeroedWords();

  std::uint64_t* data() { return words_; }
  const std::uint64_t* data() const { return words_; }

 private:
  std::uint64_t* words_;
  std::size_t bytes_;
};

// Row j (0 <= j <= number_of_songs) holds the pairs of additions (a, b) that
// songs j..1 can make to sides A and B with every starred song among them
// placed, for totals up to MaxTime. Each row is symmetric: swapping the
// sides of every song swaps a and b.
class PairTables {
 public:
  enum class Keep {
    kEveryRow,
    kLastRow,  // row number_of_songs only: the pairs of final totals
  };

  // What the tables of a list with n songs and this MaxTime take, or
  // SIZE_MAX when that does not even fit a size_t. MaxTime >= 0.
  static std::size_t bytes_needed(int n, TimeValue MaxTime, Keep keep = Keep::kEveryRow);

  // Builds the rows. Requires no negative time and 0 <= MaxTime, with
  // bytes_needed within reach of memory.
  explicit PairTables(const SongList& list, Keep keep = Keep::kEveryRow);

  // Whether row j holds a pair in a x b (ranges are clipped to the table).
  // With Keep::kLastRow, j must be number_of_songs.
  bool any(int j, IndexRange a, IndexRange b) const;

  // The combined totals of the pairs in row j with both totals in [lo, hi]
  // (0 <= lo): bit p + q + 1 is set for each such pair (p, q).
  std::vector<std::uint64_t> sums(int j, TimeValue lo, TimeValue hi) const;

  // The largest index a side may reach: MaxTime + 1.
  SideIndex last_index() const { return dim_ - 1; }

 private:
  // Keeping the last row only, rows j and j - 1 take turns in two places.
  std::size_t slot_of_row(int j) const { return static_cast<std::size_t>(every_row_ ? j : j % 2); }
  const std::uint64_t* row(int j, SideIndex a) const {
    return bits_.data() + (slot_of_row(j) * dim_ + a) * words_;
  }
  std::uint64_t* row(int j, SideIndex a) {
    return bits_.data() + (slot_of_row(j) * dim_ + a) * words_;
  }

  bool every_row_;
  SideIndex dim_;      // indices 0..MaxTime + 1 on either side
  std::size_t words_;  // 64-bit words in one row of B indices
  ZeroedWords bits_;   // row j, index a at (slot_of_row(j) * dim_ + a) * words_
};

}  // namespace reelcalc
