/*
 * Folds the pause into the times: with gap 5, songs of 100 and 200 add up to 310, against limits
 * raised by 5.
 */
#include "core/request.h"

namespace reelcalc {

SongList with_gaps(const SongList& list, TimeValue gap) {
  SongList gapped = list;
  for (int k = 1; k <= gapped.number_of_songs; ++k) {
    TimeValue& d = gapped.All_Songs[k].SecondsDuration;
    d = add_saturated(d, gap);
  }
  gapped.MinTime = add_saturated(gapped.MinTime, gap);
  gapped.MaxTime = add_saturated(gapped.MaxTime, gap);
  return gapped;
}

}  // namespace reelcalc
