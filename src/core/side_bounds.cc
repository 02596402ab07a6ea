#include "core/side_bounds.h"

#include <algorithm>
#include <limits>

#include "core/bit_rows.h"
#include "core/side_index.h"

namespace reelcalc {
namespace {

constexpr TimeValue kTimeMax = std::numeric_limits<TimeValue>::max();

}  // namespace

TimeValue SideBounds::saturated_total(__int128 sum) {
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
  for (int j = 1; j <= n; ++j) {
    const TimeValue d = list.All_Songs[j].SecondsDuration;
    const bool starred = list.All_Songs[j].starred();
    std::uint64_t* alone = &alone_[j * alone_words_];
    const std::uint64_t* alone_below = &alone_[(j - 1) * alone_words_];
    std::copy(alone_below, alone_below + alone_words_, alone);
    if (d <= MaxTime_) {
      // Index 0 moves to d + 1 like index 1; index s > 1 to s + d.
      or_shifted(alone, alone_below, alone_words_, static_cast<std::size_t>(d), ~std::uint64_t{1});
      if (bit_is_set(alone_below, 0)) set_bit(alone, static_cast<std::size_t>(d) + 1);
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
  return lo <= hi &&
         any_bit_in(&table[j * words], static_cast<std::size_t>(lo), static_cast<std::size_t>(hi));
}

bool SideBounds::can_finish(int j, Index a, Index b, const Targets& t) const {
  const __int128 ta = a == 0 ? 0 : a - 1, tb = b == 0 ? 0 : b - 1;
  if (j == 0) {
    return a != 0 && b != 0 && t.a_lo <= saturated_total(ta) && saturated_total(ta) <= t.a_hi &&
           t.b_lo <= saturated_total(tb) && saturated_total(tb) <= t.b_hi;
  }
  if ((a == 0) + (b == 0) > j) return false;  // each empty side needs a song
  // Both sides must still be able to reach their least totals...
  if (saturated_total(ta + all_[j]) < t.a_lo || saturated_total(tb + all_[j]) < t.b_lo)
    return false;
  if (ta + tb + all_[j] < static_cast<__int128>(t.a_lo) + t.b_lo) return false;
  // ... and the stars left must find room under the greatest. Below the
  // largest time value a saturated total is the exact one.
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
