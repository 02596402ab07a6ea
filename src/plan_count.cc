#include "plan_count.h"

#include <algorithm>
#include <limits>
#include <new>
#include <vector>

#include "side_pairs.h"
#include "sides.h"

namespace reelcalc {

std::string PlanCount::decimal() const {
  // Nineteen digits at a time: 10^19 is the largest power of ten below 2^64.
  constexpr std::uint64_t kChunk = 10000000000000000000ull;
  PlanCount rest = *this;
  std::vector<std::uint64_t> chunks;
  do {
    chunks.push_back(rest.divide(kChunk));
  } while (!rest.is_zero());
  std::string text = std::to_string(chunks.back());
  for (std::size_t i = chunks.size() - 1; i-- > 0;) {
    std::string digits = std::to_string(chunks[i]);
    text.append(19 - digits.size(), '0');
    text += digits;
  }
  return text;
}

void PlanCount::multiply_add(std::uint64_t factor, std::uint64_t addend) {
  unsigned __int128 carry = addend;
  for (std::uint64_t& limb : limbs_) {
    const unsigned __int128 product = static_cast<unsigned __int128>(limb) * factor + carry;
    limb = static_cast<std::uint64_t>(product);
    carry = product >> 64;
  }
}

void PlanCount::add(const PlanCount& other) {
  unsigned carry = 0;
  for (int i = 0; i < kLimbs; ++i) {
    const unsigned __int128 sum =
        static_cast<unsigned __int128>(limbs_[i]) + other.limbs_[i] + carry;
    limbs_[i] = static_cast<std::uint64_t>(sum);
    carry = static_cast<unsigned>(sum >> 64);
  }
}

std::uint64_t PlanCount::remainder(std::uint64_t divisor) const {
  PlanCount copy = *this;
  return copy.divide(divisor);
}

std::uint64_t PlanCount::divide(std::uint64_t divisor) {
  unsigned __int128 rest = 0;
  for (int i = kLimbs - 1; i >= 0; --i) {
    const unsigned __int128 part = (rest << 64) | limbs_[i];
    limbs_[i] = static_cast<std::uint64_t>(part / divisor);
    rest = part % divisor;
  }
  return static_cast<std::uint64_t>(rest);
}

bool PlanCount::operator<(const PlanCount& other) const {
  return std::lexicographical_compare(limbs_.rbegin(), limbs_.rend(), other.limbs_.rbegin(),
                                      other.limbs_.rend());
}

bool PlanCount::is_zero() const {
  return std::all_of(limbs_.begin(), limbs_.end(), [](std::uint64_t limb) { return limb == 0; });
}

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

// The number of ordered pairs (A, B) of disjoint song sets, every star on
// one of them, both totals in the window, both non-empty, modulo the
// arithmetic's modulus.
//
// The table counts pairs by their totals (0..MaxTime each). Swapping the
// sides of every song shows count(a, b) = count(b, a), so only b <= a is
// kept, row a packed after rows 0..a-1. The table cannot tell an empty side
// from one of zero-length songs, so the pairs with an empty side are
// counted apart and taken off.
template <typename Mod>
std::uint64_t ordered_pairs(const SongList& list, const Mod& mod) {
  const int n = list.number_of_songs;
  const std::size_t dim = static_cast<std::size_t>(list.MaxTime) + 1;
  ZeroedWords table(dim * (dim + 1) / 2);
  auto row_of = [&](std::size_t a) { return table.data() + a * (a + 1) / 2; };
  std::vector<std::uint64_t> alone(dim, 0);  // sets B alone, every star in it, by total
  std::vector<std::uint64_t> next(dim);
  table.data()[0] = 1;
  alone[0] = 1;
  bool any_star = false;
  // Pairs whose totals add up past the songs so far are still zero.
  std::size_t reach = 0;
  for (int j = 1; j <= n; ++j) {
    const TimeValue duration = list.All_Songs[j].SecondsDuration;
    const bool keep = !list.All_Songs[j].starred();  // song j may stay off
    any_star = any_star || !keep;
    if (duration > list.MaxTime) {
      if (keep) continue;
      return 0;  // a required song that fits no side
    }
    const std::size_t d = static_cast<std::size_t>(duration);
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
    for (std::size_t t = std::min(dim - 1, reach) + 1; t-- > 0;) {
      std::uint64_t sum = keep ? alone[t] : 0;
      if (t >= d) sum = mod.add(sum, alone[t - d]);
      alone[t] = sum;
    }
  }
  const std::size_t lo = static_cast<std::size_t>(std::max<TimeValue>(list.MinTime, 0));
  std::uint64_t below = 0, level = 0;  // pairs with b < a, and with b == a
  for (std::size_t a = lo; a < dim; ++a) {
    const std::uint64_t* row = row_of(a);
    for (std::size_t b = lo; b < a; ++b) below = mod.add(below, row[b]);
    level = mod.add(level, row[a]);
  }
  std::uint64_t pairs = mod.add(mod.add(below, below), level);
  if (list.MinTime <= 0) {
    // A empty (a total of 0, in the window) with B in the window, and the
    // same with the sides swapped; both empty was taken off twice.
    std::uint64_t with_b = 0;
    for (std::size_t b = lo; b < dim; ++b) with_b = mod.add(with_b, alone[b]);
    pairs = mod.sub(pairs, mod.add(with_b, with_b));
    if (!any_star) pairs = mod.add(pairs, 1);
  }
  return pairs;
}

std::uint64_t power_mod(std::uint64_t base, std::uint64_t exponent, std::uint64_t p) {
  unsigned __int128 result = 1, b = base % p;
  for (; exponent != 0; exponent >>= 1) {
    if ((exponent & 1) != 0) result = result * b % p;
    b = b * b % p;
  }
  return static_cast<std::uint64_t>(result);
}

// Counts plans as the listing finds them, for lists whose table does not fit.
class CountingSink : public PlanSink {
 public:
  bool take(Subset, const int*, int, TimeValue, Subset, const int*, int, TimeValue) override {
    count_.multiply_add(1, 1);
    return true;
  }
  const PlanCount& count() const { return count_; }

 private:
  PlanCount count_;
};

// The count from the tables, joined in Garner's form
// x = r0 + 2^64 (t1 + p1 t2), one modulus at a time.
PlanCount joined_count(const SongList& list) {
  const int n = list.number_of_songs;
  PlanCount ordered(ordered_pairs(list, Wrap{}));
  PlanCount modulus(std::uint64_t{1} << 32);
  modulus.multiply_add(std::uint64_t{1} << 32, 0);  // 2^64
  // Every ordered pair is one of the 3^n assignments, so a modulus above
  // 3^n gives the count itself.
  PlanCount assignments(1);
  for (int k = 0; k < n; ++k) assignments.multiply_add(3, 0);
  for (std::uint64_t p : kPrimes) {
    if (assignments < modulus) break;
    const Prime mod{p};
    const std::uint64_t residue = ordered_pairs(list, mod);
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

PlanCount count_plans(const SongList& list, const SidesLimits& limits) {
  const int n = list.number_of_songs;
  if (n < 2 || list.MinTime > list.MaxTime || list.MaxTime < 0) return PlanCount();
  const bool table_fits = list.MaxTime < (TimeValue{1} << 30) &&
                          static_cast<double>(list.MaxTime + 1) * (list.MaxTime + 2) / 2 * 8 <=
                              static_cast<double>(limits.table_bytes);
  if (table_fits) {
    try {
      return joined_count(list);
    } catch (const std::bad_alloc&) {
      // No room for the table after all: the listing can still be counted.
    }
  }
  CountingSink sink;
  search_plans(list, sink, limits);
  return sink.count();
}

}  // namespace reelcalc
