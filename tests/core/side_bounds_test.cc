// The test the both-sides walk prunes with when the pair tables do not fit:
// it may keep a hopeless branch, but it must never cut one that still ends
// in a plan, and once no song is left it must say exactly whether the two
// sides make one. Checked against every way of placing the songs left.
#include "core/side_bounds.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "support/song_lists.h"

namespace reelcalc {
namespace {

using reelcalc_test::numbered_list;
using Index = SideBounds::Index;

constexpr TimeValue kTimeMax = std::numeric_limits<TimeValue>::max();
constexpr std::size_t kRoomForTables = std::size_t{1} << 24;

// Whether songs j..1, each on side A, on side B or off (every starred one
// placed), take sides a and b to a plan on targets t.
bool finishes_by_walk(const SongList& list, int j, Index a, Index b, const Targets& t) {
  int ways = 1;
  for (int k = 0; k < j; ++k) ways *= 3;
  for (int way = 0; way < ways; ++way) {
    Index end_a = a, end_b = b;
    bool ok = true;
    for (int k = 1, rest = way; k <= j && ok; ++k, rest /= 3) {
      const Song& song = list.All_Songs[k];
      if (rest % 3 == 2) {
        ok = !song.starred();
        continue;
      }
      Index& side = rest % 3 == 0 ? end_a : end_b;
      side = side == 0 ? Index{song.SecondsDuration} + 1 : side + song.SecondsDuration;
    }
    if (!ok || end_a == 0 || end_b == 0) continue;
    const TimeValue total_a = SideBounds::saturated_total(end_a - 1);
    const TimeValue total_b = SideBounds::saturated_total(end_b - 1);
    if (t.a_lo <= total_a && total_a <= t.a_hi && t.b_lo <= total_b && total_b <= t.b_hi) {
      return true;
    }
  }
  return false;
}

TEST(SideBounds, SaturatedTotalsAndPlacingASong) {
  EXPECT_EQ(SideBounds::saturated_total(0), 0);
  EXPECT_EQ(SideBounds::saturated_total(kTimeMax), kTimeMax);
  EXPECT_EQ(SideBounds::saturated_total(static_cast<__int128>(kTimeMax) + 1), kTimeMax);
  EXPECT_EQ(SideBounds::saturated_total(static_cast<__int128>(kTimeMax) * 99), kTimeMax);

  const SongList list = numbered_list({30, 40}, 0, 100);
  const SideBounds bounds(list, 0);
  Index out = -1;
  EXPECT_TRUE(bounds.add_song(0, 0, out));  // a zero-length song alone: total 0
  EXPECT_TRUE(out == 1);
  EXPECT_TRUE(bounds.add_song(0, 100, out));
  EXPECT_TRUE(out == 101);
  EXPECT_FALSE(bounds.add_song(0, 101, out));
  EXPECT_TRUE(bounds.add_song(61, 40, out));  // 60 + 40
  EXPECT_TRUE(out == 101);
  EXPECT_FALSE(bounds.add_song(62, 40, out));
  // Sums past the time range stay exact in the index; under the largest
  // MaxTime their saturated total still fits.
  const SideBounds huge(numbered_list({kTimeMax, kTimeMax}, 0, kTimeMax), 0);
  EXPECT_TRUE(huge.add_song(0, kTimeMax, out));
  EXPECT_TRUE(huge.add_song(out, kTimeMax, out));
  EXPECT_TRUE(out == static_cast<Index>(kTimeMax) * 2 + 1);
  const SideBounds below(numbered_list({kTimeMax, kTimeMax}, 0, kTimeMax - 1), 0);
  EXPECT_FALSE(below.add_song(0, kTimeMax, out));
}

TEST(SideBounds, NeverCutsABranchThatEndsInAPlan) {
  std::mt19937_64 random(99);
  auto pick = [&](TimeValue lo, TimeValue hi) {
    return std::uniform_int_distribution<TimeValue>(lo, hi)(random);
  };
  const TimeValue limits[] = {0, 3, 10, 63, 64, 100};
  int refused[2] = {0, 0}, hopeless = 0;
  for (int round = 0; round < 600; ++round) {
    const TimeValue max_time = limits[round % 6];
    const int n = static_cast<int>(pick(0, 6));
    std::vector<TimeValue> times;
    std::vector<int> stars;
    for (int k = 1; k <= n; ++k) {
      times.push_back(round % 5 == 0 ? pick(0, 2) : pick(0, max_time + 3));
      if (pick(0, 4) == 0) stars.push_back(k);
    }
    const SongList list = numbered_list(times, pick(-5, max_time), max_time, stars);
    const std::string what = reelcalc_test::describe_list(list);
    const SideBounds with_tables(list, kRoomForTables), without(list, 0);
    for (int probe = 0; probe < 40; ++probe) {
      const int j = static_cast<int>(pick(0, n));
      const Index a = pick(0, 2) == 0 ? 0 : pick(1, max_time + 1);
      const Index b = pick(0, 2) == 0 ? 0 : pick(1, max_time + 1);
      TimeValue a_lo = pick(list.MinTime, max_time), b_lo = pick(list.MinTime, max_time);
      const Targets t{a_lo, pick(a_lo, max_time), b_lo, pick(b_lo, max_time)};
      const bool possible = finishes_by_walk(list, j, a, b, t);
      const std::string where = what + ": row " + std::to_string(j) + ", sides " +
                                std::to_string(static_cast<long long>(a)) + " and " +
                                std::to_string(static_cast<long long>(b)) + ", targets " +
                                std::to_string(t.a_lo) + ".." + std::to_string(t.a_hi) + " and " +
                                std::to_string(t.b_lo) + ".." + std::to_string(t.b_hi);
      int mode = 0;
      for (const SideBounds* bounds : {&without, &with_tables}) {
        const bool kept = bounds->can_finish(j, a, b, t);
        if (j == 0) {
          ASSERT_EQ(kept, possible) << where << (mode ? ", with tables" : "");
        } else if (possible) {
          ASSERT_TRUE(kept) << where << (mode ? ", with tables" : "");
        } else if (!kept) {
          ++refused[mode];
        }
        ++mode;
      }
      hopeless += j > 0 && !possible;
    }
  }
  // A bound that keeps every branch would pass the above and prune nothing.
  EXPECT_GT(refused[0], hopeless / 4);
  EXPECT_GT(refused[1], refused[0]);
}

TEST(SideBounds, CutsWhatTheSumsOrTheTablesRuleOut) {
  const Targets anywhere{0, 100, 0, 100};
  // Two empty sides and one song left.
  const SongList two = numbered_list({10, 20}, 0, 100);
  EXPECT_FALSE(SideBounds(two, 0).can_finish(1, 0, 0, anywhere));
  EXPECT_TRUE(SideBounds(two, 0).can_finish(2, 0, 0, anywhere));
  // Side A needs 50 more and only 30 are left.
  EXPECT_FALSE(SideBounds(two, 0).can_finish(2, 11, 0, Targets{60, 100, 0, 100}));
  // A required song of 50 has no room: both sides are at 80 of 100.
  const SongList star = numbered_list({50, 5}, 0, 100, {1});
  EXPECT_FALSE(SideBounds(star, 0).can_finish(2, 81, 81, Targets{0, 100, 0, 100}));
  EXPECT_TRUE(SideBounds(star, 0).can_finish(2, 51, 61, Targets{0, 100, 0, 100}));
  // Two songs of 10 cannot add exactly 15 to side A: only the tables see it.
  const Targets fifteen{15, 15, 0, 100};
  EXPECT_TRUE(SideBounds(two, 0).can_finish(2, 0, 1, fifteen));
  EXPECT_FALSE(
      SideBounds(numbered_list({10, 10}, 0, 100), kRoomForTables).can_finish(2, 0, 1, fifteen));
  EXPECT_TRUE(SideBounds(numbered_list({10, 10}, 0, 100), kRoomForTables)
                  .can_finish(2, 0, 1, Targets{20, 20, 0, 100}));
}

}  // namespace
}  // namespace reelcalc
