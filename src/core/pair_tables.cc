#include "core/pair_tables.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>

#include "core/bit_rows.h"

namespace reelcalc {
namespace {

std::size_t rows_kept(int n, PairTables::Keep keep) {
  return keep == PairTables::Keep::kEveryRow ? static_cast<std::size_t>(n) + 1 : 2;
}

}  // namespace

std::size_t PairTables::bytes_needed(int n, TimeValue MaxTime, Keep keep) {
  constexpr std::size_t kNever = std::numeric_limits<std::size_t>::max();
  // Far past any memory: keeps the products below from wrapping.
  if (MaxTime > (TimeValue{1} << 30)) return kNever;
  const std::size_t dim = static_cast<std::size_t>(MaxTime) + 2;
  const std::size_t words = (dim + 63) / 64;
  return rows_kept(n, keep) * dim * words * sizeof(std::uint64_t);
}

PairTables::PairTables(const SongList& list, Keep keep)
    : every_row_(keep == Keep::kEveryRow),
      dim_(list.MaxTime + 2),
      words_(static_cast<std::size_t>(dim_ + 63) / 64),
      bits_(rows_kept(list.number_of_songs, keep) * static_cast<std::size_t>(dim_) * words_) {
  const int n = list.number_of_songs;
  row(0, 0)[0] = 1;  // no song left adds nothing to either side
  const std::uint64_t last_mask = ~std::uint64_t{0} >> (63 - (dim_ - 1) % 64);
  // Indices past the songs so far stay empty: reach is the highest index
  // any side can have.
  SideIndex reach = 0;
  for (int j = 1; j <= n; ++j) {
    const TimeValue d = list.All_Songs[j].SecondsDuration;
    const bool starred = list.All_Songs[j].starred();
    const bool fits = d <= list.MaxTime;
    if (fits) reach = std::min(dim_ - 1, std::max<SideIndex>(reach, 1) + d);
    const std::size_t used = static_cast<std::size_t>(reach / 64) + 1;  // words in use
    for (SideIndex a = 0; a < dim_; ++a) {
      std::uint64_t* out = row(j, a);
      const std::uint64_t* same = row(j - 1, a);
      // Song j left off the tape.
      if (starred) {
        std::fill(out, out + words_, 0);
      } else {
        std::copy(same, same + words_, out);
      }
      if (!fits || a > reach) continue;
      // Song j on side A: index 0 and index 1 both move to d + 1, index
      // s > 1 to s + d.
      if (a >= d + 1) {
        const std::uint64_t* from = row(j - 1, a - d);
        for (std::size_t w = 0; w < used; ++w) out[w] |= from[w];
        if (a == d + 1) {
          const std::uint64_t* none = row(j - 1, 0);
          for (std::size_t w = 0; w < used; ++w) out[w] |= none[w];
        }
      }
      // Song j on side B: the same move along the row.
      or_shifted(out, same, used, static_cast<std::size_t>(d), ~std::uint64_t{1});
      if (bit_is_set(same, 0)) set_bit(out, static_cast<std::size_t>(d + 1));
      out[words_ - 1] &= last_mask;
    }
  }
}

std::vector<std::uint64_t> PairTables::sums(int j, TimeValue lo, TimeValue hi) const {
  std::vector<std::uint64_t> out(static_cast<std::size_t>(2 * dim_ / 64 + 2), 0);
  const SideIndex b_lo = lo + 1, b_hi = std::min<SideIndex>(hi + 1, dim_ - 1);
  if (b_lo > b_hi) return out;
  const std::size_t first = static_cast<std::size_t>(b_lo / 64);
  const std::size_t last = static_cast<std::size_t>(b_hi / 64);
  for (SideIndex a = b_lo; a <= b_hi; ++a) {
    // Side B's index q + 1 goes to bit p + q + 1 = (a - 1) + (q + 1).
    const std::uint64_t* r = row(j, a);
    for (std::size_t w = first; w <= last; ++w) {
      std::uint64_t word = r[w];
      if (w == first) word &= ~std::uint64_t{0} << (b_lo % 64);
      if (w == last) word &= ~std::uint64_t{0} >> (63 - b_hi % 64);
      if (word == 0) continue;
      const std::size_t at = 64 * w + static_cast<std::size_t>(a - 1);
      out[at / 64] |= word << (at % 64);
      if (at % 64 != 0) out[at / 64 + 1] |= word >> (64 - at % 64);
    }
  }
  return out;
}

bool PairTables::any(int j, IndexRange a, IndexRange b) const {
  a.lo = std::max<SideIndex>(a.lo, 0);
  b.lo = std::max<SideIndex>(b.lo, 0);
  a.hi = std::min(a.hi, dim_ - 1);
  b.hi = std::min(b.hi, dim_ - 1);
  if (a.empty() || b.empty()) return false;
  // The rows are symmetric, so the narrower range may as well pick the rows.
  if (a.hi - a.lo > b.hi - b.lo) std::swap(a, b);
  for (SideIndex s = a.lo; s <= a.hi; ++s) {
    if (any_bit_in(row(j, s), static_cast<std::size_t>(b.lo), static_cast<std::size_t>(b.hi))) {
      return true;
    }
  }
  return false;
}

}  // namespace reelcalc
