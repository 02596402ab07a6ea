// The tables of pairs the ways of planning both sides rest on: which pairs
// of side totals the lowest songs can still add, one 2-D bit set per count
// of songs left.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/side_index.h"
#include "core/song_list.h"
#include "core/time_value.h"
#include "core/zeroed_words.h"

namespace reelcalc {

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
