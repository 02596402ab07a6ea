// What the two-sided questions share: sides as table indices, the additions
// that bring a side into a window, the upper limit cut to what the songs
// can reach, and the tables of pairs of side totals, checked against every
// way of putting the lowest songs on side A, side B or neither.
#include "core/pair_tables.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/reachable_max_time.h"
#include "core/side_index.h"
#include "core/targets.h"
#include "support/song_lists.h"

namespace reelcalc {
namespace {

using reelcalc_test::describe_list;
using reelcalc_test::numbered_list;

// A side's index after an addition of index x (0: nothing added).
SideIndex joined(SideIndex side, SideIndex x) {
  if (x == 0) return side;
  if (side == 0) return x;
  return side + x - 1;
}

TEST(SideIndices, AdditionsIntoAWindowAreExactlyThoseThatLandInIt) {
  for (SideIndex side = 0; side <= 20; ++side) {
    for (TimeValue lo = 0; lo <= 15; ++lo) {
      for (TimeValue hi = lo - 1; hi <= 15; ++hi) {
        const IndexRange range = additions_into(side, lo, hi);
        for (SideIndex x = 0; x <= 40; ++x) {
          const SideIndex end = joined(side, x);
          const bool lands = end != 0 && lo <= end - 1 && end - 1 <= hi;
          ASSERT_EQ(!range.empty() && range.lo <= x && x <= range.hi, lands)
              << "side " << side << ", window " << lo << ".." << hi << ", addition " << x;
        }
      }
    }
  }
}

TEST(SideIndices, PlacingASong) {
  EXPECT_EQ(index_with_song(0, 0), 1);  // a zero-length song makes a side non-empty
  EXPECT_EQ(index_with_song(0, 180), 181);
  EXPECT_EQ(index_with_song(1, 0), 1);
  EXPECT_EQ(index_with_song(181, 60), 241);
  const Targets t{1, 2, 3, 4};
  EXPECT_FALSE(t.sides_alike());
  const Targets m = t.mirror();
  EXPECT_EQ(m.a_lo, 3);
  EXPECT_EQ(m.a_hi, 4);
  EXPECT_EQ(m.b_lo, 1);
  EXPECT_EQ(m.b_hi, 2);
  EXPECT_TRUE((Targets{5, 9, 5, 9}).sides_alike());
}

TEST(SideIndices, TheUpperLimitComesDownToWhatTheSongsReach) {
  const TimeValue kTimeMax = std::numeric_limits<TimeValue>::max();
  const struct {
    SongList list;
    __int128 total;
    TimeValue reach;  // MaxTime after with_reachable_max_time
  } cases[] = {
      {numbered_list({}, 0, 100), 0, 0},
      {numbered_list({10, 20, 30}, 0, 100), 60, 60},
      // Songs longer than MaxTime fit no side and count for nothing.
      {numbered_list({10, 101, 30}, 0, 100), 40, 40},
      {numbered_list({100, 101}, 0, 100), 100, 100},
      {numbered_list({60, 70}, 0, 100), 130, 100},
      // Past the time range the total stays exact.
      {numbered_list({kTimeMax, kTimeMax, 5}, 0, kTimeMax), static_cast<__int128>(kTimeMax) * 2 + 5,
       kTimeMax},
  };
  for (const auto& c : cases) {
    EXPECT_TRUE(total_under_max_time(c.list) == c.total) << c.list.number_of_songs;
    const SongList tight = with_reachable_max_time(c.list);
    EXPECT_EQ(tight.MaxTime, c.reach);
    EXPECT_EQ(tight.MinTime, c.list.MinTime);
    EXPECT_EQ(tight.number_of_songs, c.list.number_of_songs);
  }
}

TEST(PairTables, BytesNeeded) {
  using Keep = PairTables::Keep;
  // (MaxTime + 2) indices a side, in rows of whole words, for each row kept.
  EXPECT_EQ(PairTables::bytes_needed(3, 0), 4u * 2 * 1 * 8);
  EXPECT_EQ(PairTables::bytes_needed(3, 0, Keep::kLastRow), 2u * 2 * 1 * 8);
  EXPECT_EQ(PairTables::bytes_needed(0, 62), 1u * 64 * 1 * 8);
  EXPECT_EQ(PairTables::bytes_needed(0, 63), 1u * 65 * 2 * 8);
  EXPECT_EQ(PairTables::bytes_needed(99, 2700), 100u * 2702 * 43 * 8);
  EXPECT_EQ(PairTables::bytes_needed(99, 2700, Keep::kLastRow), 2u * 2702 * 43 * 8);
  const std::size_t kNever = std::numeric_limits<std::size_t>::max();
  EXPECT_LT(PairTables::bytes_needed(1, TimeValue{1} << 30), kNever);
  EXPECT_EQ(PairTables::bytes_needed(1, (TimeValue{1} << 30) + 1), kNever);
  EXPECT_EQ(PairTables::bytes_needed(1, std::numeric_limits<TimeValue>::max()), kNever);
}

// The pairs (index of side A, index of side B) that songs j..1 can add with
// every starred one among them placed, each side within MaxTime.
std::set<std::pair<SideIndex, SideIndex>> pairs_by_walk(const SongList& list, int j) {
  std::set<std::pair<SideIndex, SideIndex>> pairs;
  int ways = 1;
  for (int k = 0; k < j; ++k) ways *= 3;
  for (int way = 0; way < ways; ++way) {
    SideIndex a = 0, b = 0;
    bool ok = true;
    for (int k = 1, rest = way; k <= j; ++k, rest /= 3) {
      const Song& song = list.All_Songs[k];
      const int where = rest % 3;  // 0 on A, 1 on B, 2 off
      if (where == 2) {
        ok = ok && !song.starred();
        continue;
      }
      SideIndex& side = where == 0 ? a : b;
      side = index_with_song(side, song.SecondsDuration);
    }
    if (ok && a <= list.MaxTime + 1 && b <= list.MaxTime + 1) pairs.insert({a, b});
  }
  return pairs;
}

struct RandomList {
  SongList list;
  std::string what;
};

std::vector<RandomList> random_lists(std::uint64_t seed, int count) {
  std::mt19937_64 random(seed);
  auto pick = [&](TimeValue lo, TimeValue hi) {
    return std::uniform_int_distribution<TimeValue>(lo, hi)(random);
  };
  // Upper limits whose index range ends at and around word edges.
  const TimeValue limits[] = {0, 1, 5, 61, 62, 63, 64, 126, 127, 140};
  std::vector<RandomList> lists;
  for (int i = 0; i < count; ++i) {
    const TimeValue max_time = limits[i % 10];
    const int n = static_cast<int>(pick(0, 6));
    std::vector<TimeValue> times;
    std::vector<int> stars;
    for (int k = 1; k <= n; ++k) {
      times.push_back(i % 4 == 0 ? pick(0, 2) : pick(0, max_time + 5));
      if (pick(0, 4) == 0) stars.push_back(k);
    }
    RandomList r{numbered_list(times, 0, max_time, stars), ""};
    r.what = describe_list(r.list);
    lists.push_back(r);
  }
  return lists;
}

TEST(PairTables, EveryRowHoldsExactlyThePairsTheLowestSongsMake) {
  for (const RandomList& r : random_lists(11, 120)) {
    const SongList& list = r.list;
    const PairTables tables(list);
    EXPECT_EQ(tables.last_index(), list.MaxTime + 1) << r.what;
    for (int j = 0; j <= list.number_of_songs; ++j) {
      const auto pairs = pairs_by_walk(list, j);
      for (SideIndex a = 0; a <= list.MaxTime + 1; ++a) {
        for (SideIndex b = 0; b <= list.MaxTime + 1; ++b) {
          ASSERT_EQ(tables.any(j, {a, a}, {b, b}), pairs.count({a, b}) == 1)
              << r.what << ": row " << j << ", pair (" << a << ", " << b << ")";
        }
      }
    }
  }
}

TEST(PairTables, RangesAreClippedAndSearchedWhole) {
  std::mt19937_64 random(12);
  for (const RandomList& r : random_lists(13, 60)) {
    const SongList& list = r.list;
    const PairTables tables(list);
    const SideIndex last = list.MaxTime + 1;
    auto pick = [&](SideIndex lo, SideIndex hi) {
      return std::uniform_int_distribution<SideIndex>(lo, hi)(random);
    };
    for (int j = 0; j <= list.number_of_songs; ++j) {
      const auto pairs = pairs_by_walk(list, j);
      for (int round = 0; round < 200; ++round) {
        // Ranges that may start below 0, end past the table or be empty.
        const IndexRange a{pick(-3, last + 3), pick(-3, last + 3)};
        const IndexRange b{pick(-3, last + 3), pick(-3, last + 3)};
        bool expected = false;
        for (const auto& [p, q] : pairs) {
          expected = expected || (a.lo <= p && p <= a.hi && b.lo <= q && q <= b.hi);
        }
        ASSERT_EQ(tables.any(j, a, b), expected) << r.what << ": row " << j << ", A " << a.lo
                                                 << ".." << a.hi << ", B " << b.lo << ".." << b.hi;
      }
      EXPECT_EQ(tables.any(j, {0, last}, {0, last}), !pairs.empty()) << r.what;
    }
  }
}

TEST(PairTables, SumsOfPairsWithBothTotalsInAWindow) {
  for (const RandomList& r : random_lists(14, 60)) {
    const SongList& list = r.list;
    const PairTables tables(list);
    for (int j = 0; j <= list.number_of_songs; ++j) {
      const auto pairs = pairs_by_walk(list, j);
      for (TimeValue lo = 0; lo <= list.MaxTime + 1; lo += 1 + list.MaxTime / 7) {
        for (TimeValue hi = lo - 1; hi <= list.MaxTime + 2; hi += 1 + list.MaxTime / 5) {
          const std::vector<std::uint64_t> sums = tables.sums(j, lo, hi);
          std::set<std::size_t> expected;
          for (const auto& [p, q] : pairs) {
            // Non-empty sides whose totals p - 1 and q - 1 lie in [lo, hi].
            if (p > 0 && q > 0 && lo <= p - 1 && p - 1 <= hi && lo <= q - 1 && q - 1 <= hi) {
              expected.insert(static_cast<std::size_t>(p - 1 + q - 1 + 1));
            }
          }
          std::set<std::size_t> got;
          for (std::size_t at = 0; at < 64 * sums.size(); ++at) {
            if (sums[at / 64] >> (at % 64) & 1) got.insert(at);
          }
          ASSERT_EQ(got, expected) << r.what << ": row " << j << ", window " << lo << ".." << hi;
        }
      }
    }
  }
}

TEST(PairTables, TheLastRowAloneIsTheSameRow) {
  for (const RandomList& r : random_lists(15, 60)) {
    const SongList& list = r.list;
    const int n = list.number_of_songs;
    const PairTables every(list);
    const PairTables last(list, PairTables::Keep::kLastRow);
    for (SideIndex a = 0; a <= list.MaxTime + 1; ++a) {
      for (SideIndex b = 0; b <= list.MaxTime + 1; ++b) {
        ASSERT_EQ(last.any(n, {a, a}, {b, b}), every.any(n, {a, a}, {b, b}))
            << r.what << ": pair (" << a << ", " << b << ")";
      }
    }
    EXPECT_EQ(last.sums(n, 0, list.MaxTime), every.sums(n, 0, list.MaxTime)) << r.what;
  }
}

}  // namespace
}  // namespace reelcalc
