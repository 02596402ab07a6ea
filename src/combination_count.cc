#include "combination_count.h"

#include <algorithm>
#include <vector>

namespace reelcalc {
namespace {

class CountingSink : public CombinationSink {
 public:
  bool take(Subset, const int*, int, int, TimeValue) override {
    ++count_;
    return true;
  }
  Subset count() const { return count_; }

 private:
  Subset count_ = 0;
};

}  // namespace

Subset count_subsets(const SongList& list, SearchMethod method, std::size_t count_cells) {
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
    CountingSink counter;
    if (method == SearchMethod::kFast) {
      search_subsets(list, counter);
    } else {
      walk_all_subsets(list, counter);
    }
    return counter.count();
  }

  // ways[t - lowest]: how many choices among the songs decided so far reach
  // the running total t. The empty choice starts at 0 and is taken out at
  // the end.
  const TimeValue base = static_cast<TimeValue>(lowest);
  const std::size_t cells = static_cast<std::size_t>(highest - lowest + 1);
  std::vector<Subset> ways(cells, 0), next(cells, 0);
  ways[static_cast<std::size_t>(-base)] = 1;
  for (int y = n; y >= 1; --y) {
    const Song& song = list.All_Songs[y];
    const TimeValue d = song.SecondsDuration;
    if (song.starred()) {
      std::fill(next.begin(), next.end(), 0);
    } else {
      next = ways;  // leaving the song out keeps every total
    }
    // Taking it moves each total t to t + d, unless that passes MaxTime,
    // where the walk gives up on the subset.
    for (std::size_t i = 0; i < cells; ++i) {
      if (ways[i] == 0) continue;
      const TimeValue with = add_saturated(base + static_cast<TimeValue>(i), d);
      if (with > list.MaxTime) continue;
      next[static_cast<std::size_t>(with - base)] += ways[i];
    }
    ways.swap(next);
  }
  Subset count = 0;
  for (TimeValue t = std::max<TimeValue>(list.MinTime, base); t <= list.MaxTime; ++t) {
    count += ways[static_cast<std::size_t>(t - base)];
  }
  const bool empty_counted = list.number_of_stars == 0 && list.MinTime <= 0 && list.MaxTime >= 0;
  return empty_counted ? count - 1 : count;
}

}  // namespace reelcalc
