#include "core/plan_count_table.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <numeric>
#include <vector>

#include "core/reachable_max_time.h"
#include "port/zeroed_memory.h"

namespace reelcalc {

namespace {

// Primes below 2^62, for cells of 64 bits: 2^64 times both is past 3^99.
constexpr std::uint64_t kPrimes64[] = {4611686018427387847ull, 4611686018427387817ull};

// The largest primes below 2^bits, as many as `count`, by trial division
// (bits <= 32).
std::vector<std::uint64_t> primes_below(int bits, std::size_t count) {
  std::vector<std::uint64_t> primes;
  for (std::uint64_t x = (std::uint64_t{1} << bits) - 1; primes.size() < count && x > 2; --x) {
    bool prime = x % 2 != 0;
    for (std::uint64_t q = 3; prime && q * q <= x; q += 2) prime = x % q != 0;
    if (prime) primes.push_back(x);
  }
  return primes;
}

// Arithmetic modulo 2^w in cells of w bits: plain unsigned wrap-around.
template <typename T>
struct Wrap {
  T add(T x, T y) const { return static_cast<T>(x + y); }
  T sub(T x, T y) const { return static_cast<T>(x - y); }
};

// Arithmetic modulo a prime p below 2^w in cells of w bits. A sum that
// wraps is past p: taking p off brings it back below 2^w. The primes of
// 64-bit cells are below 2^62, where the sign of sum - p alone tells, with
// no comparison the vector units lack.
template <typename T>
struct Prime {
  T p;
  T add(T x, T y) const {
    const T sum = static_cast<T>(x + y);
    if constexpr (sizeof(T) == 8) {
      const T less = sum - p;
      return less + (p & (T{0} - (less >> 63)));
    } else {
      return sum < x || sum >= p ? static_cast<T>(sum - p) : sum;
    }
  }
  T sub(T x, T y) const { return x >= y ? static_cast<T>(x - y) : static_cast<T>(x + (p - y)); }
};

// Zeroed cells straight from the system (see take_zeroed_memory).
template <typename T>
class ZeroedCells {
 public:
  explicit ZeroedCells(std::size_t cells)
      : bytes_(std::max<std::size_t>(cells, 1) * sizeof(T)),
        cells_(static_cast<T*>(take_zeroed_memory(bytes_))) {}
  ZeroedCells(const ZeroedCells&) = delete;
  ZeroedCells& operator=(const ZeroedCells&) = delete;
  ~ZeroedCells() { give_back_zeroed_memory(cells_, bytes_); }
  T* data() const { return cells_; }

 private:
  std::size_t bytes_;
  T* cells_;
};

// A song as the table takes it: songs longer than MaxTime are left out
// (or, starred, leave no plan at all).
struct Step {
  TimeValue duration;
  bool keep;  // unstarred: the song may stay off
};

// The songs that fit a side under `top`, shortest first: the totals the
// songs so far can reach then grow slowly, and so does the part of the
// table worked out. Returns false when a starred song fits no side.
bool steps_of(const SongList& list, TimeValue top, std::vector<Step>& steps) {
  steps.clear();
  for (int j = 1; j <= list.number_of_songs; ++j) {
    const Song& song = list.All_Songs[j];
    if (song.SecondsDuration <= top) {
      steps.push_back({song.SecondsDuration, !song.starred()});
    } else if (song.starred()) {
      return false;
    }
  }
  std::stable_sort(steps.begin(), steps.end(),
                   [](const Step& x, const Step& y) { return x.duration < y.duration; });
  return true;
}

// The pairs of totals are kept by diagonals: diagonal s holds the pairs
// (x, s - x) with s - x <= x <= top, at places x - first_of(s). A song of d
// seconds on either side moves a pair to the diagonal s + d, so every
// diagonal is worked out from itself and the one d below it.
TimeValue first_of(TimeValue s) { return (s + 1) / 2; }

// Which pairs a song step works out: those on the diagonals the songs so
// far can reach (s <= reach) from which the songs left (`left` seconds)
// can still bring both sides up to `need` (MinTime, or 0 where nothing is
// asked): (need - x)+ + (need - (s - x))+ <= left.
struct Live {
  TimeValue top, need, reach, left;
  // The diagonals that hold such pairs.
  TimeValue lowest() const { return std::max<TimeValue>(0, 2 * need - left); }
  TimeValue highest() const { return std::min(reach, 2 * top); }
  // The last place x on diagonal s: a side past `need` leaves the other
  // needing no more than `left`.
  TimeValue last_x(TimeValue s) const {
    TimeValue last = std::min(s, top);
    if (need > left) last = std::min(last, std::max(need - 1, s - (need - left)));
    return last;
  }
};

// The Live regions of each step, one after the other.
class LiveSteps {
 public:
  LiveSteps(const std::vector<Step>& steps, TimeValue top, TimeValue need)
      : top_(top), need_(need) {
    for (const Step& s : steps) left_ += s.duration;
  }
  Live now() const { return Live{top_, need_, reach_, left_}; }
  Live after(const Step& s) {
    reach_ = std::min<TimeValue>(reach_ + s.duration, 2 * top_);
    left_ -= s.duration;
    return now();
  }

 private:
  TimeValue top_, need_;
  TimeValue reach_ = 0, left_ = 0;
};

// The cells each song step works out.
std::vector<double> cells_by_step(const std::vector<Step>& steps, TimeValue top, TimeValue need) {
  std::vector<double> cells;
  LiveSteps live(steps, top, need);
  for (const Step& s : steps) {
    const Live region = live.after(s);
    double worked = 0;
    for (TimeValue d = region.highest(); d >= region.lowest(); --d) {
      const TimeValue first = first_of(d), last = region.last_x(d);
      if (first <= last) worked += static_cast<double>(last - first + 1);
    }
    cells.push_back(worked);
  }
  return cells;
}

// How the diagonals lie in memory: each at its own place, or, where the
// songs left keep only a band of them alive at a time, in a ring of
// `ring` places of `slot` cells, diagonal s in place s mod ring.
struct Layout {
  TimeValue top = -1;
  std::size_t ring = 0, slot = 0;  // ring == 0: each diagonal at its own place
  double cells = 0;                // the cells it takes
  double steps = 0;                // the cells a pass over the songs works out
};

// The layout that takes fewer cells, and the cells a pass works out when
// it takes at most `most` cells (past that, every cell for every song).
Layout layout_of(const std::vector<Step>& steps, TimeValue top, TimeValue need, double most) {
  Layout layout;
  layout.top = top;
  if (top < 0) return layout;
  const double all = (static_cast<double>(top) + 1) * (static_cast<double>(top) + 2) / 2;
  // While a song is added, diagonals from the lowest alive before it to the
  // highest after it are all held.
  TimeValue band = 1;
  {
    LiveSteps live(steps, top, need);
    Live before = live.now();
    for (const Step& s : steps) {
      const Live region = live.after(s);
      band = std::max(band, region.highest() - before.lowest() + 1);
      before = region;
    }
  }
  const std::size_t slot = static_cast<std::size_t>(top / 2 + 1);
  const double ringed = static_cast<double>(band) * slot;
  if (ringed < all) {
    layout.ring = static_cast<std::size_t>(band);
    layout.slot = slot;
    layout.cells = ringed;
  } else {
    layout.cells = all;
  }
  if (layout.cells > most) {
    layout.steps = layout.cells * steps.size();
    return layout;
  }
  for (double cells : cells_by_step(steps, top, need)) layout.steps += cells;
  return layout;
}

// Ordered pairs (A, B) of disjoint song sets with every star on one of
// them, either side possibly empty, counted by their totals a, b <= top,
// modulo the arithmetic's modulus, in cells of type T. Swapping the sides of
// every song shows count(a, b) = count(b, a), so only b <= a is kept. Only
// the pairs that can still reach `need` on both sides are worked out; the
// others are left as they were and never read again: a pair that can reach
// it comes only from pairs that could.
template <typename T, typename Mod>
class PairCounts {
 public:
  PairCounts(const std::vector<Step>& steps, const Mod& mod, const Layout& layout, TimeValue need,
             const ProgressSpan& span)
      : mod_(mod), layout_(layout), table_(static_cast<std::size_t>(layout.cells)), highest_(0) {
    if (layout.ring == 0) {
      offsets_.resize(static_cast<std::size_t>(2 * layout.top) + 2, 0);
      for (TimeValue s = 0; s <= 2 * layout.top; ++s) {
        offsets_[s + 1] =
            offsets_[s] + static_cast<std::size_t>(std::min(s, layout.top) - first_of(s) + 1);
      }
    }
    diagonal(0)[0] = 1;
    // Progress by the cells worked out: the songs last added take most.
    const std::vector<double> cells = cells_by_step(steps, layout.top, need);
    double all = 0, done = 0;
    for (double c : cells) all += c;
    LiveSteps live(steps, layout.top, need);
    Live before = live.now();
    for (std::size_t j = 0; j < steps.size(); ++j) {
      span.at(all > 0 ? done / all : 0);
      const Live region = live.after(steps[j]);
      add_song(steps[j], before, region);
      before = region;
      done += cells[j];
    }
    highest_ = before.highest();
  }

  // The pairs with lo <= a, b <= top, lo no less than the `need` given.
  T pairs_from(TimeValue lo) const {
    T twice = 0, once = 0;  // pairs with b < a, and with b == a
    for (TimeValue s = 2 * lo; s <= highest_; ++s) {
      const T* cells = diagonal(s);
      const TimeValue first = first_of(s);
      for (TimeValue x = std::max(first, s - layout_.top); x <= std::min(layout_.top, s - lo);
           ++x) {
        if (2 * x == s) {
          once = mod_.add(once, cells[x - first]);
        } else {
          twice = mod_.add(twice, cells[x - first]);
        }
      }
    }
    return mod_.add(mod_.add(twice, twice), once);
  }

 private:
  T* diagonal(TimeValue s) const {
    const std::size_t at = static_cast<std::size_t>(s);
    return table_.data() + (layout_.ring == 0 ? offsets_[at] : at % layout_.ring * layout_.slot);
  }

  // count'(s, x) = count(s, x) if the song may stay off, + count of the
  // pair (x - d, s - x) for it on A, + count(s - d, x) for it on B. Going
  // down the diagonals, every one below s is still as it was.
  void add_song(const Step& step, const Live& before, const Live& region) {
    const TimeValue d = step.duration;
    for (TimeValue s = region.highest(); s >= region.lowest(); --s) {
      const TimeValue first = first_of(s), last = region.last_x(s);
      if (first > last) continue;
      T* out = diagonal(s) - first;  // out[x] for first <= x <= last
      const bool held = s <= before.highest();
      if (d == 0) {
        for (TimeValue x = first; x <= last; ++x) {
          const T twice = mod_.add(out[x], out[x]);
          out[x] = step.keep ? mod_.add(twice, out[x]) : twice;
        }
        continue;
      }
      const bool keep = step.keep && held;
      const TimeValue from = s - d;
      if (from < before.lowest() || from > before.highest()) {
        // Nothing below to take the song: the pairs stay or go.
        if (!keep) std::fill(out + first, out + last + 1, T{0});
        continue;
      }
      const TimeValue from_first = first_of(from);
      const T* in = diagonal(from) - from_first;  // in[y] for from_first <= y
      // Where the pair for the song on A lies in order (x - d >= s - x),
      // the cells are runs side by side: with the pair for it on B while
      // that exists (x <= s - d), without it past that.
      const TimeValue in_order = std::max(first, (s + d + 1) / 2);
      for (TimeValue x = first; x < in_order && x <= last; ++x) {
        T cell = keep ? out[x] : T{0};
        if (x >= d) cell = mod_.add(cell, in[s - x]);  // on A, mirrored
        if (x <= from) cell = mod_.add(cell, in[x]);   // on B
        out[x] = cell;
      }
      const TimeValue both_last = std::min(last, from);
      if (in_order <= both_last) {
        add_run(out + in_order, in + in_order - d, in + in_order,
                static_cast<std::size_t>(both_last - in_order + 1), keep);
      }
      const TimeValue a_first = std::max(in_order, from + 1);
      if (a_first <= last) {
        add_run(out + a_first, in + a_first - d, static_cast<std::size_t>(last - a_first + 1),
                keep);
      }
    }
  }

  void add_run(T* __restrict out, const T* __restrict on_a, const T* __restrict on_b,
               std::size_t size, bool keep) const {
    const Mod mod = mod_;
    if (keep) {
      for (std::size_t i = 0; i < size; ++i) out[i] = mod.add(mod.add(out[i], on_a[i]), on_b[i]);
    } else {
      for (std::size_t i = 0; i < size; ++i) out[i] = mod.add(on_a[i], on_b[i]);
    }
  }

  void add_run(T* __restrict out, const T* __restrict on_a, std::size_t size, bool keep) const {
    const Mod mod = mod_;
    if (keep) {
      for (std::size_t i = 0; i < size; ++i) out[i] = mod.add(out[i], on_a[i]);
    } else {
      std::copy(on_a, on_a + size, out);
    }
  }

  Mod mod_;
  Layout layout_;
  ZeroedCells<T> table_;
  std::vector<std::size_t> offsets_;  // where each diagonal starts, without the ring
  TimeValue highest_;                 // the highest diagonal reached
};

// Assignments counted by the total t <= top of one side: each song on that
// side, or elsewhere in `elsewhere` ways if unstarred, `starred_elsewhere`
// if starred.
template <typename T, typename Mod>
std::vector<T> one_side_counts(const std::vector<Step>& steps, const Mod& mod, TimeValue top,
                               int elsewhere, int starred_elsewhere) {
  std::vector<T> count(static_cast<std::size_t>(top) + 1, 0);
  count[0] = 1;
  for (const Step& s : steps) {
    const int ways = s.keep ? elsewhere : starred_elsewhere;
    // Going down, count[t - d] is still as it was.
    for (TimeValue t = top; t >= 0; --t) {
      T sum = 0;
      for (int k = 0; k < ways; ++k) sum = mod.add(sum, count[t]);
      if (t >= s.duration) sum = mod.add(sum, count[t - s.duration]);
      count[t] = sum;
    }
  }
  return count;
}

bool no_star(const std::vector<Step>& steps) {
  return std::all_of(steps.begin(), steps.end(), [](const Step& s) { return s.keep; });
}

// Whether MaxTime bounds nothing: the songs that fit under it do not pass
// it even all together. Then only MinTime counts, and the table needs only
// the totals below it.
bool max_time_bounds_nothing(const SongList& list) {
  return total_under_max_time(list) <= list.MaxTime;
}

// The cells worked out may be counted up to any number.
constexpr double kAnyCells = std::numeric_limits<double>::infinity();

// The largest total the table holds, or -1 for none.
TimeValue table_top(const SongList& list) {
  if (max_time_bounds_nothing(list)) return std::max<TimeValue>(list.MinTime, 0) - 1;
  return list.MaxTime;
}

// The layout of the table ordered_pairs builds, with its steps counted up
// to `most` cells.
Layout bounded_layout(const SongList& list, const std::vector<Step>& steps, double most) {
  if (max_time_bounds_nothing(list)) return layout_of(steps, table_top(list), 0, most);
  return layout_of(steps, list.MaxTime, std::max<TimeValue>(list.MinTime, 0), most);
}

// The number of ordered pairs (A, B) of disjoint song sets, every star on
// one of them, both totals in the window, both non-empty, modulo the
// arithmetic's modulus.
template <typename T, typename Mod>
T ordered_pairs(const SongList& list, const std::vector<Step>& steps, const Mod& mod,
                const ProgressSpan& span) {
  const TimeValue lo = std::max<TimeValue>(list.MinTime, 0);
  if (!max_time_bounds_nothing(list)) {
    const TimeValue top = list.MaxTime;
    const PairCounts<T, Mod> pairs(steps, mod, layout_of(steps, top, lo, kAnyCells), lo, span);
    T count = pairs.pairs_from(lo);
    if (list.MinTime <= 0) {
      // The table cannot tell an empty side from one of zero-length songs:
      // take off A empty with B in the window (every star in B, the others
      // in B or off), the same with the sides swapped, and add back both
      // empty, taken off twice.
      const std::vector<T> alone = one_side_counts<T>(steps, mod, top, 1, 0);
      T with_b = 0;
      for (T c : alone) with_b = mod.add(with_b, c);
      count = mod.sub(count, mod.add(with_b, with_b));
      if (no_star(steps)) count = mod.add(count, T{1});
    }
    return count;
  }
  // MaxTime bounds nothing, so only MinTime counts: all assignments, less
  // those with a total below MinTime on A, the same on B, and back those
  // with both.
  T all = 1, none_on_a = 1;
  for (const Step& s : steps) {
    const int ways = s.keep ? 3 : 2;
    T times_all = 0, times_none = 0;
    for (int k = 0; k < ways; ++k) times_all = mod.add(times_all, all);
    for (int k = 0; k + 1 < ways; ++k) times_none = mod.add(times_none, none_on_a);
    all = times_all;
    none_on_a = times_none;
  }
  if (lo == 0) {
    // Only the empty sides are left out.
    T count = mod.sub(all, mod.add(none_on_a, none_on_a));
    return no_star(steps) ? mod.add(count, T{1}) : count;
  }
  const std::vector<T> short_a = one_side_counts<T>(steps, mod, lo - 1, 2, 1);
  T below_on_a = 0;
  for (T c : short_a) below_on_a = mod.add(below_on_a, c);
  const PairCounts<T, Mod> both_below(steps, mod, layout_of(steps, lo - 1, 0, kAnyCells), 0, span);
  return mod.add(mod.sub(all, mod.add(below_on_a, below_on_a)), both_below.pairs_from(0));
}

std::uint64_t power_mod(std::uint64_t base, std::uint64_t exponent, std::uint64_t p) {
  unsigned __int128 result = 1, b = base % p;
  for (; exponent != 0; exponent >>= 1) {
    if ((exponent & 1) != 0) result = result * b % p;
    b = b * b % p;
  }
  return static_cast<std::uint64_t>(result);
}

// The primes after 2^bits that a count below 3^songs needs, in order.
std::vector<std::uint64_t> primes_needed(int bits, std::size_t songs) {
  WideCount assignments(1);
  for (std::size_t k = 0; k < songs; ++k) assignments.multiply_add(3, 0);
  WideCount modulus(1);
  for (int k = 0; k < bits; ++k) modulus.multiply_add(2, 0);
  static const std::vector<std::uint64_t> kCandidates[] = {
      std::vector<std::uint64_t>(std::begin(kPrimes64), std::end(kPrimes64)), primes_below(32, 32),
      primes_below(16, 32), primes_below(8, 32)};
  const std::vector<std::uint64_t>& candidates = kCandidates[bits == 64   ? 0
                                                             : bits == 32 ? 1
                                                             : bits == 16 ? 2
                                                                          : 3];
  std::vector<std::uint64_t> primes;
  // Every ordered pair is one of the 3^n assignments, so a modulus above
  // 3^n gives the count itself.
  for (std::uint64_t p : candidates) {
    if (assignments < modulus) break;
    primes.push_back(p);
    modulus.multiply_add(p, 0);
  }
  return primes;
}

// The count from the tables, joined in Garner's form
// x = r0 + 2^w (t1 + p1 t2 + ...), one modulus at a time.
template <typename T>
WideCount joined_count(const SongList& list, const std::vector<Step>& steps, int passes,
                       CountProgress* progress) {
  constexpr int kBits = 8 * sizeof(T);
  const std::vector<std::uint64_t> primes = primes_needed(kBits, steps.size());
  const double share = 1.0 / passes;
  WideCount ordered(ordered_pairs<T>(list, steps, Wrap<T>{}, {progress, 0, share}));
  WideCount modulus(1);
  for (int k = 0; k < kBits; ++k) modulus.multiply_add(2, 0);
  for (std::size_t k = 0; k < primes.size(); ++k) {
    const std::uint64_t p = primes[k];
    const Prime<T> mod{static_cast<T>(p)};
    const std::uint64_t residue =
        ordered_pairs<T>(list, steps, mod, {progress, (k + 1) * share, (k + 2) * share});
    const std::uint64_t inverse = power_mod(modulus.remainder(p), p - 2, p);
    const std::uint64_t difference = residue >= ordered.remainder(p)
                                         ? residue - ordered.remainder(p)
                                         : residue + (p - ordered.remainder(p));
    const std::uint64_t step =
        static_cast<std::uint64_t>(static_cast<unsigned __int128>(difference) * inverse % p);
    WideCount shift = modulus;
    shift.multiply_add(step, 0);
    ordered.add(shift);
    modulus.multiply_add(p, 0);
  }
  // Each plan is one ordered pair and its mirror.
  ordered.divide(2);
  return ordered;
}

TimeValue gcd_of(TimeValue x, TimeValue y) { return std::gcd(x, y); }

// Division rounding up, for x >= 0 and y > 0.
TimeValue divide_up(TimeValue x, TimeValue y) { return x / y + (x % y != 0 ? 1 : 0); }

}  // namespace

PlanTable plan_table(const SongList& list, std::size_t bytes, int bits) {
  PlanTable table;
  std::vector<Step> steps;
  if (!steps_of(list, list.MaxTime, steps)) {
    // A starred song fits no side: no plan, and nothing to keep.
    table.cell_bits = bits != 0 ? bits : 64;
    table.passes = 1;
    return table;
  }
  // Past this many totals no table fits any memory, and the sizes below
  // would overflow.
  if (table_top(list) >= (TimeValue{1} << 31)) {
    table.bytes = std::numeric_limits<double>::infinity();
    table.steps = std::numeric_limits<double>::infinity();
    return table;
  }
  const Layout layout = bounded_layout(list, steps, static_cast<double>(bytes));
  const double cells = layout.cells, per_pass = layout.steps;
  for (int width : {64, 32, 16, 8}) {
    if (bits != 0 && width != bits) continue;
    table.passes = 1 + static_cast<int>(primes_needed(width, steps.size()).size());
    table.bytes = cells * (width / 8);
    // A narrower cell costs about as much: the passes add up.
    table.steps = per_pass * table.passes;
    if (table.bytes <= static_cast<double>(bytes)) {
      table.cell_bits = width;
      return table;
    }
  }
  return table;
}

WideCount count_plans_by_table(const SongList& list, const PlanTable& table,
                               CountProgress* progress) {
  std::vector<Step> steps;
  if (!steps_of(list, list.MaxTime, steps)) return WideCount();
  WideCount count;
  switch (table.cell_bits) {
    case 64:
      count = joined_count<std::uint64_t>(list, steps, table.passes, progress);
      break;
    case 32:
      count = joined_count<std::uint32_t>(list, steps, table.passes, progress);
      break;
    case 16:
      count = joined_count<std::uint16_t>(list, steps, table.passes, progress);
      break;
    case 8:
      count = joined_count<std::uint8_t>(list, steps, table.passes, progress);
      break;
    default:
      break;
  }
  if (progress != nullptr) progress->advance(1);
  return count;
}

SongList in_common_units(const SongList& list) {
  TimeValue unit = 0;
  for (int j = 1; j <= list.number_of_songs; ++j) {
    const TimeValue d = list.All_Songs[j].SecondsDuration;
    if (d <= list.MaxTime) unit = gcd_of(unit, d);
  }
  // Where sums of times may saturate, they do not simply add, in any unit.
  if (unit <= 1 || list.MaxTime < 0 ||
      total_under_max_time(list) >= std::numeric_limits<TimeValue>::max()) {
    return list;
  }
  SongList scaled = list;
  scaled.MaxTime = list.MaxTime / unit;
  if (list.MinTime > 0) scaled.MinTime = divide_up(list.MinTime, unit);
  for (int j = 1; j <= list.number_of_songs; ++j) {
    TimeValue& d = scaled.All_Songs[j].SecondsDuration;
    d = d <= list.MaxTime ? d / unit : scaled.MaxTime + 1;
  }
  return scaled;
}

}  // namespace reelcalc
