#include "side_pairs.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace reelcalc {
namespace {

// dst |= src shifted up by `shift` bits, over `words` words, with bit 0 of
// src left out.
void or_shifted_past_none(std::uint64_t* dst, const std::uint64_t* src, std::size_t words,
                          std::size_t shift) {
  const std::size_t shift_words = shift / 64;
  const unsigned shift_bits = static_cast<unsigned>(shift % 64);
  auto source = [&](std::size_t w) { return w == 0 ? src[0] & ~std::uint64_t{1} : src[w]; };
  for (std::size_t w = shift_words; w < words; ++w) {
    std::uint64_t shifted = source(w - shift_words) << shift_bits;
    if (shift_bits != 0 && w > shift_words) {
      shifted |= source(w - shift_words - 1) >> (64 - shift_bits);
    }
    dst[w] |= shifted;
  }
}

void set_bit(std::uint64_t* row, std::size_t bit) { row[bit / 64] |= std::uint64_t{1} << (bit % 64); }

}  // namespace

std::size_t PairTables::bytes_needed(int n, TimeValue MaxTime) {
  constexpr std::size_t kNever = std::numeric_limits<std::size_t>::max();
  // Far past any memory: keeps the products below from wrapping.
  if (MaxTime > (TimeValue{1} << 30)) return kNever;
  const std::size_t dim = static_cast<std::size_t>(MaxTime) + 2;
  const std::size_t words = (dim + 63) / 64;
  return static_cast<std::size_t>(n + 1) * dim * words * sizeof(std::uint64_t);
}

PairTables::PairTables(const SongList& list)
    : dim_(list.MaxTime + 2), words_(static_cast<std::size_t>(dim_ + 63) / 64) {
  const int n = list.number_of_songs;
  bits_.assign(static_cast<std::size_t>(n + 1) * dim_ * words_, 0);
  const std::uint64_t last_mask = ~std::uint64_t{0} >> (63 - (dim_ - 1) % 64);
  row(0, 0)[0] = 1;  // no song left adds nothing to either side
  for (int j = 1; j <= n; ++j) {
    const TimeValue d = list.All_Songs[j].SecondsDuration;
    const bool starred = list.All_Songs[j].starred();
    for (SideIndex a = 0; a < dim_; ++a) {
      std::uint64_t* out = row(j, a);
      const std::uint64_t* same = row(j - 1, a);
      // Song j left off the tape.
      if (!starred) std::copy(same, same + words_, out);
      if (d > list.MaxTime) continue;
      // Song j on side A: index 0 and index 1 both move to d + 1, index
      // s > 1 to s + d.
      if (a >= d + 1) {
        const std::uint64_t* from = row(j - 1, a - d);
        for (std::size_t w = 0; w < words_; ++w) out[w] |= from[w];
        if (a == d + 1) {
          const std::uint64_t* none = row(j - 1, 0);
          for (std::size_t w = 0; w < words_; ++w) out[w] |= none[w];
        }
      }
      // Song j on side B: the same move along the row.
      or_shifted_past_none(out, same, words_, static_cast<std::size_t>(d));
      if ((same[0] & 1) != 0 && d + 1 < dim_) set_bit(out, static_cast<std::size_t>(d + 1));
      out[words_ - 1] &= last_mask;
    }
  }
}

bool PairTables::any(int j, IndexRange a, IndexRange b) const {
  a.lo = std::max<SideIndex>(a.lo, 0);
  b.lo = std::max<SideIndex>(b.lo, 0);
  a.hi = std::min(a.hi, dim_ - 1);
  b.hi = std::min(b.hi, dim_ - 1);
  if (a.empty() || b.empty()) return false;
  const std::size_t first = static_cast<std::size_t>(b.lo / 64);
  const std::size_t last = static_cast<std::size_t>(b.hi / 64);
  const std::uint64_t from_lo = ~std::uint64_t{0} << (b.lo % 64);
  const std::uint64_t to_hi = ~std::uint64_t{0} >> (63 - b.hi % 64);
  for (SideIndex s = a.lo; s <= a.hi; ++s) {
    const std::uint64_t* r = row(j, s);
    if (first == last) {
      if ((r[first] & from_lo & to_hi) != 0) return true;
      continue;
    }
    if ((r[first] & from_lo) != 0 || (r[last] & to_hi) != 0) return true;
    for (std::size_t w = first + 1; w < last; ++w) {
      if (r[w] != 0) return true;
    }
  }
  return false;
}

}  // namespace reelcalc
