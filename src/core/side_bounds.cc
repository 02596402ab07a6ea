#include "core/side_bounds.h"

#include <algorithm>
#include <limits>

namespace reelcalc {
namespace {

constexpr TimeValue kTimeMax = std::numeric_limits<TimeValue>::max();

// row |= below shifted up by `shift` bits, over `words` words.
void or_shifted(std::uint64_t* row, const std::uint64_t* below, std::size_t words,
                std::size_t shift) {
  const std::size_t shift_words = shift / 64;
  const unsigned shift_bits = static_cast<unsigned>(shift % 64);
  for (std::size_t w = shift_words; w < words; ++w) {
    std::uint64_t shifted = below[w - shift_words] << shift_bits;
    if (shift_bits != 0 && w > shift_words) {
      shifted |= below[w - shift_words - 1] >> (64 - shift_bits);
    }
    row[w] |= shifted;
  }
}

}  // namespace

TimeValue SideBounds::capped(__int128 sum) {
  return sum > kTimeMax ? kTimeMax : static_cast<TimeValue>(sum);
}

SideBounds::SideBounds(const SongList& list, std::size_t table_bytes)
    : MaxTime_(list.MaxTime), all_(list.number_of_songs + 1), stars_(list.number_of_songs + 1) {
  const int n = list.number_of_songs;
  for (int j = 1; j <= n; ++j) {
    const TimeValue d = list.All_Songs[j].SecondsDuration;
    all_[j] = all_[j - 1] + d;
    stars_[j] = stars_[j - 1] + (list.All_Songs[j].starred() ? d : 0);
  }
  // Far past any memory: keeps the sizes below from wrapping.
  if (MaxTime_ < 0 || MaxTime_ > (TimeValue{1} << 34)) return;
  // alone_ holds indices 0..MaxTime + 1, both_ totals 0..2 MaxTime.
  alone_words_ = static_cast<std::size_t>(MaxTime_ + 1) / 64 + 1;
  both_words_ = static_cast<std::size_t>(2 * MaxTime_) / 64 + 1;
  if (static_cast<double>(n + 1) * (alone_words_ + both_words_) * 8 >
      static_cast<double>(table_bytes)) {
    return;
  }
  tables_ = true;
  alone_.assign((n + 1) * alone_words_, 0);
  both_.assign((n + 1) * both_words_, 0);
  alone_[0] = 1;  // nothing added
  both_[0] = 1;
  std::vector<std::uint64_t> some;  // a row without its index 0
  for (int j = 1; j <= n; ++j) {
    const TimeValue d = list.All_Songs[j].SecondsDuration;
    const bool starred = list.All_Songs[j].starred();
    std::uint64_t* alone = &alone_[j * alone_words_];
    const std::uint64_t* alone_below = &alone_[(j - 1) * alone_words_];
    std::copy(alone_below, alone_below + alone_words_, alone);
    if (d <= MaxTime_) {
      // Index 0 moves to d + 1 like index 1; index s > 1 to s + d.
      some.assign(alone_below, alone_below + alone_words_);
      some[0] &= ~std::uint64_t{1};
      or_shifted(alone, some.data(), alone_words_, static_cast<std::size_t>(d));
      const std::size_t moved = static_cast<std::size_t>(d) + 1;
      if ((alone_below[0] & 1) != 0) alone[moved / 64] |= std::uint64_t{1} << (moved % 64);
    }
    std::uint64_t* both = &both_[j * both_words_];
    const std::uint64_t* both_below = &both_[(j - 1) * both_words_];
    if (!starred) std::copy(both_below, both_below + both_words_, both);
    if (d <= 2 * MaxTime_) or_shifted(both, both_below, both_words_, static_cast<std::size_t>(d));
    // Bits past the ends are never asked for.
  }
}

bool SideBounds::any(const std::vector<std::uint64_t>& table, std::size_t words, int j, __int128 lo,
                     __int128 hi) {
  lo = std::max<__int128>(lo, 0);
  hi = std::min<__int128>(hi, static_cast<__int128>(words) * 64 - 1);
  if (lo > hi) return false;
  const std::uint64_t* row = &table[j * words];
  const std::size_t first = static_cast<std::size_t>(lo / 64);
  const std::size_t last = static_cast<std::size_t>(hi / 64);
  const std::uint64_t from_lo = ~std::uint64_t{0} << static_cast<unsigned>(lo % 64);
  const std::uint64_t to_hi = ~std::uint64_t{0} >> static_cast<unsigned>(63 - hi % 64);
  if (first == last) return (row[first] & from_lo & to_hi) != 0;
  if ((row[first] & from_lo) != 0 || (row[last] & to_hi) != 0) return true;
  for (std::size_t w = first + 1; w < last; ++w) {
    if (row[w] != 0) return true;
  }
  return false;
}

bool SideBounds::can_finish(int j, Index a, Index b, const Targets& t) const {
  const __int128 ta = a == 0 ? 0 : a - 1, tb = b == 0 ? 0 : b - 1;
  if (j == 0) {
    return a != 0 && b != 0 && t.a_lo <= capped(ta) && capped(ta) <= t.a_hi &&
           t.b_lo <= capped(tb) && capped(tb) <= t.b_hi;
  }
  if ((a == 0) + (b == 0) > j) return false;  // each empty side needs a song
  // Both sides must still be able to reach their least totals...
  if (capped(ta + all_[j]) < t.a_lo || capped(tb + all_[j]) < t.b_lo) return false;
  if (ta + tb + all_[j] < static_cast<__int128>(t.a_lo) + t.b_lo) return false;
  // ... and the stars left must find room under the greatest. Below the
  // largest time value a capped total is the exact one.
  if (t.a_hi < kTimeMax && t.b_hi < kTimeMax &&
      ta + tb + stars_[j] > static_cast<__int128>(t.a_hi) + t.b_hi) {
    return false;
  }
  if (!tables_) return true;
  // With the tables MaxTime is small, so every total here is exact.
  const IndexRange on_a =
      additions_into(static_cast<SideIndex>(a), std::max<TimeValue>(t.a_lo, 0), t.a_hi);
  const IndexRange on_b =
      additions_into(static_cast<SideIndex>(b), std::max<TimeValue>(t.b_lo, 0), t.b_hi);
  if (!any(alone_, alone_words_, j, on_a.lo, on_a.hi)) return false;
  if (!any(alone_, alone_words_, j, on_b.lo, on_b.hi)) return false;
  // The totals the two additions may make together.
  const __int128 least = std::max<__int128>(on_a.lo - 1, 0) + std::max<__int128>(on_b.lo - 1, 0);
  const __int128 most = (on_a.hi - 1) + (on_b.hi - 1);
  return any(both_, both_words_, j, least, most);
}

}  // namespace reelcalc
