// The table of totals the lowest songs can still add, against every subset
// of them: which lists it serves, each row bit by bit, and ranges asked of
// it across word edges.
#include "core/reachable.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "core/subset.h"
#include "support/song_lists.h"

namespace reelcalc {
namespace {

using reelcalc_test::describe_list;
using reelcalc_test::numbered_list;

// Whether some choice among songs j..1 holding every starred one of them
// adds exactly s seconds (and stays within MaxTime on the way).
bool reachable_by_walk(const SongList& list, int j, TimeValue s) {
  for (Subset x = 0; x < (Subset{1} << j); ++x) {
    TimeValue total = 0;
    bool ok = true;
    for (int k = 1; k <= j && ok; ++k) {
      const bool in = (x >> (k - 1) & 1) != 0;
      if (!in && list.All_Songs[k].starred()) ok = false;
      if (in) total += list.All_Songs[k].SecondsDuration;
    }
    if (ok && total == s && total <= list.MaxTime) return true;
  }
  return false;
}

TEST(ReachableTotals, ServesListsOfNonNegativeTimesWithinTheBudget) {
  // The budget holds (n + 1) rows of MaxTime / 64 + 1 words.
  const TimeValue one_row = static_cast<TimeValue>(ReachableTotals::kBudgetBytes / 8) * 64;
  const struct {
    SongList list;
    bool serves;
    const char* what;
  } cases[] = {
      {numbered_list({}, 0, 0), true, "no songs"},
      {numbered_list({60, 0, 120}, 0, 300), true, "zero and tape times"},
      {numbered_list({60, -1, 120}, 0, 300), false, "a negative time"},
      {numbered_list({60, 120}, 0, -1), false, "MaxTime below zero"},
      {numbered_list({}, 0, one_row - 1), true, "one row, all the budget"},
      {numbered_list({}, 0, one_row), false, "one row, a word past the budget"},
      {numbered_list({5}, 0, one_row / 2 - 1), true, "two rows, all the budget"},
      {numbered_list({5}, 0, one_row / 2), false, "two rows, past the budget"},
      {numbered_list({5, 5, 5}, 0, std::numeric_limits<TimeValue>::max()), false,
       "the largest MaxTime"},
  };
  for (const auto& c : cases) EXPECT_EQ(ReachableTotals::serves(c.list), c.serves) << c.what;
}

TEST(ReachableTotals, EveryRowHoldsExactlyTheTotalsOfTheLowestSongs) {
  std::mt19937_64 random(2026);
  auto pick = [&](TimeValue lo, TimeValue hi) {
    return std::uniform_int_distribution<TimeValue>(lo, hi)(random);
  };
  // Upper limits at and around word edges, and lists with songs longer
  // than MaxTime and required songs.
  const TimeValue limits[] = {0, 1, 62, 63, 64, 65, 127, 128, 200, 700};
  for (int round = 0; round < 200; ++round) {
    const TimeValue max_time = limits[round % 10];
    const int n = static_cast<int>(pick(0, 9));
    std::vector<TimeValue> times;
    std::vector<int> stars;
    for (int k = 1; k <= n; ++k) {
      times.push_back(round % 3 == 0 ? pick(0, 3) : pick(0, max_time + 10));
      if (pick(0, 5) == 0) stars.push_back(k);
    }
    const SongList list = numbered_list(times, 0, max_time, stars);
    ASSERT_TRUE(ReachableTotals::serves(list)) << describe_list(list);
    const ReachableTotals table(list);
    for (int j = 0; j <= n; ++j) {
      std::vector<bool> row;
      for (TimeValue s = 0; s <= max_time; ++s) row.push_back(reachable_by_walk(list, j, s));
      for (TimeValue s = -2; s <= max_time + 2; ++s) {
        const bool expected = s >= 0 && s <= max_time && row[s];
        ASSERT_EQ(table.has(j, s), expected)
            << describe_list(list) << ": row " << j << ", total " << s;
      }
      // Ranges: every one on small tables, a sample on the larger.
      for (TimeValue lo = 0; lo <= max_time; lo += max_time > 130 ? pick(1, 40) : 1) {
        bool expected = false;
        for (TimeValue hi = lo; hi <= max_time; ++hi) {
          expected = expected || row[hi];
          ASSERT_EQ(table.any(j, lo, hi), expected)
              << describe_list(list) << ": row " << j << ", [" << lo << ", " << hi << "]";
        }
        // An empty range holds nothing.
        if (lo > 0) {
          ASSERT_FALSE(table.any(j, lo, lo - 1));
        }
      }
    }
  }
}

TEST(ReachableTotals, ARequiredSongBeyondReachEmptiesEveryRowFromIt) {
  const SongList list = numbered_list({10, 20, 500, 30}, 0, 100, {3});
  const ReachableTotals table(list);
  EXPECT_TRUE(table.has(0, 0));
  EXPECT_TRUE(table.any(2, 30, 30));
  EXPECT_FALSE(table.any(3, 0, 100));
  EXPECT_FALSE(table.any(4, 0, 100));
  // A song of exactly MaxTime still fits, alone.
  const ReachableTotals exact(numbered_list({100, 1}, 0, 100, {1}));
  EXPECT_TRUE(exact.has(1, 100));
  EXPECT_TRUE(exact.any(2, 100, 100));
  EXPECT_FALSE(exact.any(2, 0, 99));
}

}  // namespace
}  // namespace reelcalc
