/*
 * Sums the songs in 128 bits, so that many large times cannot wrap, and caps MaxTime with the
 * result.
 */
#include "core/reachable_max_time.h"

namespace reelcalc {

__int128 total_under_max_time(const SongList& list) {
  __int128 total = 0;
  for (int k = 1; k <= list.number_of_songs; ++k) {
    const TimeValue d = list.All_Songs[k].SecondsDuration;
    if (d <= list.MaxTime) total += d;
  }
  return total;
}

SongList with_reachable_max_time(const SongList& list) {
  SongList tight = list;
  const __int128 total = total_under_max_time(list);
  // With MaxTime 100 and songs of 30, 40 and 200, the total and the new MaxTime are 70.
  if (total < list.MaxTime) tight.MaxTime = static_cast<TimeValue>(total);
  return tight;
}

}  // namespace reelcalc
