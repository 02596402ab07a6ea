#include "core/combination_count_halves.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <new>
#include <vector>

namespace reelcalc {
namespace {

constexpr TimeValue kTimeMax = std::numeric_limits<TimeValue>::max();
constexpr TimeValue kTimeMin = std::numeric_limits<TimeValue>::min();

// Subsets of the high songs that the walk goes on with, by running total.
struct High {
  TimeValue total;
  std::uint64_t ways;  // how many such subsets end on this total
};

// Non-empty subsets of the low songs, by their total and their peak: the
// highest running total they reach on their own, decoded from their highest
// song down.
struct Low {
  TimeValue total, peak;
  std::uint64_t ways;
};

// Tells the progress, if any, that a share of the count is behind it.
void report(CountProgress* progress, double done) {
  if (progress != nullptr) progress->advance(done);
}

// Makes `next` an empty buffer with room for `most` cells, unless that and
// `held` bytes together would pass `room`. Returns how many cells it may take.
template <typename Cell>
std::size_t make_room(std::vector<Cell>& next, std::size_t most, std::size_t held,
                      std::size_t room) {
  next.clear();
  if (held >= room) return 0;
  const std::size_t fits = std::min(most, (room - held) / sizeof(Cell));
  if (next.capacity() < fits) {
    std::vector<Cell>().swap(next);
    next.reserve(fits);
  }
  return fits;
}

// The subsets of songs `from` down to `to` + 1, each holding every starred
// one among them, that the walk does not give up on when it decodes them
// first, sorted by total. False once they would take more than `room` bytes.
bool build_high(const SongList& list, int from, int to, std::size_t room,
                std::vector<High>& cells) {
  cells.assign(1, High{0, 1});  // nothing taken yet
  std::vector<High> next;
  for (int y = from; y > to; --y) {
    const TimeValue d = list.All_Songs[y].SecondsDuration;
    const bool starred = list.All_Songs[y].starred();
    // The walk goes on with a subset that takes song y while its total stays
    // within MaxTime: with the totals in order, a first run of them.
    const __int128 limit = static_cast<__int128>(list.MaxTime) - d;
    const std::size_t size = cells.size();
    const std::size_t taken = static_cast<std::size_t>(
        std::upper_bound(cells.begin(), cells.end(), limit,
                         [](__int128 t, const High& c) { return t < c.total; }) -
        cells.begin());
    const std::size_t kept = starred ? 0 : size;
    const std::size_t fits = make_room(next, kept + taken, cells.capacity() * sizeof(High), room);
    std::size_t i = 0, j = 0;  // cells[i] left as it is, cells[j] with song y
    while (i < kept || j < taken) {
      const bool off = j == taken || (i < kept && cells[i].total <= cells[j].total + d);
      const High cell = off ? cells[i++] : High{cells[j].total + d, cells[j++].ways};
      if (!next.empty() && next.back().total == cell.total) {
        next.back().ways += cell.ways;
      } else if (next.size() < fits) {
        next.push_back(cell);
      } else {
        return false;
      }
    }
    cells.swap(next);
  }
  return true;
}

// The non-empty subsets of songs 1..m, each holding every starred one among
// them, sorted by key(cell). Song y goes above the songs below it: a subset
// that takes it gains d on its total and starts with it, so its peak becomes
// d + max(0, peak), and both keep their order. False once they would take
// more than `room` bytes besides `held`.
template <typename Key>
bool build_low(const SongList& list, int m, std::size_t held, std::size_t room, Key key,
               std::vector<Low>& cells) {
  cells.clear();
  std::vector<Low> next;
  bool none_kept = true;  // the empty subset holds every starred song so far
  for (int y = 1; y <= m; ++y) {
    const TimeValue d = list.All_Songs[y].SecondsDuration;
    const bool starred = list.All_Songs[y].starred();
    const std::size_t size = cells.size();
    const std::size_t kept = starred ? 0 : size;
    const std::size_t fits =
        make_room(next, kept + size + 1, held + cells.capacity() * sizeof(Low), room);
    auto with_song = [&](const Low& c) {
      return Low{c.total + d, d + std::max<TimeValue>(0, c.peak), c.ways};
    };
    const Low alone{d, d, 1};
    bool alone_left = none_kept;
    std::size_t i = 0, j = 0;  // cells[i] left as it is, cells[j] with song y
    while (i < kept || j < size || alone_left) {
      // The smallest key of the three runs.
      int pick = -1;
      Low cell{};
      if (i < kept) {
        cell = cells[i];
        pick = 0;
      }
      if (j < size) {
        const Low moved = with_song(cells[j]);
        if (pick < 0 || key(moved) < key(cell)) {
          cell = moved;
          pick = 1;
        }
      }
      if (alone_left && (pick < 0 || key(alone) < key(cell))) {
        cell = alone;
        pick = 2;
      }
      if (pick == 0) ++i;
      if (pick == 1) ++j;
      if (pick == 2) alone_left = false;
      if (!next.empty() && next.back().total == cell.total && next.back().peak == cell.peak) {
        next.back().ways += cell.ways;
      } else if (next.size() < fits) {
        next.push_back(cell);
      } else {
        return false;
      }
    }
    none_kept = none_kept && !starred;
    cells.swap(next);
  }
  return true;
}

// Whether a low subset can make a counted subset with some total of the
// high songs: MinTime - total <= high total <= MaxTime - peak.
bool can_join(const SongList& list, const Low& low) {
  return static_cast<__int128>(low.peak) - low.total <=
         static_cast<__int128>(list.MaxTime) - list.MinTime;
}

// Whether some sum of the songs could pass the range of a time value: where
// the walk's running totals saturate, totals no longer simply add.
bool sums_may_saturate(const SongList& list) {
  __int128 below = 0, above = 0;
  for (int y = 1; y <= list.number_of_songs; ++y) {
    const TimeValue d = list.All_Songs[y].SecondsDuration;
    (d < 0 ? below : above) += d;
  }
  return below < kTimeMin || above > kTimeMax;
}

int unstarred(const SongList& list, int from, int to) {
  int free = 0;
  for (int y = from; y <= to; ++y) free += list.All_Songs[y].starred() ? 0 : 1;
  return free;
}

bool count_by_halves(const SongList& list, std::size_t bytes, CountProgress* progress,
                     Subset& count) {
  const int n = list.number_of_songs;
  if (n == 0 || list.MinTime > list.MaxTime) return true;
  if (sums_may_saturate(list)) return false;
  // Songs 1..m are the low half, with about as many songs free to stay off
  // as the high half; each half's ways must fit 64 bits.
  const int free_songs = unstarred(list, 1, n);
  int m = 0;
  while (m < n && 2 * unstarred(list, 1, m + 1) <= free_songs) ++m;
  if (unstarred(list, 1, m) > 63 || unstarred(list, m + 1, n) > 63) return false;

  std::vector<High> high;
  if (!build_high(list, n, m, bytes, high)) return false;
  report(progress, 0.3);
  const std::size_t held = high.capacity() * sizeof(High);
  // ways_below[i]: the high subsets with a total below high[i].total.
  std::vector<std::uint64_t> ways_below(high.size() + 1, 0);
  for (std::size_t i = 0; i < high.size(); ++i) ways_below[i + 1] = ways_below[i] + high[i].ways;

  // Each low subset that can join counts the high totals in
  // [MinTime - total, MaxTime - peak]: the high totals up to the top bound,
  // taken in order of the peaks, less those below the low bound, taken in
  // order of the totals.
  Subset counted = 0;
  const auto by_peak = [](const Low& c) { return c.peak; };
  const auto by_total = [](const Low& c) { return c.total; };
  {
    std::vector<Low> low;
    if (!build_low(list, m, held, bytes, by_peak, low)) return false;
    report(progress, 0.55);
    std::size_t up_to = 0;  // high[0, up_to) are within the top bound
    for (std::size_t k = low.size(); k-- > 0;) {
      if (!can_join(list, low[k])) continue;
      const __int128 top = static_cast<__int128>(list.MaxTime) - low[k].peak;
      while (up_to < high.size() && high[up_to].total <= top) ++up_to;
      counted += static_cast<Subset>(low[k].ways) * ways_below[up_to];
    }
  }
  {
    std::vector<Low> low;
    if (!build_low(list, m, held, bytes, by_total, low)) return false;
    report(progress, 0.85);
    std::size_t below = 0;  // high[0, below) are under the low bound
    for (std::size_t k = low.size(); k-- > 0;) {
      if (!can_join(list, low[k])) continue;
      const __int128 bottom = static_cast<__int128>(list.MinTime) - low[k].total;
      while (below < high.size() && high[below].total < bottom) ++below;
      counted -= static_cast<Subset>(low[k].ways) * ways_below[below];
    }
  }
  // No low song at all, where that holds every starred one: each high
  // subset the walk kept ends on its own total, which is within MaxTime;
  // the empty subset itself is no combination.
  if (unstarred(list, 1, m) == m) {
    const auto from = std::lower_bound(high.begin(), high.end(), list.MinTime,
                                       [](const High& c, TimeValue t) { return c.total < t; });
    counted += ways_below[high.size()] - ways_below[from - high.begin()];
    if (list.number_of_stars == 0 && list.MinTime <= 0) counted -= 1;
  }
  report(progress, 1);
  count = counted;
  return true;
}

}  // namespace

bool count_combinations_by_halves(const SongList& list, std::size_t bytes, CountProgress* progress,
                                  Subset& count) {
  count = 0;
  try {
    return count_by_halves(list, bytes, progress, count);
  } catch (const std::bad_alloc&) {
    count = 0;
    return false;  // the system has less room than `bytes`
  }
}

}  // namespace reelcalc
