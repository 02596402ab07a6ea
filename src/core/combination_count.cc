#include "core/combination_count.h"

#include <algorithm>
#include <vector>

namespace reelcalc {

Subset count_combinations(const SongList& list, SearchMethod method, std::size_t count_cells,
                          std::size_t halves_bytes, CountProgress* progress) {
  const int n = list.number_of_songs;
  if (n == 0 || list.MinTime > list.MaxTime) return 0;

  // The running totals lie in [lowest, highest]: no total below the sum of
  // the negative times, none kept above MaxTime, and 0 before any song.
  __int128 negatives = 0;
  for (int y = 1; y <= n; ++y) {
    negatives += std::min<TimeValue>(list.All_Songs[y].SecondsDuration, 0);
  }
  const __int128 lowest = negatives;
  const __int128 highest = std::max<TimeValue>(list.MaxTime, 0);
  if (method != SearchMethod::kFast || highest - lowest + 1 > static_cast<__int128>(count_cells)) {
    Subset by_halves = 0;
    if (method == SearchMethod::kFast &&
        count_combinations_by_halves(list, halves_bytes, progress, by_halves)) {
      return by_halves;
    }
    CombinationWalkCounter counter(n, progress);
    if (method == SearchMethod::kFast) {
      search_combinations(list, counter);
    } else {
      walk_all_subsets(list, counter);
    }
    return counter.count();
  }

  // ways[t - lowest]: how many choices among the songs decided so far reach
  // the running total t; only [live_lo, live_hi] can be other than 0. The
  // empty choice starts at 0 and is taken out at the end. Each song is
  // folded in place, from the end the moved totals go to, so that every
  // total it reads is still the one from before the song.
  const TimeValue base = static_cast<TimeValue>(lowest);
  const TimeValue top = static_cast<TimeValue>(highest);
  std::vector<Subset> ways(static_cast<std::size_t>(top - base + 1), 0);
  auto at = [&](TimeValue t) -> Subset& { return ways[static_cast<std::size_t>(t - base)]; };
  at(0) = 1;
  TimeValue live_lo = 0, live_hi = 0;
  for (int y = n; y >= 1; --y) {
    const Song& song = list.All_Songs[y];
    const TimeValue d = song.SecondsDuration;
    const bool keep = !song.starred();  // leaving the song out keeps every total
    // Taking it moves each total t to t + d, unless that passes MaxTime,
    // where the walk gives up on the subset.
    const __int128 fits_to = static_cast<__int128>(list.MaxTime) - d;  // t + d <= MaxTime
    const TimeValue last = fits_to >= live_hi
                               ? live_hi
                               : static_cast<TimeValue>(std::max<__int128>(fits_to, live_lo - 1));
    if (d > 0) {
      for (TimeValue t = last; t >= live_lo; --t) at(t + d) = keep ? at(t + d) + at(t) : at(t);
    } else if (d < 0) {
      for (TimeValue t = live_lo; t <= last; ++t) at(t + d) = keep ? at(t + d) + at(t) : at(t);
    } else if (keep) {
      for (TimeValue t = live_lo; t <= last; ++t) at(t) *= 2;
    }
    if (last < live_lo) {
      if (!keep) return 0;  // the starred song fits no choice so far
      continue;
    }
    // The totals some choice moved to; d may be far beyond the table only
    // when no choice can take the song, which ended above.
    const TimeValue moved_lo = live_lo + d, moved_hi = last + d;
    if (!keep) {
      // Only moved totals remain: clear those no choice moved to.
      for (TimeValue t = live_lo; t <= live_hi; ++t) {
        if (t < moved_lo || t > moved_hi) at(t) = 0;
      }
    }
    live_lo = keep ? std::min(live_lo, moved_lo) : moved_lo;
    live_hi = keep ? std::max(live_hi, moved_hi) : moved_hi;
  }
  Subset count = 0;
  for (TimeValue t = std::max<TimeValue>(list.MinTime, base); t <= list.MaxTime; ++t) {
    count += ways[static_cast<std::size_t>(t - base)];
  }
  const bool empty_counted = list.number_of_stars == 0 && list.MinTime <= 0 && list.MaxTime >= 0;
  return empty_counted ? count - 1 : count;
}

}  // namespace reelcalc
