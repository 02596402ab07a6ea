#include <algorithm>
#include <limits>
#include <new>
#include <vector>

#include "core/plan_count_halves.h"
#include "core/side_pairs.h"
#include "core/sides.h"
#include "core/wide_count.h"

namespace reelcalc {

namespace {

// The count is worked out modulo 2^64 and, when 3^n may pass that, modulo
// primes below 2^62 as well, one table at a time, then joined by the Chinese
// remainder theorem. Every count is below 3^n, and 2^64 times these primes
// is past 3^99.
constexpr std::uint64_t kPrimes[] = {4611686018427387847ull, 4611686018427387817ull};

// Arithmetic modulo 2^64: plain unsigned wrap-around.
struct Wrap {
  std::uint64_t add(std::uint64_t x, std::uint64_t y) const { return x + y; }
  std::uint64_t sub(std::uint64_t x, std::uint64_t y) const { return x - y; }
};

// Arithmetic modulo a prime below 2^62: sums of three residues never wrap.
struct Prime {
  std::uint64_t p;
  std::uint64_t add(std::uint64_t x, std::uint64_t y) const {
    const std::uint64_t sum = x + y;
    return sum >= p ? sum - p : sum;
  }
  std::uint64_t sub(std::uint64_t x, std::uint64_t y) const { return x >= y ? x - y : x + p - y; }
};

// Ordered pairs (A, B) of disjoint song sets with every star on one of
// them, either side possibly empty, counted by their totals a, b < dim,
// modulo the arithmetic's modulus. Songs longer than MaxTime fit no side.
//
// Swapping the sides of every song shows count(a, b) = count(b, a), so only
// b <= a is kept, row a packed after rows 0..a-1.
template <typename Mod>
class PairCounts {
 public:
  PairCounts(const SongList& list, const Mod& mod, std::size_t dim, const ProgressSpan& span = {})
      : mod_(mod), table_(dim * (dim + 1) / 2) {
    std::vector<std::uint64_t> next(dim);
    table_.data()[0] = 1;
    // Pairs whose totals add up past the songs so far are still zero.
    std::size_t reach = 0;
    for (int j = 1; j <= list.number_of_songs; ++j) {
      span.at(static_cast<double>(j - 1) / list.number_of_songs);
      const TimeValue duration = list.All_Songs[j].SecondsDuration;
      const bool keep = !list.All_Songs[j].starred();  // song j may stay off
      if (duration > list.MaxTime) {
        if (keep) continue;
        std::fill(table_.data(), table_.data() + dim * (dim + 1) / 2, 0);
        return;  // a required song that fits no side
      }
      // Past the table a song adds nothing to it: the distance is the same.
      const std::size_t d = static_cast<std::size_t>(std::min<TimeValue>(duration, 2 * dim));
      reach = std::min(2 * dim, reach + d);
      // count'(a, b) = count(a, b) if song j may stay off, + count(a - d, b)
      // for song j on A, + count(a, b - d) for it on B. Going down the rows,
      // every row below a is still as it was; row a is read whole before it
      // is written.
      for (std::size_t a = std::min(dim - 1, reach) + 1; a-- > 0;) {
        std::uint64_t* row = row_of(a);
        const std::size_t width = std::min(a, reach - a) + 1;
        // Song j on A: from row a - d where it is kept (b <= a - d), from
        // column a - d of the rows above that by symmetry.
        const std::size_t own = a >= d ? std::min(width, a - d + 1) : 0;
        const std::uint64_t* up = a >= d ? row_of(a - d) : nullptr;
        for (std::size_t b = 0; b < own; ++b) next[b] = keep ? mod.add(row[b], up[b]) : up[b];
        for (std::size_t b = own; b < width; ++b) {
          const std::uint64_t on_a = a >= d ? row_of(b)[a - d] : 0;
          next[b] = keep ? mod.add(row[b], on_a) : on_a;
        }
        for (std::size_t b = d; b < width; ++b) next[b] = mod.add(next[b], row[b - d]);
        std::copy(next.begin(), next.begin() + width, row);
      }
    }
    dim_ = dim;
  }

  // The pairs with lo <= a, b < dim.
  std::uint64_t pairs_from(std::size_t lo) const {
    std::uint64_t below = 0, level = 0;  // pairs with b < a, and with b == a
    for (std::size_t a = lo; a < dim_; ++a) {
      const std::uint64_t* row = row_of(a);
      for (std::size_t b = lo; b < a; ++b) below = mod_.add(below, row[b]);
      level = mod_.add(level, row[a]);
    }
    return mod_.add(mod_.add(below, below), level);
  }

 private:
  std::uint64_t* row_of(std::size_t a) { return table_.data() + a * (a + 1) / 2; }
  const std::uint64_t* row_of(std::size_t a) const { return table_.data() + a * (a + 1) / 2; }

  Mod mod_;
  ZeroedWords table_;
  std::size_t dim_ = 0;  // stays 0 when a required song fits no side
};

// Assignments counted by the total t < dim of one side: each song on that
// side, or elsewhere in `elsewhere` ways if unstarred, `starred_elsewhere`
// if starred. Songs longer than MaxTime can only stay off.
template <typename Mod>
std::vector<std::uint64_t> one_side_counts(const SongList& list, const Mod& mod, std::size_t dim,
                                           std::uint64_t elsewhere,
                                           std::uint64_t starred_elsewhere) {
  std::vector<std::uint64_t> count(dim, 0);
  count[0] = 1;
  for (int j = 1; j <= list.number_of_songs; ++j) {
    const TimeValue duration = list.All_Songs[j].SecondsDuration;
    const bool starred = list.All_Songs[j].starred();
    if (duration > list.MaxTime) {
      if (starred) return std::vector<std::uint64_t>(dim, 0);
      continue;
    }
    const std::uint64_t ways = starred ? starred_elsewhere : elsewhere;
    // Going down, count[t - d] is still as it was.
    for (std::size_t t = dim; t-- > 0;) {
      std::uint64_t sum = 0;
      for (std::uint64_t k = 0; k < ways; ++k) sum = mod.add(sum, count[t]);
      if (static_cast<TimeValue>(t) >= duration) sum = mod.add(sum, count[t - duration]);
      count[t] = sum;
    }
  }
  return count;
}

bool no_star(const SongList& list) {
  for (int k = 1; k <= list.number_of_songs; ++k) {
    if (list.All_Songs[k].starred()) return false;
  }
  return true;
}

// Whether MaxTime bounds nothing: the songs that fit under it do not pass
// it even all together.
bool max_time_bounds_nothing(const SongList& list) {
  return total_under_max_time(list) <= list.MaxTime;
}

// The totals the count's table must hold: up to MaxTime, or, when MaxTime
// bounds nothing, only those below MinTime (see ordered_pairs).
TimeValue table_totals(const SongList& list) {
  if (max_time_bounds_nothing(list)) return std::max<TimeValue>(list.MinTime, 0);
  // A MaxTime that large needs a table past any memory anyway.
  return list.MaxTime < (TimeValue{1} << 40) ? list.MaxTime + 1 : list.MaxTime;
}

// The number of ordered pairs (A, B) of disjoint song sets, every star on
// one of them, both totals in the window, both non-empty, modulo the
// arithmetic's modulus.
template <typename Mod>
std::uint64_t ordered_pairs(const SongList& list, const Mod& mod, const ProgressSpan& span = {}) {
  const std::size_t dim = static_cast<std::size_t>(table_totals(list));
  const std::size_t lo = static_cast<std::size_t>(std::max<TimeValue>(list.MinTime, 0));
  if (!max_time_bounds_nothing(list)) {
    const PairCounts<Mod> pairs(list, mod, dim, span);
    std::uint64_t count = pairs.pairs_from(lo);
    if (list.MinTime <= 0) {
      // The table cannot tell an empty side from one of zero-length songs:
      // take off A empty with B in the window (every star in B, the others
      // in B or off), the same with the sides swapped, and add back both
      // empty, taken off twice.
      const std::vector<std::uint64_t> alone = one_side_counts(list, mod, dim, 1, 0);
      std::uint64_t with_b = 0;
      for (std::size_t b = lo; b < dim; ++b) with_b = mod.add(with_b, alone[b]);
      count = mod.sub(count, mod.add(with_b, with_b));
      if (no_star(list)) count = mod.add(count, 1);
    }
    return count;
  }
  // MaxTime bounds nothing, so only MinTime counts: all assignments, less
  // those with a total below MinTime on A, the same on B, and back those
  // with both.
  std::uint64_t all = 1, none_on_a = 1;
  for (int j = 1; j <= list.number_of_songs; ++j) {
    if (list.All_Songs[j].SecondsDuration > list.MaxTime) {
      if (list.All_Songs[j].starred()) return 0;
      continue;
    }
    const std::uint64_t ways = list.All_Songs[j].starred() ? 2 : 3;
    std::uint64_t times_all = 0, times_none = 0;
    for (std::uint64_t k = 0; k < ways; ++k) times_all = mod.add(times_all, all);
    for (std::uint64_t k = 0; k + 1 < ways; ++k) times_none = mod.add(times_none, none_on_a);
    all = times_all;
    none_on_a = times_none;
  }
  if (lo == 0) {
    // Only the empty sides are left out.
    std::uint64_t count = mod.sub(all, mod.add(none_on_a, none_on_a));
    return no_star(list) ? mod.add(count, 1) : count;
  }
  const std::vector<std::uint64_t> short_a = one_side_counts(list, mod, dim, 2, 1);
  std::uint64_t below_on_a = 0;
  for (std::uint64_t c : short_a) below_on_a = mod.add(below_on_a, c);
  const PairCounts<Mod> both_below(list, mod, dim, span);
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

// The count from the tables, joined in Garner's form
// x = r0 + 2^64 (t1 + p1 t2), one modulus at a time.
PlanCount joined_count(const SongList& list, CountProgress* progress) {
  const int n = list.number_of_songs;
  // One table for each modulus the loop below takes.
  const double tables = n <= 40 ? 1 : n <= 79 ? 2 : 3;
  double built = 0;
  PlanCount ordered(ordered_pairs(list, Wrap{}, {progress, 0, 1 / tables}));
  PlanCount modulus(std::uint64_t{1} << 32);
  modulus.multiply_add(std::uint64_t{1} << 32, 0);  // 2^64
  // Every ordered pair is one of the 3^n assignments, so a modulus above
  // 3^n gives the count itself.
  PlanCount assignments(1);
  for (int k = 0; k < n; ++k) assignments.multiply_add(3, 0);
  for (std::uint64_t p : kPrimes) {
    if (assignments < modulus) break;
    const Prime mod{p};
    ++built;
    const std::uint64_t residue =
        ordered_pairs(list, mod, {progress, built / tables, (built + 1) / tables});
    const std::uint64_t inverse = power_mod(modulus.remainder(p), p - 2, p);
    const std::uint64_t step = static_cast<std::uint64_t>(
        static_cast<unsigned __int128>(mod.sub(residue, ordered.remainder(p))) * inverse % p);
    PlanCount shift = modulus;
    shift.multiply_add(step, 0);
    ordered.add(shift);
    modulus.multiply_add(p, 0);
  }
  // Each plan is one ordered pair and its mirror.
  ordered.divide(2);
  return ordered;
}

}  // namespace

PlanCount count_plans(const SongList& given, const SidesLimits& limits, CountProgress* progress,
                      PlanCountMethod method) {
  const SongList list = with_reachable_max_time(given);
  const int n = list.number_of_songs;
  if (n < 2 || list.MinTime > list.MaxTime || list.MaxTime < 0) return PlanCount();
  const TimeValue totals = table_totals(list);
  const bool table_fits =
      totals < (TimeValue{1} << 30) &&
      static_cast<double>(totals) * (totals + 1) / 2 * 8 <= static_cast<double>(limits.count_bytes);
  if (method == PlanCountMethod::kCheapest) {
    method = table_fits && plan_table_work(list, totals) <= plan_halves_work(list)
                 ? PlanCountMethod::kTable
                 : PlanCountMethod::kHalves;
  }
  PlanCount halves;
  if (method == PlanCountMethod::kHalves &&
      count_plans_by_halves(list, limits.count_bytes, progress, halves)) {
    return halves;
  }
  if (method != PlanCountMethod::kWalk && table_fits) {
    try {
      return joined_count(list, progress);
    } catch (const std::bad_alloc&) {
      // No room for the table after all: the listing can still be counted.
    }
  }
  PlanWalkCounter sink(n, progress);
  search_plans(list, sink, limits);
  return sink.count();
}

}  // namespace reelcalc
