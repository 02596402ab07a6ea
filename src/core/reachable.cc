/*
 * Fills the bit rows in order of song number, each from the finished row below it.
 */
#include "core/reachable.h"

#include <algorithm>

namespace reelcalc {

bool ReachableTotals::serves(const SongList& list) {
  return all_times_non_negative(list) && list.MaxTime >= 0 &&
         list.MaxTime / 64 < static_cast<TimeValue>(kBudgetBytes / 8 / (list.number_of_songs + 1));
}

ReachableTotals::ReachableTotals(const SongList& list)
    : MaxTime_(list.MaxTime), words_(static_cast<std::size_t>(list.MaxTime / 64) + 1) {
  const int n = list.number_of_songs;
  bits_.assign(words_ * (n + 1), 0);
  bits_[0] = 1;  // nothing taken adds nothing
  // Keeps bits 0 to MaxTime % 64 of a row's last word: for MaxTime 130, bits 0 to 2, the totals
  // 128 to 130.
  const std::uint64_t last_mask = ~std::uint64_t{0} >> (63 - MaxTime_ % 64);
  for (int j = 1; j <= n; ++j) {
    const Song& song = list.All_Songs[j];
    const std::uint64_t* below = &bits_[(j - 1) * words_];
    std::uint64_t* row = &bits_[j * words_];
    // A starred song's row starts empty, so if that song is longer than MaxTime, this row and
    // those above stay empty.
    if (!song.starred()) std::copy(below, below + words_, row);
    if (song.SecondsDuration <= MaxTime_) {
      // Row j - 1 shifted up by the song's time: the totals with song j.
      or_shifted(row, below, words_, static_cast<std::size_t>(song.SecondsDuration));
    }
    row[words_ - 1] &= last_mask;
  }
}

}  // namespace reelcalc
