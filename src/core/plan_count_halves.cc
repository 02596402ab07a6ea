#include "core/plan_count_halves.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <new>
#include <vector>

namespace reelcalc {
namespace {

constexpr TimeValue kTimeMax = std::numeric_limits<TimeValue>::max();

// Totals below this fit the small cells (two 32-bit totals).
constexpr TimeValue kSmallTotals = TimeValue{1} << 31;
// Side-B totals up to this index the Fenwick tree directly; larger ones are
// first ranked among the totals that occur.
constexpr TimeValue kDirectTotals = TimeValue{1} << 22;

// What a cell merged, and a step of a search of the Fenwick tree, cost in
// steps of the count's table (see plan_table), as measured.
constexpr double kMergeSteps = 3;
constexpr double kJoinSteps = 0.7;

// A song as the halves see it.
struct Placed {
  TimeValue duration;
  bool starred;
};

// One cell of a half's table: the totals its songs give sides A and B, and
// in how many ways they do.
template <typename Total>
struct Cell {
  Total a, b;
  std::uint64_t ways;
};

// Where the songs go: a plan's sides, or side B alone (side A left empty).
enum class Sides { kBoth, kOnlyB };

// How many ways a song has in a half: on A, on B, or off unless starred.
double branches(const Placed& song, Sides sides) {
  return (sides == Sides::kBoth ? 2.0 : 1.0) + (song.starred ? 0.0 : 1.0);
}

double ways_bound(const std::vector<Placed>& songs, Sides sides) {
  double ways = 1;
  for (const Placed& song : songs) ways *= branches(song, sides);
  return ways;
}

// The songs that fit a side under `hi`, split in two halves of about the
// same number of ways. Returns false when a starred song fits no side.
bool split(const SongList& list, TimeValue hi, std::vector<Placed> half[2]) {
  std::vector<Placed> songs;
  for (int y = 1; y <= list.number_of_songs; ++y) {
    const Song& song = list.All_Songs[y];
    if (song.SecondsDuration <= hi) {
      songs.push_back({song.SecondsDuration, song.starred()});
    } else if (song.starred()) {
      return false;
    }
  }
  // Longest first, each to the half with fewer ways so far: long songs
  // spread over both halves cut both tables at hi.
  std::stable_sort(songs.begin(), songs.end(),
                   [](const Placed& p, const Placed& q) { return p.duration > q.duration; });
  double ways[2] = {1, 1};
  for (const Placed& song : songs) {
    const int to = ways[0] <= ways[1] ? 0 : 1;
    half[to].push_back(song);
    ways[to] *= branches(song, Sides::kBoth);
  }
  return true;
}

// Past this many bytes of bit rows the halves' cells are not measured, only
// bounded by 3^n: room for every MaxTime below 2^15.
constexpr std::size_t kMeasureBytes = std::size_t{128} << 20;

// The bits set in x, by sums of ever wider fields: cheap on any processor.
std::size_t bits_set(std::uint64_t x) {
  x -= (x >> 1) & 0x5555555555555555ull;
  x = (x & 0x3333333333333333ull) + ((x >> 2) & 0x3333333333333333ull);
  x = (x + (x >> 4)) & 0x0f0f0f0f0f0f0f0full;
  return static_cast<std::size_t>((x * 0x0101010101010101ull) >> 56);
}

// How many cells build_half keeps after each of `songs`, worked out on bit
// rows: bit b of row a is set when the songs so far can give A the total a
// and B the total b, both at most hi. Empty when the rows would take more
// than kMeasureBytes. Costs about one 64th of the table of pairs.
std::vector<std::size_t> measured_cells(const std::vector<Placed>& songs, TimeValue hi,
                                        Sides sides) {
  const std::size_t words = static_cast<std::size_t>(hi) / 64 + 1;
  const std::size_t rows = sides == Sides::kBoth ? static_cast<std::size_t>(hi) + 1 : 1;
  if (hi < 0 || hi >= (TimeValue{1} << 15) || rows * words * 8 > kMeasureBytes) return {};
  std::vector<std::uint64_t> bits(rows * words, 0);
  bits[0] = 1;
  const std::uint64_t last_word = ~std::uint64_t{0} >> (63 - static_cast<int>(hi % 64));
  std::vector<std::size_t> cells;
  TimeValue reach = 0;
  for (const Placed& song : songs) {
    const TimeValue d = song.duration;
    reach = std::min(hi, reach + d);
    const std::size_t skip = static_cast<std::size_t>(d) / 64;
    const int shift = static_cast<int>(d % 64);
    std::size_t set = 0;
    for (std::size_t a = std::min<std::size_t>(rows - 1, reach) + 1; a-- > 0;) {
      std::uint64_t* row = bits.data() + a * words;
      const std::uint64_t* up =
          sides == Sides::kBoth && a >= static_cast<std::size_t>(d) ? row - d * words : nullptr;
      // Going down the words, those below w are still as they were.
      for (std::size_t w = words; w-- > 0;) {
        std::uint64_t on_b = 0;
        if (w >= skip) {
          on_b = row[w - skip] << shift;
          if (shift != 0 && w > skip) on_b |= row[w - skip - 1] >> (64 - shift);
        }
        std::uint64_t cell = (song.starred ? 0 : row[w]) | on_b | (up != nullptr ? up[w] : 0);
        if (w + 1 == words) cell &= last_word;
        row[w] = cell;
        set += bits_set(cell);
      }
    }
    cells.push_back(set);
  }
  return cells;
}

// A side's total with a song of d seconds added, for a side at most hi - d.
template <typename Total>
Total added(Total side, TimeValue d) {
  return static_cast<Total>(static_cast<TimeValue>(side) + d);
}

// The cells of one half: every way to put each of its songs on a side (or,
// unstarred, off) with no side past hi, one cell for each pair of totals,
// sorted by A's total, then B's. Returns false as soon as the cells would
// take more than `room` cells, counting both buffers.
//
// Putting a song on A or on B moves every cell by the same amount along one
// total, which keeps the cells in order, so each song merges three sorted
// runs (off, on A, on B) and adds up the ways of cells that meet.
//
// With `sizes` (the cells after each song, as measured_cells gives them),
// each step takes room for exactly the cells it makes.
template <typename Total>
bool build_half(const std::vector<Placed>& songs, TimeValue hi, Sides sides, std::size_t room,
                const std::vector<std::size_t>& sizes, std::vector<Cell<Total>>& cells) {
  using C = Cell<Total>;
  const bool on_a = sides == Sides::kBoth;
  cells.assign(1, C{0, 0, 1});
  std::vector<C> next;
  for (std::size_t k = 0; k < songs.size(); ++k) {
    const Placed& song = songs[k];
    const TimeValue d = song.duration;
    // A side at most `limit` takes the song.
    const TimeValue limit = hi - d;
    const std::size_t most =
        sizes.empty() ? cells.size() * static_cast<std::size_t>(branches(song, sides)) : sizes[k];
    if (cells.capacity() >= room) return false;
    const std::size_t fits = std::min(most, room - cells.capacity());
    next.clear();
    if (next.capacity() < fits) {
      std::vector<C>().swap(next);
      next.reserve(fits);
    }
    const std::size_t size = cells.size();
    const std::size_t off_end = song.starred ? 0 : size;
    // The cells sorted by A's total: those that take the song on A are a
    // prefix.
    std::size_t a_end = 0;
    if (on_a) {
      a_end = static_cast<std::size_t>(std::upper_bound(cells.begin(), cells.end(), limit,
                                                        [](TimeValue t, const C& c) {
                                                          return t < static_cast<TimeValue>(c.a);
                                                        }) -
                                       cells.begin());
    }
    std::size_t i_off = 0, i_a = 0, i_b = 0;
    // On B: the cells whose B total is at most `limit`.
    auto skip_b = [&] {
      for (; i_b < size; ++i_b) {
        if (static_cast<TimeValue>(cells[i_b].b) <= limit) return;
      }
    };
    skip_b();
    for (;;) {
      // The smallest head of the three runs, and every cell of the three
      // that lands on it: each run rises strictly.
      bool have = false;
      Total a = 0, b = 0;
      auto offer = [&](Total ca, Total cb) {
        if (!have || ca < a || (ca == a && cb < b)) {
          a = ca;
          b = cb;
          have = true;
        }
      };
      if (i_off < off_end) offer(cells[i_off].a, cells[i_off].b);
      if (i_a < a_end) offer(added(cells[i_a].a, d), cells[i_a].b);
      if (i_b < size) offer(cells[i_b].a, added(cells[i_b].b, d));
      if (!have) break;
      std::uint64_t ways = 0;
      while (i_off < off_end && cells[i_off].a == a && cells[i_off].b == b) {
        ways += cells[i_off++].ways;
      }
      while (i_a < a_end && added(cells[i_a].a, d) == a && cells[i_a].b == b) {
        ways += cells[i_a++].ways;
      }
      while (i_b < size && cells[i_b].a == a && added(cells[i_b].b, d) == b) {
        ways += cells[i_b++].ways;
        skip_b();
      }
      if (next.size() == fits) return false;
      next.push_back({a, b, ways});
    }
    cells.swap(next);
  }
  return true;
}

// A Fenwick tree of ways over the side-B totals of one half.
class WaysByTotal {
 public:
  // Index the totals directly when they are few, else rank those of `cells`.
  template <typename Total>
  WaysByTotal(const std::vector<Cell<Total>>& cells, TimeValue hi) {
    direct_ = direct(hi);
    if (!direct_) {
      for (const Cell<Total>& c : cells) totals_.push_back(static_cast<TimeValue>(c.b));
      std::sort(totals_.begin(), totals_.end());
      totals_.erase(std::unique(totals_.begin(), totals_.end()), totals_.end());
    }
    tree_.assign(direct_ ? static_cast<std::size_t>(hi) + 2 : totals_.size() + 1, 0);
  }

  void add(TimeValue total, std::uint64_t ways) {
    for (std::size_t i = position(total) + 1; i < tree_.size(); i += i & (~i + 1)) tree_[i] += ways;
  }

  // What the tree of `cells` cells takes at most.
  static std::size_t bytes_needed(std::size_t cells, TimeValue hi) {
    return direct(hi) ? (static_cast<std::size_t>(hi) + 2) * sizeof(std::uint64_t)
                      : (2 * cells + 1) * sizeof(std::uint64_t);
  }

  // The ways at totals up to `total` (any value).
  std::uint64_t up_to(TimeValue total) const {
    std::size_t i;
    if (direct_) {
      if (total < 0) return 0;
      i = static_cast<std::size_t>(std::min<TimeValue>(total, tree_.size() - 2)) + 1;
    } else {
      i = static_cast<std::size_t>(std::upper_bound(totals_.begin(), totals_.end(), total) -
                                   totals_.begin());
    }
    std::uint64_t sum = 0;
    for (; i > 0; i -= i & (~i + 1)) sum += tree_[i];
    return sum;
  }

 private:
  static bool direct(TimeValue hi) { return hi < kDirectTotals; }

  // The place of a total that occurs.
  std::size_t position(TimeValue total) const {
    if (direct_) return static_cast<std::size_t>(total);
    return static_cast<std::size_t>(std::lower_bound(totals_.begin(), totals_.end(), total) -
                                    totals_.begin());
  }

  bool direct_;
  std::vector<TimeValue> totals_;    // the ranked totals, without direct_
  std::vector<std::uint64_t> tree_;  // 1-based
};

// The pairs of cells, one of each half, weighted by their ways, whose totals
// add up into [lo, hi] on both sides. A sweep down the first half's A
// totals: the second half's cells whose A totals fit, [lo - a, hi - a],
// are in the tree by their B totals, which answers for the B side.
template <typename Total>
unsigned __int128 join(const std::vector<Cell<Total>>& first,
                       const std::vector<Cell<Total>>& second, TimeValue lo, TimeValue hi,
                       const ProgressSpan& span) {
  WaysByTotal tree(second, hi);
  std::size_t in = 0, out = 0;  // second[out, in) is in the tree
  unsigned __int128 pairs = 0;
  for (std::size_t i = first.size(); i-- > 0;) {
    const TimeValue a = static_cast<TimeValue>(first[i].a);
    const TimeValue b = static_cast<TimeValue>(first[i].b);
    for (; in < second.size() && static_cast<TimeValue>(second[in].a) <= hi - a; ++in) {
      tree.add(static_cast<TimeValue>(second[in].b), second[in].ways);
    }
    for (; out < in && static_cast<TimeValue>(second[out].a) < lo - a; ++out) {
      tree.add(static_cast<TimeValue>(second[out].b), ~second[out].ways + 1);
    }
    const std::uint64_t ways = tree.up_to(hi - b) - tree.up_to(lo - b - 1);
    pairs += static_cast<unsigned __int128>(first[i].ways) * ways;
    if ((i & 0xffff) == 0) span.at(1.0 - static_cast<double>(i) / first.size());
  }
  return pairs;
}

// How many ordered pairs of sides the two halves make together, both in
// [lo, hi], with the songs placed as `sides` says.
template <typename Total>
bool ordered_pairs(const std::vector<Placed> half[2], TimeValue lo, TimeValue hi, Sides sides,
                   std::size_t room, const ProgressSpan& span, unsigned __int128& pairs) {
  // The half with more ways first: it is built while nothing else is held.
  const int big = ways_bound(half[0], sides) >= ways_bound(half[1], sides) ? 0 : 1;
  std::vector<Cell<Total>> first, second;
  if (!build_half(half[big], hi, sides, room, measured_cells(half[big], hi, sides), first)) {
    return false;
  }
  span.at(0.3);
  if (!build_half(half[1 - big], hi, sides, room - std::min(room, first.capacity()),
                  measured_cells(half[1 - big], hi, sides), second)) {
    return false;
  }
  const std::size_t tree = WaysByTotal::bytes_needed(second.size(), hi) / sizeof(Cell<Total>) + 1;
  if (first.capacity() + second.capacity() + tree > room) return false;
  span.at(0.45);
  pairs = join(first, second, lo, hi, span.part(0.45, 1));
  return true;
}

template <typename Total>
bool count_in_cells(const std::vector<Placed> half[2], const SongList& list, std::size_t bytes,
                    CountProgress* progress, unsigned __int128& twice) {
  const TimeValue lo = std::max<TimeValue>(list.MinTime, 0);
  const TimeValue hi = list.MaxTime;
  const std::size_t room = bytes / sizeof(Cell<Total>);
  unsigned __int128 all = 0;
  if (!ordered_pairs<Total>(half, lo, hi, Sides::kBoth, room, ProgressSpan{progress, 0, 0.95},
                            all)) {
    return false;
  }
  twice = all;
  if (lo == 0) {
    // An empty side has total 0, which is in the window, and so is a side
    // of zero-length songs: the cells cannot tell the two apart. Take off
    // the pairs with A empty (every song on B or off), the same with the
    // sides swapped, and add back both empty, taken off twice.
    unsigned __int128 a_empty = 0;
    if (!ordered_pairs<Total>(half, lo, hi, Sides::kOnlyB, room, ProgressSpan{}, a_empty)) {
      return false;
    }
    twice -= 2 * a_empty;
    if (list.number_of_stars == 0) twice += 1;
  }
  return true;
}

WideCount plan_count_of(unsigned __int128 value) {
  WideCount count(static_cast<std::uint64_t>(value >> 64));
  count.multiply_add(std::uint64_t{1} << 32, 0);
  count.multiply_add(std::uint64_t{1} << 32, static_cast<std::uint64_t>(value));
  return count;
}

// Past this many ways a half's cells, or the pairs, would not fit 64 or
// 128 bits.
constexpr double kHalfWaysMax = 18446744073709551615.0;  // 2^64 - 1
constexpr double kPairsMax = kHalfWaysMax * kHalfWaysMax;

// A side of the largest time value is where saturating sums meet, which
// the cells do not keep apart; such lists are left to the walk.
bool applies(const SongList& list, const std::vector<Placed> half[2]) {
  if (list.MaxTime == kTimeMax) return false;
  const double ways[2] = {ways_bound(half[0], Sides::kBoth), ways_bound(half[1], Sides::kBoth)};
  return ways[0] < kHalfWaysMax && ways[1] < kHalfWaysMax && ways[0] * ways[1] < kPairsMax;
}

}  // namespace

double plan_halves_work(const SongList& list, std::size_t bytes) {
  std::vector<Placed> half[2];
  if (list.MaxTime < 0 || !split(list, list.MaxTime, half)) return 0;
  if (!applies(list, half)) return std::numeric_limits<double>::infinity();
  const int big = ways_bound(half[0], Sides::kBoth) >= ways_bound(half[1], Sides::kBoth) ? 0 : 1;
  const std::vector<std::size_t> sizes[2] = {
      measured_cells(half[big], list.MaxTime, Sides::kBoth),
      measured_cells(half[1 - big], list.MaxTime, Sides::kBoth)};
  if (sizes[0].empty() || sizes[1].empty()) {
    // Each cell is merged in about 1.5 times and swept once, which costs
    // about as much as 25 steps of the table.
    return (ways_bound(half[0], Sides::kBoth) + ways_bound(half[1], Sides::kBoth)) * 25;
  }
  // The most cells held at once: each step holds the cells before and
  // after it, the second half's steps the first half's cells besides.
  double merged = 0, most = 0, held = 0;
  for (const std::vector<std::size_t>& steps : sizes) {
    double before = 1;
    for (std::size_t cells : steps) {
      merged += static_cast<double>(cells);
      most = std::max(most, held + before + static_cast<double>(cells));
      before = static_cast<double>(cells);
    }
    held = before;
  }
  const double first = static_cast<double>(sizes[0].back());
  const double second = static_cast<double>(sizes[1].back());
  const double tree = std::min<double>(2 * second + 1, static_cast<double>(list.MaxTime) + 2) / 2;
  if (std::max(most, first + second + tree) * sizeof(Cell<std::uint32_t>) >
      static_cast<double>(bytes)) {
    return std::numeric_limits<double>::infinity();
  }
  // In steps of the table: a cell merged costs about kMergeSteps; the join
  // costs two searches of the tree for each cell of the first half, one
  // change of it for each of the second.
  const double depth = std::log2(std::min(second, static_cast<double>(list.MaxTime)) + 2);
  return kMergeSteps * merged + kJoinSteps * depth * (2 * first + 2 * second);
}

bool count_plans_by_halves(const SongList& list, std::size_t bytes, CountProgress* progress,
                           WideCount& count) {
  count = WideCount();
  if (list.number_of_songs < 2 || list.MinTime > list.MaxTime || list.MaxTime < 0) return true;
  std::vector<Placed> half[2];
  if (!split(list, list.MaxTime, half)) return true;
  if (!applies(list, half)) return false;
  unsigned __int128 twice = 0;
  try {
    const bool counted = list.MaxTime < kSmallTotals
                             ? count_in_cells<std::uint32_t>(half, list, bytes, progress, twice)
                             : count_in_cells<TimeValue>(half, list, bytes, progress, twice);
    if (!counted) return false;
  } catch (const std::bad_alloc&) {
    return false;  // the system has less room than `bytes`
  }
  // Each plan is one ordered pair and its mirror.
  count = plan_count_of(twice / 2);
  if (progress != nullptr) progress->advance(1);
  return true;
}

}  // namespace reelcalc
